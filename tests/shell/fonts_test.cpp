// The interface font table and the small drawing and input helpers.
#include <gtest/gtest.h>

#include <thread>

#include "shell/fonts.h"
#include "platform/toolbox/toolbox.h"
#include "support/startup_log.h"

using namespace orv;

namespace {

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ToolboxSettings s;
        platform::InitToolbox(s);
        port = std::make_unique<platform::Port>(300, 60);
        platform::SetCurrentPort(port.get());
    }
    void TearDown() override {
        platform::SetCurrentPort(nullptr);
        port.reset();
        platform::ShutdownToolbox();
    }
    std::unique_ptr<platform::Port> port;
};

TEST_F(FontsTest, EveryRowResolvesToAnInstalledFaceWithMeasuredWidths) {
    SetDFont(1);
    for (std::size_t i = 0; i < kDFontCount; ++i) {
        const DFONT& f = DFonts[i];
        EXPECT_NE(f.familyId, 0) << i << " " << f.familyName;
        EXPECT_TRUE(platform::IsFontInstalled(platform::FontFamilyFace(f.familyId))) << i;
        EXPECT_EQ(f.measured, 1) << i;
        EXPECT_GT(f.widths['W'], 0) << i;
        EXPECT_EQ(f.widths[0], 0) << i;  // control characters have no width
    }
    EXPECT_GT(DFonts[26].widths['W'], DFonts[16].widths['W'] * 3);  // 36 points against 9
    EXPECT_GT(DFonts[44 + 4].widths['i'], DFonts[23].widths['i']);  // monospaced 'i' is wider
    EXPECT_EQ(DFonts[48].widths['i'], DFonts[48].widths['W']);
}

TEST_F(FontsTest, SelectingFontsSetsThePort) {
    SetDFont(22);
    EXPECT_EQ(port->TextSize(), 10);
    EXPECT_EQ(port->TextStyle(), 1);
    EXPECT_EQ(GetLastDFont(), 22);
    SetDFont(0);  // never selected
    SetDFont(500);
    EXPECT_EQ(GetLastDFont(), 22);
    SAVED_FONT_STATE saved;
    GetFontD(&saved);
    SetFont(20, 1, 2);
    port->SetTextMode(platform::kTextXor);
    SetFontD(&saved);
    EXPECT_EQ(port->TextSize(), 10);
    EXPECT_EQ(port->TextStyle(), 1);
    EXPECT_EQ(port->TextModeValue(), platform::kTextOr);
    short fam = -1, size = -1, style = -1;
    GetFontDInfo(17, &fam, &size, &style);
    EXPECT_EQ(size, 9);
    EXPECT_EQ(style, 2);
    GetFontDInfo(17, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetBrixSystemFont(), 3);
    // An unknown family draws in the default face.
    EXPECT_EQ(platform::FindFontFamily("No Such Family 123"), 0);
    SetFont(14, 0, 0);
    port->MoveTo(5, 40);
    port->DrawString("WWW");
    EXPECT_GT(port->Pen().h, 20);
}

TEST_F(FontsTest, FindFontDTakesTheFirstRowOfTheFamilyAndSize) {
    struct Case {
        short index, size, expect;
    } cases[] = {{16, 12, 19}, {16, 9, 16}, {29, 12, 35}, {44, 36, 53}, {106, 9, 106}, {65, 9, 67}};
    for (const auto& c : cases) EXPECT_EQ(FindFontD(c.index, c.size), c.expect) << c.index << "/" << c.size;
}

TEST_F(FontsTest, EveryPostScriptNameIsServedThroughTheProgramsFontFile) {
    // With the packages of the program installed no row falls back to "Helvetica"; each row
    // keeps the family id of the face its own name resolves to. (A row nothing serves is
    // covered end to end with a font file that serves nothing.)
    const size_t before = orvtest::StartupLogCount();
    std::string name;
    float size = 0;
    GetFontDPostscriptFontNameSize(72, &name, &size);
    EXPECT_EQ(name, "Futura-CondensedExtraBold");
    EXPECT_EQ(size, 9.0f);
    for (std::size_t i = 0; i < kDFontCount; ++i) {
        const DFONT& f = DFonts[i];
        GetFontDPostscriptFontNameSize(static_cast<short>(i), &name, &size);
        EXPECT_EQ(name, f.postscriptName) << i;
        EXPECT_EQ(size, static_cast<float>(f.size)) << i;
        ASSERT_GT(f.postscriptFamilyId, 0) << i << " " << f.postscriptName;
        EXPECT_EQ(platform::FontFamilyFace(f.postscriptFamilyId), platform::MatchFontName(f.postscriptName).face) << i;
    }
    // The font lines are start-up details: the start-up log has them.
    const std::string out = orvtest::StartupLogSince(before);
    EXPECT_EQ(out.find("missing font"), std::string::npos) << out;
    // One line per name, not per row: "Helvetica-Bold" names 8 rows.
    const std::string line = "FONT - Helvetica-Bold drawn in \"Nimbus Sans\" \"Bold\" (Helvetica:bold)\n";
    ASSERT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line, out.find(line) + 1), std::string::npos) << out;
    // The condensed Futura rows draw in a narrow face, the medium ones in the geometric one.
    EXPECT_EQ(platform::FontFamilyFace(DFonts[77].postscriptFamilyId), "Nimbus Sans Narrow");
    EXPECT_EQ(platform::FontFamilyFace(DFonts[65].postscriptFamilyId), "URW Gothic");

    SetDFont(72);
    GetLastDFontPostscriptFontNameSize(&name, &size);
    EXPECT_EQ(name, "Futura-CondensedExtraBold");  // the last font keeps its own name
    EXPECT_EQ(size, 9.0f);
}

