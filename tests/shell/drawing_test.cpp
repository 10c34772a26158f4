// The drawing sheet: text boxes, hilite boxes, frames, pictures, icons and text, read back from
// the port's pixels.
#include <cstdio>
#include <memory>
#include <vector>

#include "devices/framework/register.h"
#include "devices/framework/settings.h"
#include "shell/fonts.h"
#include "shell/window/GenDrawing.h"
#include "shell/window/ScrollBarPanes.h"
#include "shell/window/SmallPanes.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

const char* kPictures = R"(
picture 2300 30 20
    fill 0xFF0000 0 0 30 20
end
picture 5100 12 8
    fill 0x00FF00 0 0 12 8
end
# A strip whose cells 0 to 11 are filled with distinct colours 0x0A0000 * (cell + 1).
picture 2301 192 20
    fill 0x0A0000 0 0 16 20
    fill 0x140000 16 0 32 20
    fill 0x1E0000 32 0 48 20
    fill 0x280000 48 0 64 20
    fill 0x320000 64 0 80 20
    fill 0x3C0000 80 0 96 20
    fill 0x460000 96 0 112 20
    fill 0x500000 112 0 128 20
    fill 0x5A0000 128 0 144 20
    fill 0x640000 144 0 160 20
    fill 0x6E0000 160 0 176 20
    fill 0x780000 176 0 192 20
end
# A tile with marks just inside its top-left corner, for the background box frame.
picture 2302 100 50
    fill 0x0000FF 3 0 4 1
    fill 0x00FF00 0 3 1 4
end
)";

class DrawingTest : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        platform::LoadUiResourceText(kPictures, "drawing");
        port = std::make_unique<platform::Port>(300, 200);
        platform::SetCurrentPort(port.get());
    }
    void TearDown() override {
        platform::SetCurrentPort(nullptr);
        port.reset();
        ToolkitTest::TearDown();
    }
    uint32_t Px(int h, int v) { return port->PixelAt(h, v); }
    bool InkIn(const Rect& r, uint32_t background = 0xFFFFFF) {
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                if (Px(h, v) != background) return true;
        return false;
    }
    std::unique_ptr<platform::Port> port;
};

TEST_F(DrawingTest, RectanglesLinesAndFrames) {
    Rect r;
    SetQuickRect(&r, 10, 10, 50, 30);
    EraseCRect(&r, 1, 0xFF336699);
    EXPECT_EQ(Px(10, 10), 0x336699u);
    EXPECT_EQ(Px(49, 29), 0x336699u);
    EXPECT_EQ(Px(50, 30), 0xFFFFFFu);
    SetQuickRectSized(&r, 100, 10, 20, 20);
    EXPECT_EQ(r, platform::MakeRect(100, 10, 120, 30));
    RealFrameRect(&r);  // covers the rectangle's own bottom row and right column
    EXPECT_EQ(Px(120, 30), 0x000000u);
    EXPECT_EQ(Px(110, 20), 0xFFFFFFu);
    FrameColourRect(&r, 1, 0xFFFF0000);
    EXPECT_EQ(Px(119, 29), 0xFF0000u);
    DrawStraightLine(10, 50, 20, 0, 0xFF00FF00);
    EXPECT_EQ(Px(10, 50), 0x00FF00u);
    EXPECT_EQ(Px(30, 50), 0x00FF00u);
    EXPECT_EQ(Px(31, 50), 0xFFFFFFu);
    DrawStraightLine2(40, 60, 40, 70, 0xFF0000FF);
    EXPECT_EQ(Px(40, 70), 0x0000FFu);
    SetQuickRect(&r, 10, 10, 20, 20);
    InvertCRect(&r, 0, 0, 0);
    EXPECT_EQ(Px(12, 12), 0xCC9966u);
    // Colour-mode inversion swaps only the background and highlight colours.
    Rect hr;
    SetQuickRect(&hr, 200, 100, 220, 120);
    InvertCRect(&hr, 1, 0xFF00FF00, 0);  // background white (code 0), highlight green
    EXPECT_EQ(Px(205, 105), 0x00FF00u);
}

