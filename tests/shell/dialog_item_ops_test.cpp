// Separator lines and frames of user items, and the controls of windows found by their
// four-character code: texts, values, enabling and redrawing.
#include <cstdlib>
#include <cstring>

#include "core/colour.h"
#include "core/util.h"
#include "shell/window/DialogItems.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

constexpr uint32_t Code(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) | uint8_t(c[3]);
}

const char* kItemTemplates = R"(
dialog 1100 "Items" 50 50 250 230 document
    user 10 10 110 30
    user 10 40 110 80
    user 10 90 110 100 disabled
    static "x" 120 10 190 30
    edit "abc" 10 110 110 126 sig=Name
    checkbox "On" 10 130 110 146 sig=Chck
    checkbox "Two" 120 130 190 146 sig=Chck id=1
end
)";

class DialogItemOpsTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        // The toolkit as the program starts it, which also hands the colour operations its port.
        platform::ShutdownToolbox();
        ASSERT_TRUE(InitWindowToolkit("offscreen", (orvtest::SourceDir() / "resources").string()));
        platform::LoadUiResourceText(kItemTemplates, "items test");
        d = platform::NewDialogFromTemplate(1100, true);
        ASSERT_TRUE(d);
        RGBColor c;
        FHColourToRGB(2, &c);
        code2 = (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
    }
    void TearDown() override {
        platform::DisposeToolboxWindow(d);
        orvtest::ToolkitTest::TearDown();
    }
    // Draws the dialog's items over a white port.
    void Redraw() {
        platform::Port& p = d->GetPort();
        p.FillRect(p.Bounds(), 0xFFFFFF);
        platform::DrawDialogItems(d);
    }
    uint32_t Px(int h, int v) { return d->GetPort().PixelAt(h, v); }
    DialogPtr d = nullptr;
    uint32_t code2 = 0;
};

TEST_F(DialogItemOpsTest, LinesAndBoxesOnlyOnEnabledUserItems) {
    ASSERT_NE(code2, 0xFFFFFFu) << "colour code 2 must show on white";
    for (short item : {1, 3, 4}) EXPECT_EQ(InstallLine(d, item), 0);
    EXPECT_EQ(InstallBox(d, 2), 0);
    platform::Port& port = d->GetPort();
    port.SetForeColour(0x123456);
    Redraw();
    // Item 1: its top edge from left to right end, nothing below.
    EXPECT_EQ(Px(10, 10), code2);
    EXPECT_EQ(Px(109, 10), code2);
    EXPECT_EQ(Px(60, 11), 0xFFFFFFu);
    // Item 2: framed, its inside untouched.
    EXPECT_EQ(Px(10, 60), code2);
    EXPECT_EQ(Px(109, 60), code2);
    EXPECT_EQ(Px(60, 79), code2);
    EXPECT_EQ(Px(60, 60), 0xFFFFFFu);
    // Item 3 (disabled) and item 4 (static text) got no procedure.
    EXPECT_EQ(Px(60, 90), 0xFFFFFFu);
    EXPECT_FALSE(d->Item(4)->userDraw);
    // The foreground colour is the one the port had.
    EXPECT_EQ(port.ForeColour(), 0x123456u);
}

TEST_F(DialogItemOpsTest, ControlsFoundByTheirCode) {
    EXPECT_EQ(SetNIBDialogCEditText(d, Code("Name"), "Stage left"), 1);
    char buffer[32768] = {};
    EXPECT_EQ(GetNIBDialogCEditText(d, Code("Name"), 1, buffer), 1);
    EXPECT_STREQ(buffer, "Stage left");
    char* heap = mystrdup("old");
    EXPECT_EQ(GetNIBDialogCEditText(d, Code("Name"), 2, &heap), 1);
    ASSERT_TRUE(heap);
    EXPECT_STREQ(heap, "Stage left");
    std::free(heap);
    EXPECT_EQ(GetNIBDialogCEditText(d, Code("Name"), 0, nullptr), 1);  // only tests

    // Number 0 of the code: the first check box, never the second.
    EXPECT_EQ(SetNIBControl(d, Code("Chck"), 1), 1);
    EXPECT_EQ(GetNIBControl(d, Code("Chck")), 1);
    ASSERT_TRUE(d->Item(7)->control);
    EXPECT_EQ(d->Item(7)->control->value, 0);
    EXPECT_EQ(EnableNIBControl(d, Code("Chck"), false), 1);
    EXPECT_EQ(d->Item(6)->control->hilite, 255);
    EXPECT_EQ(EnableNIBControl(d, Code("Chck"), true), 1);
    EXPECT_EQ(d->Item(6)->control->hilite, 0);
    EXPECT_EQ(Draw1NIBControl(d, Code("Chck")), 1);

    // A missing code or window does nothing.
    for (DialogPtr w : {d, static_cast<DialogPtr>(nullptr)}) {
        EXPECT_EQ(SetNIBDialogCEditText(w, Code("None"), "x"), 0);
        EXPECT_EQ(GetNIBDialogCEditText(w, Code("None"), 1, buffer), 0);
        EXPECT_EQ(SetNIBControl(w, Code("None"), 1), 0);
        EXPECT_EQ(GetNIBControl(w, Code("None")), 0);
        EXPECT_EQ(EnableNIBControl(w, Code("None"), true), 0);
        EXPECT_EQ(Draw1NIBControl(w, Code("None")), 0);
    }
    EXPECT_STREQ(buffer, "Stage left");
}

}  // namespace
