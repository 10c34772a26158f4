// Text and picture panes: selection by toggle and by the owner's answer, check boxes, click and
// double-click messages, and picture buttons tracked with scripted input.
#include <string>
#include <vector>

#include "core/seam.h"
#include "shell/register.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/TextPicturePanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

// The third item is 48 by 48 (10 to 58 across, 70 to 118 down), the size of both pictures, so the
// picture pane is filled corner to corner. The two pictures are plain green and plain red, which
// lets one pixel tell which of them is showing.
const char* kTemplate = R"(
dialog 1700 "Texts" 100 100 400 300 document
    user 10 10 200 30
    user 10 40 200 56
    user 10 70 58 118
end
picture 1701 48 48
    fill 0x00FF00 0 0 48 48
end
picture 1702 48 48
    fill 0xFF0000 0 0 48 48
end
)";

std::vector<short> gTextTold;
short gSelectedAnswer = 0;
// Message 4 asks the owner for the selected state and message 5 for the text. Each answer goes
// back through a pointer in the argument, checked first because not every message need supply one.
short TextCallback(short message, const UTMessage& m) {
    gTextTold.push_back(message);
    if (message == 4 && m.selected) *m.selected = gSelectedAnswer;
    if (message == 5 && m.text) std::snprintf(m.text, kUTTextSize, "%s", "asked");
    return 0;
}
std::vector<short> gPictTold;
short PictCallback(short message, short, Rect*) {
    gPictTold.push_back(message);
    return 0;
}

// gtest builds a new fixture for each test, so flags set on these definitions do not carry over.
// The recorded messages and the owner's answer are globals, which is why SetUp resets them.
class TextPictureTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kTemplate, "text test");
        RegisterShell();
        gTextTold.clear();
        gPictTold.clear();
        gSelectedAnswer = 0;
        label.text = "Status";
        label.code = 1;
        label.callback = TextCallback;
        box.text = "Loop";
        box.code = 2;
        box.callback = TextCallback;
        pict.picture = 1701;
        pict.selectedPicture = 1702;
        pict.code = 3;
        pict.callback = PictCallback;
        pict.flags = kUPClickable;
    }
    // The window goes first, while the definitions it points to and the toolkit still exist. The
    // alive check covers a test that never opened it or has already lost it.
    void TearDown() override {
        if (wd.dialog && platform::WindowAlive(wd.dialog)) WDDisposeWindow(&wd);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Call this after setting the flags that the opening should see. It draws at once instead of
    // waiting for an update event, then forgets the text messages that opening and drawing caused,
    // so a test sees just its own.
    void Open() {
        wd.dialogID = 1700;
        wd.flags = kWDFromTemplate | kWDVisibleByDefault | kWDPaneWindow;
        wd.paneCount = 3;
        wd.panes = panes;
        ASSERT_NE(WDOpenWindow(&wd), -1);
        WDDrawContents(wd.dialog);
        gTextTold.clear();
    }
    uint32_t Pixel(int h, int v) { return wd.dialog->GetPort().PixelAt(h, v); }
    // The right and bottom edges are excluded, so a 14 by 14 rectangle covers 196 pixels.
    int CountColour(const Rect& r, uint32_t rgb) {
        int n = 0;
        for (int h = r.left; h < r.right; ++h)
            for (int v = r.top; v < r.bottom; ++v) n += Pixel(h, v) == rgb;
        return n;
    }
    USERTEXT_DEF label, box;
    USERPICT_DEF pict;
    // Items 1 to 3 match the template's user items in order. Type 6 goes with the text definitions
    // and type 8 with the picture definition.
    WDLISTITEM panes[3] = {{1, 6, 0, &label}, {2, 6, 0, &box}, {3, 8, 0, &pict}};
    WINDOWDEF wd;
};

TEST_F(TextPictureTest, SelectTogglesAndRedrawsOnlyOnChange) {
    Open();
    platform::PortSaver keep;
    platform::SetCurrentPort(&wd.dialog->GetPort());
    // The sample lies three pixels in from the top right corner, clear of a short label, so it
    // shows the pane's background and not its lettering.
    const uint32_t white = Pixel(label.rect.right - 3, label.rect.top + 3);
    UTSelect(&label, 1);
    EXPECT_TRUE(label.flags & kUTSelected);
    const uint32_t inverted = Pixel(label.rect.right - 3, label.rect.top + 3);
    EXPECT_NE(inverted, white);
    // Comparing the draw count catches a redraw that would leave the same pixels behind.
    const uint64_t draws = wd.dialog->GetPort().DrawCount();
    UTSelect(&label, 1);  // already selected: nothing
    EXPECT_EQ(wd.dialog->GetPort().DrawCount(), draws);
    UTSelect(&label, -1);
    EXPECT_FALSE(label.flags & kUTSelected);
    EXPECT_EQ(Pixel(label.rect.right - 3, label.rect.top + 3), white);
}