TEST_F(DrawingTest, HiliteBoxLineSets) {
    Rect r = platform::MakeRect(10, 10, 30, 30);
    DrawGenHiliteBox(1, 0x20 | 0x2, 0xFF0000FF, 0xFFFF0000, 0x1 | 0x2, 0xFF00FF00, 0x8 | 0x4, 0xFF000000, &r);
    struct Probe {
        int h, v;
        uint32_t rgb;
    } probes[] = {
        {20, 20, 0x0000FF},  // inset fill
        {10, 10, 0x00FF00},  // top-left lines drawn after the frame
        {29, 10, 0x00FF00},  // top line runs to right - 1
        {10, 29, 0x00FF00},  // left line runs to bottom - 1
        {20, 29, 0x000000},  // bottom-right lines
        {29, 20, 0x000000},
    };
    for (const auto& p : probes) EXPECT_EQ(Px(p.h, p.v), p.rgb) << p.h << "," << p.v;
    // Plain mode: a 2-pixel line inside the bottom edge in the foreground colour.
    Rect q = platform::MakeRect(50, 10, 80, 30);
    DrawGenHiliteBox(0, 0x4, 0, 0, 0, 0, 0, 0, &q);
    EXPECT_EQ(Px(60, 28), 0x000000u);
    EXPECT_EQ(Px(60, 29), 0x000000u);
    EXPECT_EQ(Px(60, 27), 0xFFFFFFu);
}

TEST_F(DrawingTest, TextBoxFillOpacityAndClipping) {
    struct Case {
        uint32_t flags;
        double opacity;
    } cases[] = {{0x1, 1.0}, {0x1 | 0x8, 0.5}, {0x1 | 0x100, 0.75}, {0x1 | 0x200, 0.25},
                 {0x1 | 0x400, 0.9}, {0x1 | 0x8 | 0x100, 1.0}};
    int top = 0;
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextBoxFillOpacity(c.flags), c.opacity);
        Rect r = platform::MakeRect(0, top, 20, top + 10);
        DrawGenCGTextBox(c.flags, "", 16, &r, 0xFF000000, 0xFF000000, 0xFF000000);
        int expect = static_cast<int>(255 * (1 - c.opacity) + 0.5);
        EXPECT_NEAR(static_cast<int>(Px(10, top + 5) & 0xFF), expect, 2) << std::hex << c.flags;
        top += 12;
    }
    // A long text is cut at the box with 0x40 | 0x800 and runs on with 0x40 alone.
    std::string text(40, 'W');
    Rect a = platform::MakeRect(100, 100, 150, 120);
    DrawGenCGTextBox(0x40 | 0x800, text.c_str(), 23, &a, 0xFF000000, 0, 0);
    EXPECT_TRUE(InkIn(a));
    EXPECT_FALSE(InkIn(platform::MakeRect(150, 100, 300, 120)));
    Rect b = platform::MakeRect(100, 140, 150, 160);
    DrawGenCGTextBox(0x40, text.c_str(), 23, &b, 0xFF000000, 0, 0);
    EXPECT_TRUE(InkIn(platform::MakeRect(150, 140, 300, 160)));
}