TEST(FontNamesAcrossThreads, RenderTaskAndMainThreadAskTogether) {
    // The HUD asks for PostScript names on the render task while windows select fonts.
    std::string a, b;
    float sa = 0, sb = 0;
    std::thread render([&] { GetFontDPostscriptFontNameSize(101, &a, &sa); });
    GetFontDPostscriptFontNameSize(101, &b, &sb);
    render.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(sa, 9.0f);
    EXPECT_EQ(sb, 9.0f);
}

TEST_F(FontsTest, ThemeStyles) {
    std::unique_ptr<ThemeTextStyle> style;
    EXPECT_EQ(MakeThemeATSUIStyle(kThemeEmphasizedSystemFont, &style), 0);
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->bold);
    EXPECT_EQ(style->size, 13);
    EXPECT_EQ(MakeThemeATSUIStyle(999, &style), -50);
    EXPECT_FALSE(style);
}

TEST_F(FontsTest, CheckDrawTextCutsOneCharacterShortOfTheWidth) {
    SetDFont(23);
    port->MoveTo(0, 20);
    EXPECT_EQ(CheckDrawText("Hi", 200), 2);
    int w = port->StringWidth("ABCDEFGHIJ");
    int fits = 0, sum = 0;
    for (char c : std::string("ABCDEFGHIJ")) {
        sum += port->StringWidth(std::string(1, c));
        if (sum > w / 2) break;
        ++fits;
    }
    port->MoveTo(0, 40);
    EXPECT_EQ(CheckDrawText("ABCDEFGHIJ", static_cast<short>(w / 2)), fits - 1);
    EXPECT_EQ(CheckDrawText("ABC", 1), 0);
}

TEST_F(FontsTest, MarkMenusAndSmallHelpers) {
    platform::Menu m{1, "M", true, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}};
    m.items[4].mark = '*';
    EXPECT_EQ(MarkMenus(&m, '*', 3, 5, {1, -1, 0}), 6);
    EXPECT_EQ(m.items[2].mark, '*');
    EXPECT_EQ(m.items[3].mark, 0);
    EXPECT_EQ(m.items[4].mark, 0);
    short dw = 0, dh = 0;
    SizeDiffRect(platform::MakeRect(0, 0, 100, 50), platform::MakeRect(10, 10, 160, 30), &dw, &dh);
    EXPECT_EQ(dw, 50);
    EXPECT_EQ(dh, -30);
    TbRect r = GetMenuRectFromMouseWhere(TbPoint{40, 30});
    EXPECT_EQ(r.left, 35);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.Width(), 0);
    // Clip save and restore.
    port->SetClipRect(platform::MakeRect(0, 0, 100, 60));
    auto state = CreateClipToRectRgn(platform::MakeRect(50, 0, 300, 60));
    EXPECT_EQ(port->Clip().Bounds(), platform::MakeRect(50, 0, 100, 60));
    DisposeClipToRectRgn(std::move(state));
    EXPECT_EQ(port->Clip().Bounds(), platform::MakeRect(0, 0, 100, 60));
    DisposeClipToRectRgn(nullptr);
    ChangeCursor(4242);  // no such cursor: the current one stays
    EXPECT_EQ(platform::CurrentCursorShape(), 1);
}

TEST_F(FontsTest, KeyboardNudge) {
    MOUSE_NUDGE n;
    n.flags = 2;
    platform::ScriptKey(10, 28);
    platform::ScriptKey(20, 30);
    platform::ScriptKey(30, 'x');
    platform::AdvanceScriptClock(100);
    GetMouseMoveFromEvent(&n);  // left
    GetMouseMoveFromEvent(&n);  // up
    EXPECT_EQ(n.x2, -1);
    EXPECT_EQ(n.y2, 1);
    EXPECT_EQ(n.x1, 0);
    GetMouseMoveFromEvent(&n);  // another key: nothing
    EXPECT_EQ(n.changed, 0);
    GetMouseMoveFromEvent(&n);  // no event and no button: ends
    EXPECT_EQ(n.changed, 1);
    EXPECT_EQ(n.ended, 1);
}

}  // namespace