TEST_F(TextPictureTest, CheckBoxShowsTheOwnersState) {
    box.flags = kUTCheckBox | kUTAskSelected;
    Open();
    const Rect icon = platform::MakeRect(box.rect.left, box.rect.top, box.rect.left + 14, box.rect.top + 14);
    EXPECT_EQ(CountColour(icon, 0x104080), 0);
    // Nothing sets the flag here by hand: the redraw asks through message 4, and the answer both
    // brings out the mark's colour and updates kUTSelected.
    gSelectedAnswer = 1;
    WDDrawContents(wd.dialog);
    EXPECT_GT(CountColour(icon, 0x104080), 0);
    EXPECT_TRUE(box.flags & kUTSelected);
}

TEST_F(TextPictureTest, ClickThenSecondClickWithinFifteenTicks) {
    label.flags = kUTClickMessage | kUTDoubleClick;
    Open();
    const Point at = G(wd.dialog, label.rect.left + 20, label.rect.top + 5);
    double t = platform::ScriptNowMs() + 10;
    platform::ScriptClick(t, at);
    // Eight ticks at 60 a second is about 133 ms, inside the fifteen-tick limit, so the second
    // click reports 2 and not another 3.
    platform::ScriptClick(t + 8 * 1000.0 / 60, at);
    Pump();
    EXPECT_EQ(gTextTold, (std::vector<short>{3, 2}));

    // Inert panes take no clicks at all; toggling panes flip their state.
    gTextTold.clear();
    // The flags change while the window is open and count from the next click. Inert wins over the
    // click message flag.
    label.flags = kUTInert | kUTClickMessage;
    box.flags = kUTToggle;
    t = platform::ScriptNowMs() + 10;
    platform::ScriptClick(t, at);
    // Half a second is 30 ticks, too late to pair with the click before. The box has no click
    // message flag, so it toggles without telling its owner.
    platform::ScriptClick(t + 500, G(wd.dialog, box.rect.left + 20, box.rect.top + 5));
    Pump();
    EXPECT_TRUE(gTextTold.empty());
    EXPECT_TRUE(box.flags & kUTSelected);
}

TEST_F(TextPictureTest, PictureButtonReportsReleaseInside) {
    Open();
    EXPECT_EQ(UPGetHeight(&pict), 48);
    EXPECT_EQ(Pixel(pict.rect.left + 5, pict.rect.top + 5), 0x00FF00u);
    const Point inside = G(wd.dialog, pict.rect.left + 10, pict.rect.top + 10);
    const Point outside = G(wd.dialog, pict.rect.right + 50, pict.rect.top + 10);
    // Always presses inside the picture; the argument decides where the button comes up. The drag
    // starts 20 ms after the press and the release follows at 150 ms, so the pointer has already
    // moved when the button is let go. All of it is queued before Pump runs it.
    auto pressRelease = [&](Point releaseAt) {
        double t = platform::ScriptNowMs() + 10;
        platform::ScriptStep s;
        s.kind = platform::ScriptStep::kDown;
        s.atMs = t;
        s.where = inside;
        platform::ScriptInput(s);
        platform::ScriptDrag(t + 20, {inside, releaseAt}, 40);
        s.kind = platform::ScriptStep::kUp;
        s.atMs = t + 150;
        s.where = releaseAt;
        platform::ScriptInput(s);
        Pump();
    };
    pressRelease(inside);
    EXPECT_EQ(gPictTold, (std::vector<short>{1, 2}));
    // The selected picture stays until the owner redraws.
    EXPECT_EQ(Pixel(pict.rect.left + 5, pict.rect.top + 5), 0xFF0000u);

    gPictTold.clear();
    // The pane still shows the red picture from the previous press. Leaving it with the button
    // down brings back the green one, and message 2 is not sent.
    pressRelease(outside);
    EXPECT_EQ(gPictTold, (std::vector<short>{1}));
    EXPECT_EQ(Pixel(pict.rect.left + 5, pict.rect.top + 5), 0x00FF00u);

    // Without the tracking hilite the release counts anywhere.
    gPictTold.clear();
    pict.flags |= kUPNoTrackHilite;
    pressRelease(outside);
    EXPECT_EQ(gPictTold, (std::vector<short>{1, 2}));

    // Hidden panes are not drawn.
    pict.flags |= kUPHidden;
    // A colour that neither picture uses: if it survives the draw, the pane was neither painted
    // nor erased.
    wd.dialog->GetPort().FillRect(pict.rect, 0x123456);
    WDDrawContents(wd.dialog);
    EXPECT_EQ(Pixel(pict.rect.left + 5, pict.rect.top + 5), 0x123456u);
}

}  // namespace