// The report-page text box in y-up coordinates: rounded corners, the top-left highlight in the
// line colour and the bottom-right one in the text colour, on the box as it shows on the port
// (left 20, top 20, 60 by 30) whether its height is given upward or downward.
TEST_F(DrawingTest, RealTextBoxCornersAndHighlights) {
    const uint32_t kText = 0xFFFF0000, kFill = 0xFF0000FF, kLine = 0xFF00FF00;
    enum : uint32_t { W = 0xFFFFFF, R = 0xFF0000, B = 0x0000FF, G = 0x00FF00, Light = 1 };
    struct Probe {
        int h, v;
        uint32_t rgb;  // Light: mostly background (an anti-aliased rounded corner)
    };
    struct Case {
        uint32_t flags;
        std::vector<Probe> probes;
    } cases[] = {
        {0x1, {{20, 20, B}, {79, 49, B}, {50, 35, B}}},
        {0x1 | 0x4, {{20, 20, Light}, {79, 20, Light}, {20, 49, Light}, {79, 49, Light}, {50, 35, B}, {23, 20, B}}},
        {0x2 | 0x4, {{20, 20, Light}, {50, 20, G}, {20, 35, G}, {50, 35, W}}},
        {0x10, {{20, 35, G}, {50, 20, G}, {79, 35, W}, {50, 49, W}, {50, 35, W}}},
        {0x20, {{79, 35, R}, {50, 49, R}, {20, 35, W}, {50, 20, W}, {50, 35, W}}},
        {0x10 | 0x20, {{20, 35, G}, {50, 20, G}, {79, 35, R}, {50, 49, R}}},
    };
    // Bottom-left origin (0x80) with the height upward, and the port's top-left origin with the
    // height downward: the same box on the port.
    const CGRect up{20, 200 - 50, 60, 30};
    const CGRect down{20, -20, 60, -30};
    for (const auto& c : cases) {
        for (int form = 0; form < 2; ++form) {
            port->FillRect(platform::MakeRect(0, 0, 300, 200), 0xFFFFFF);
            CGRect box = form == 0 ? up : down;
            DrawRealGenCGTextBox(c.flags | (form == 0 ? 0x80 : 0), "", 16, &box, kText, kFill, kLine);
            for (const auto& p : c.probes) {
                const uint32_t got = Px(p.h, p.v);
                if (p.rgb == Light)
                    EXPECT_GT(got >> 16, 0x80u) << std::hex << c.flags << " form " << form << " at " << std::dec << p.h << "," << p.v;
                else
                    EXPECT_EQ(got, p.rgb) << std::hex << c.flags << " form " << form << " at " << std::dec << p.h << "," << p.v;
            }
        }
    }
}

TEST_F(DrawingTest, GenTextSitsOnTheRectanglesTop) {
    SetDFont(23);
    Rect r = platform::MakeRect(10, 100, 200, 140);
    DrawGenText(0, "HHHH", &r, 0xFF000000, 0xFFFF0000, 0, 0);
    EXPECT_TRUE(InkIn(platform::MakeRect(10, 90, 60, 100)));
    EXPECT_FALSE(InkIn(platform::MakeRect(10, 101, 60, 140)));
    // Bit 0x4 picks the selected colour.
    Rect s = platform::MakeRect(100, 50, 200, 60);
    DrawGenText(0x4, "HHHH", &s, 0xFF000000, 0xFFFF0000, 0, 0);
    bool red = false;
    for (int v = 40; v < 50; ++v)
        for (int h = 100; h < 140; ++h) {
            uint32_t px = Px(h, v);
            red |= ((px >> 16) & 0xFF) > ((px >> 8) & 0xFF) + 100;
        }
    EXPECT_TRUE(red);
    Rect e = platform::MakeRect(10, 180, 60, 190);
    DrawGenText(0, "", &e, 0xFF000000, 0, 0, 0);
    DrawGenText(0, nullptr, &e, 0xFF000000, 0, 0, 0);
    EXPECT_FALSE(InkIn(platform::MakeRect(10, 160, 60, 190)));
}

TEST_F(DrawingTest, PicturesCellsAndIcons) {
    Rect r = platform::MakeRect(0, 0, 200, 100);
    EXPECT_EQ(GenDrawPicture(2300, 1, &r, nullptr), 30);
    EXPECT_EQ(Px(168, 78), 0xFF0000u);
    EXPECT_EQ(Px(167, 78), 0xFFFFFFu);
    EXPECT_EQ(Px(197, 97), 0xFF0000u);
    EXPECT_EQ(Px(198, 98), 0xFFFFFFu);
    EXPECT_EQ(GenDrawPicture(31000, 2, &r, nullptr), 0);  // missing: nothing drawn

    port->FillRect(port->Bounds(), 0xFFFFFF);
    DrawTextUsingPicture(2301, 10, 150, 16, "12:30");
    const int cells[] = {1, 2, 11, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Px(10 + 16 * i + 8, 160), 0x0A0000u * (cells[i] + 1)) << i;
    EXPECT_EQ(Px(10 + 16 * 5 + 2, 160), 0xFFFFFFu);
    DrawCharUsingPicture(2301, 200, 150, 16, -1);  // negative: nothing
    EXPECT_EQ(Px(205, 155), 0xFFFFFFu);

    port->FillRect(port->Bounds(), 0xFFFFFF);
    Rect ir = platform::MakeRect(50, 20, 80, 40);
    EXPECT_EQ(DrawColourIcon(5100, &ir, 0), 12);
    EXPECT_EQ(Px(50, 20), 0x00FF00u);
    EXPECT_EQ(Px(61, 27), 0x00FF00u);
    EXPECT_EQ(Px(62, 28), 0xFFFFFFu);
    Rect ic = platform::MakeRect(100, 20, 130, 40);
    EXPECT_EQ(DrawColourIcon(130, &ic, 0x4), 0);
    EXPECT_EQ(Px(123, 34), 0x20A040u);
    EXPECT_EQ(Px(129, 39), 0x20A040u);
    EXPECT_EQ(Px(122, 34), 0xFFFFFFu);
    Rect own = platform::MakeRect(150, 20, 300, 200);
    EXPECT_EQ(DrawColourIcon(130, &own, 0x1), 12);
    EXPECT_EQ(own, platform::MakeRect(150, 20, 162, 32));
    Rect none = platform::MakeRect(0, 0, 10, 10);
    EXPECT_EQ(DrawColourIcon(400, &none, 0x1), 0);  // outside the icon ids
    EXPECT_EQ(GetColourIcon(127), nullptr);

    // The devices' icons from 5000 up: an icon of the number (the movie player's 5105), else the
    // picture of the number; device cells take their size from it.
    ASSERT_NE(GetColourIcon(5105), nullptr);
    EXPECT_EQ(GetColourIcon(5105)->width, 14);
    ASSERT_NE(GetColourIcon(5100), nullptr);
    EXPECT_EQ(GetColourIcon(5100)->width, 12);
    EXPECT_EQ(GetColourIcon(5999), nullptr);
    port->FillRect(port->Bounds(), 0xFFFFFF);
    Rect movie = platform::MakeRect(200, 100, 260, 140);
    EXPECT_EQ(DrawColourIcon(5105, &movie, 0x1), 14);
    EXPECT_EQ(movie, platform::MakeRect(200, 100, 214, 114));
    bool drawn = false;
    for (short y = 100; y < 114; ++y)
        for (short x = 200; x < 214; ++x) drawn = drawn || Px(x, y) != 0xFFFFFFu;
    EXPECT_TRUE(drawn) << "the movie player's icon left the cell white";
}

TEST_F(DrawingTest, TwoStateIconTogglesOnRelease) {
    short flags = 0x2;
    Rect r = platform::MakeRect(10, 10, 30, 30);
    CustomViewIcon(0, CUSTOM_VIEW_ICON_ARGS{&r, flags, nullptr, 130, 131, 0x2});
    EXPECT_EQ(Px(15, 15), 0x20A040u);
    platform::ScriptDrag(platform::ScriptNowMs(), {Point{15, 15}, Point{15, 15}}, 100);
    platform::AdvanceScriptClock(1);
    EXPECT_TRUE(platform::MouseButtonIsDown());
    EXPECT_EQ(CustomViewIcon(1, CUSTOM_VIEW_ICON_ARGS{&r, 0, &flags, 0, 0, 0x2}), 1);
    EXPECT_FALSE(platform::MouseButtonIsDown());  // waited for the release
    EXPECT_EQ(flags, 0);
    CustomViewIcon(1, CUSTOM_VIEW_ICON_ARGS{&r, 0, &flags, 0, 0, 0x2});
    EXPECT_EQ(flags, 0x2);
}

// ---- small panes ----

// A settings record of the main settings file, as the device framework keeps it.
void PutRecord(long type, short id, std::vector<uint8_t> bytes) {
    ASSERT_EQ(UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(std::move(bytes)), type, id), 0);
}
std::vector<uint8_t> Record(long type, short id) {
    SettingsBlock block = LoadSettingsResource(type, id);
    return block ? *block : std::vector<uint8_t>{};
}

TEST_F(DrawingTest, SplitBarOffsetIsLimitedAndKept) {
    // The device framework keeps the records in the main settings file, as in the program.
    RegisterDeviceFramework();
    const long lusw = ('l' << 24) | ('u' << 16) | ('s' << 8) | 'w';
    PutRecord(lusw, 300, {static_cast<uint8_t>(-60), 0});
    USERSPLIT_DEF split;
    split.flags = 0x2;
    split.settingsID = 300;
    // The split bar is item 5; item 3, 70 high, follows the split with its bottom.
    WDLISTITEM panes[2] = {{3, 0, 0x200, nullptr}, {5, 11, 0, &split}};
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDPaneWindow;
    wd.panes = panes;
    wd.paneCount = 2;
    platform::LoadUiResourceText(R"(
dialog 2310 "split" 100 100 400 300
    user 10 10 110 60
    user 120 10 290 60
    user 10 70 290 140
    user 0 0 0 0
    user 0 150 300 160
end
)", "split");
    wd.dialogID = 2310;
    ASSERT_EQ(WDOpenWindow(&wd), 1);
    EXPECT_EQ(split.offset, -30);
    EXPECT_EQ(wd.dialog->Item(3)->rect.bottom, 110);
    EXPECT_EQ(USWMouseMoved(&panes[1], nullptr), 138);
    WDShutDownWindow(&wd);
    wd.flags |= kWDPaneWindow;
    std::vector<uint8_t> kept = Record(lusw, 300);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], static_cast<uint8_t>(-30));
    // A record of another size is ignored.
    PutRecord(lusw, 300, {1, 2, 3});
    split.offset = 0;
    WDDisposeWindow(&wd);
    WDOpenWindow(&wd);
    EXPECT_EQ(split.offset, 0);
    WDDisposeWindow(&wd);
    ResetAllSeams();
}

TEST_F(DrawingTest, BackgroundBoxes) {
    platform::Window* w = platform::NewToolboxWindow(platform::MakeRect(0, 50, 300, 250), "b",
                                                     platform::WindowStyle::kPlain, true);
    w->GetPort().FillRect(w->GetPort().Bounds(), 0x123456);
    // 0x8 and box flags 0x2: only the inset fill and the bevel lines; the border stays.
    USERSPLIT_DEF box;
    box.flags = 0x8;
    box.boxFlags = 0x2;
    box.fillColour = 0xFF0000FF;
    box.topLeftFlags = 0x1;
    box.topLeftColour = 0xFF00FF00;
    WDLISTITEM pane{1, 11, 0, &box, 10, 10, 50, 30};
    USWDraw(&pane, w);
    const platform::Port& p = w->GetPort();
    EXPECT_EQ(p.PixelAt(30, 25), 0x0000FFu);
    EXPECT_EQ(p.PixelAt(10, 25), 0x123456u);
    EXPECT_EQ(p.PixelAt(30, 10), 0x00FF00u);
    // Tiled frame on a 200 by 100 pane: top tiles at 0, 94, 188; left tiles at 0, 44, 88.
    USERSPLIT_DEF frame;
    frame.flags = 0x10;
    frame.fillColour = 0;
    frame.framePicture = 2302;
    WDLISTITEM fp{1, 11, 0, &frame, 50, 80, 200, 100};
    USWDraw(&fp, w);
    for (int k : {0, 94, 188}) EXPECT_EQ(p.PixelAt(50 + k + 3, 80), 0x0000FFu) << k;
    for (int k : {0, 44, 88}) EXPECT_EQ(p.PixelAt(50, 80 + k + 3), 0x00FF00u) << k;
    EXPECT_EQ(p.PixelAt(150, 130), 0xFFFFFFu);  // inside: the fill colour (white)
    platform::DisposeToolboxWindow(w);
}

TEST_F(DrawingTest, GrowBoxWindowBarAndCustomPanes) {
    platform::Window* w = platform::NewToolboxWindow(platform::MakeRect(0, 50, 300, 250), "b",
                                                     platform::WindowStyle::kPlain, true);
    short style2 = 2;
    WDLISTITEM grow{1, 4, 0, &style2, 280, 180, 15, 15};
    GIDraw(&grow, w);
    EXPECT_EQ(w->GetPort().PixelAt(285, 185), 0xFFFFFFu);  // style 2 draws nothing
    EXPECT_EQ(GIMouseMoved(&grow, nullptr), 310);
    WDLISTITEM plainGrow{1, 4, 0, nullptr, 280, 180, 15, 15};
    GIDraw(&plainGrow, w);
    EXPECT_EQ(w->GetPort().PixelAt(281, 181), 0xE0E0E0u);
    EXPECT_EQ(GIMouseMoved(&plainGrow, nullptr), 0);

    WINDOWBAR_DEF bar;
    WDLISTITEM barPane{1, 17, 0, &bar, 0, 0, 300, 16};
    UWBDraw(&barPane, w);
    EXPECT_EQ(bar.dialog, w);
    Rect box;
    GetCloseBoxRect(&bar, &box);
    EXPECT_EQ(box, platform::MakeRect(4, 4, 13, 13));
    EXPECT_EQ(w->GetPort().PixelAt(4, 4), ColourCodeToRGB(0));
    EXPECT_EQ(w->GetPort().PixelAt(2, 2), ColourCodeToRGB(7));
    EXPECT_EQ(w->GetPort().PixelAt(16, 1), 0x404040u);  // picture 128 at left + 15

    USERCUSTOM_DEF empty;
    WDLISTITEM c1{1, 15, 0, &empty}, c2{1, 15, 0, nullptr};
    for (WDLISTITEM* p : {&c1, &c2}) {
        CustomDraw(p, w);
        EXPECT_EQ(CustomMouseClick(p, w, nullptr), 0);
        CustomOpen(p, w);
        CustomSize(p, nullptr);
    }
    platform::DisposeToolboxWindow(w);
}

TEST_F(DrawingTest, DefaultScrollStepsAndClamps) {
    platform::Window* w = platform::NewToolboxWindow(platform::MakeRect(0, 50, 300, 250), "s",
                                                     platform::WindowStyle::kPlain, true);
    struct Case {
        int value;
        short part;
        int expect;
    } cases[] = {{95, 21, 100}, {50, 21, 60}, {5, 20, 0}, {50, 22, 49}, {50, 23, 51}, {50, 129, 50}, {100, 23, 100}};
    for (const auto& c : cases) {
        ControlHandle ctl = platform::NewControl(w, platform::ControlKind::kScrollBar, platform::MakeRect(0, 0, 16, 100),
                                                 "", c.value, 0, 100, 0);
        DefaultScrollGlue(ctl, c.part);
        EXPECT_EQ(ctl->value, c.expect) << c.value << " part " << c.part;
        platform::DisposeControl(ctl);
    }
    platform::DisposeToolboxWindow(w);
}

// ---- scroll-bar panes ----

std::vector<short> gActions;
void RecordAction(ControlHandle, short part) { gActions.push_back(part); }

TEST_F(DrawingTest, ScrollBarPanes) {
    CONTROL_VIEW made{3, RecordAction};
    CONTROL_VIEW adopted{4, nullptr};
    WDLISTITEM panes[2] = {{3, 3, 0, &made}, {4, 3, 0, &adopted}};
    WINDOWDEF wd;
    wd.dialogID = 1000;
    wd.flags = kWDFromTemplate | kWDPaneWindow | kWDVisibleByDefault;
    wd.panes = panes;
    wd.paneCount = 2;
    ASSERT_EQ(WDOpenWindow(&wd), 1);
    ASSERT_NE(made.control, nullptr);  // a user item gets a scroll bar of its own
    EXPECT_EQ(adopted.control, nullptr);  // a control item keeps its control, its range 0 to 0
    ControlHandle own = wd.dialog->Item(4)->control;
    EXPECT_EQ(own->maximum, 0);
    EXPECT_EQ(reinterpret_cast<WDLISTITEM*>(own->reference), &panes[1]);
    UCSetControllers(&made, 10, 0, 200);
    uint32_t writes = made.control->rangeWrites;
    UCSetControllers(&made, 10, 0, 200);
    EXPECT_EQ(made.control->rangeWrites, writes);
    UCSetControllers(&adopted, 5, 0, 50);
    EXPECT_EQ(own->maximum, 50);
    // A horizontal bar (wider than high); a thumb drag reaches the action once, with part 129, after the release.
    Rect b = made.control->bounds;
    Pump();
    platform::ScriptDrag(platform::ScriptNowMs() + 10,
                         {G(wd.dialog, b.left + 35, b.top + 25), G(wd.dialog, b.left + 60, b.top + 28),
                          G(wd.dialog, b.left + 160, b.top + 28)},
                         30);
    Pump();
    EXPECT_EQ(gActions, (std::vector<short>{129}));
    EXPECT_GT(made.control->value, 10);
    WDDisposeWindow(&wd);
}

}  // namespace
