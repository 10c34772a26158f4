// The toolbox layer on its offscreen backend: exact drawing, resources, scripted input and the
// scripted clock, timers, controls, modal waits, menus and drags.
#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"

using namespace orv::platform;

namespace {

class ToolboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToolboxSettings s;
        s.scriptedClock = true;
        ASSERT_TRUE(InitToolbox(s));
        SetToolboxLogSink([this](const std::string& l) { log.push_back(l); });
        LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string());
        LoadUiResourceText(R"(
dialog 2000 "Two buttons" 100 100 300 200 default=1 cancel=2
    button "OK" 110 60 190 84
    button "Cancel" 10 60 90 84
    edit "abc" 10 10 190 26
end
)", "test");
    }
    void TearDown() override { ShutdownToolbox(); }
    static TbPoint P(int h, int v) { return TbPoint{static_cast<short>(v), static_cast<short>(h)}; }
    std::vector<std::string> log;
};

TEST_F(ToolboxTest, PortDrawsExactPixels) {
    Port p(40, 30);
    p.FillRect(MakeRect(2, 2, 10, 10), 0xFF0000);
    p.SetForeColour(0x0000FF);
    p.FrameRect(MakeRect(20, 2, 30, 12));
    p.Line(0, 20, 9, 20, 0x00FF00);
    p.SetClipRect(MakeRect(0, 25, 5, 30));
    p.FillRect(MakeRect(0, 25, 40, 30), 0x123456);
    p.ResetClip();
    p.InvertRect(MakeRect(2, 2, 4, 4));
    struct Probe {
        int h, v;
        uint32_t rgb;
    } probes[] = {
        {2, 2, 0x00FFFF},  {5, 5, 0xFF0000},  {9, 9, 0xFF0000},  {10, 10, 0xFFFFFF},  // fill, right/bottom open
        {20, 2, 0x0000FF}, {29, 11, 0x0000FF}, {25, 6, 0xFFFFFF},                     // frame inside the rect
        {0, 20, 0x00FF00}, {9, 20, 0x00FF00}, {10, 20, 0xFFFFFF},                     // both end points drawn
        {4, 27, 0x123456}, {5, 27, 0xFFFFFF},                                         // clipped
    };
    for (const auto& pr : probes) EXPECT_EQ(p.PixelAt(pr.h, pr.v), pr.rgb) << pr.h << "," << pr.v;
}

// A worker drawing report pages into a port of its own (with the save-and-restore its drawing
// calls do) leaves the windows' current port alone: the profile's pages used to be drawn through
// the main thread's port, and the two threads' drawing killed the program.
TEST_F(ToolboxTest, AWorkersOwnPortLeavesTheWindowsPortAlone) {
    Port windows(10, 10), page(20, 20), nextPage(20, 20);
    SetCurrentPort(&windows);
    Port* seenInside = nullptr;
    Port* seenAfterNull = nullptr;
    Port* seenAfterSaver = nullptr;
    std::thread worker([&] {
        ThreadPortScope own(&page);
        {
            PortSaver keep;
            SetCurrentPort(&nextPage);
            seenInside = CurrentPort();
        }
        seenAfterSaver = CurrentPort();
        SetCurrentPort(nullptr);
        seenAfterNull = CurrentPort();
    });
    worker.join();
    EXPECT_EQ(seenInside, &nextPage);
    EXPECT_EQ(seenAfterSaver, &page);
    EXPECT_EQ(seenAfterNull, &page) << "a null port returns to the scope's own";
    EXPECT_EQ(CurrentPort(), &windows) << "the main thread's port is untouched";
    SetCurrentPort(nullptr);
}

// Rounded boxes: the filled one reaches the edges but not the corners; the framed one is a
// one-pixel line just inside its rectangle and leaves the inside alone.
TEST_F(ToolboxTest, RoundRectsKeepTheirCornersClear) {
    Port p(40, 20);
    p.SetForeColour(0x0000FF);
    p.PaintRoundRect(MakeRect(2, 2, 18, 18), 6);
    p.FrameRoundRect(MakeRect(22, 2, 38, 18), 6);
    struct Probe {
        int h, v;
        uint32_t rgb;
    } probes[] = {
        {10, 10, 0x0000FF}, {10, 2, 0x0000FF}, {2, 10, 0x0000FF}, {17, 10, 0x0000FF}, {10, 17, 0x0000FF},
        {2, 2, 0xFFFFFF},   {17, 17, 0xFFFFFF}, {18, 10, 0xFFFFFF},
        {30, 2, 0x0000FF},  {30, 17, 0x0000FF}, {22, 10, 0x0000FF}, {37, 10, 0x0000FF},
        {30, 10, 0xFFFFFF}, {22, 2, 0xFFFFFF},  {37, 17, 0xFFFFFF}, {38, 10, 0xFFFFFF},
    };
    for (const auto& pr : probes) EXPECT_EQ(p.PixelAt(pr.h, pr.v), pr.rgb) << pr.h << "," << pr.v;
}

TEST_F(ToolboxTest, PatternsAndOffscreenCopies) {
    Port p(20, 20);
    p.SetForeColour(0x000000);
    p.SetBackColour(0xFFFFFF);
    p.SetPenPattern(PenPattern::kGray);
    p.PaintRect(MakeRect(0, 0, 4, 4));
    EXPECT_EQ(p.PixelAt(0, 0), 0x000000u);  // a checkerboard
    EXPECT_EQ(p.PixelAt(1, 0), 0xFFFFFFu);
    EXPECT_EQ(p.PixelAt(1, 1), 0x000000u);
    p.SetPenPattern(PenPattern::kBlack);
    // An offscreen surface copied into a port, scaled to twice its size.
    Port off(4, 4);
    off.FillRect(MakeRect(0, 0, 2, 4), 0xFF0000);
    off.FillRect(MakeRect(2, 0, 4, 4), 0x0000FF);
    p.CopyFrom(off, off.Bounds(), MakeRect(10, 10, 18, 18));
    EXPECT_EQ(p.PixelAt(10, 10), 0xFF0000u);
    EXPECT_EQ(p.PixelAt(13, 17), 0xFF0000u);
    EXPECT_EQ(p.PixelAt(14, 10), 0x0000FFu);
    EXPECT_EQ(p.PixelAt(18, 18), 0xFFFFFFu);
    // Growing keeps the pixels; the new area is white.
    p.Resize(30, 30);
    EXPECT_EQ(p.PixelAt(14, 10), 0x0000FFu);
    EXPECT_EQ(p.PixelAt(25, 25), 0xFFFFFFu);
}

TEST_F(ToolboxTest, TextModes) {
    Port p(120, 60);
    p.FillRect(p.Bounds(), 0x00FF00);
    p.SetTextFamily(FindFontFamily("helvetica"));
    p.SetTextSize(14);
    p.SetBackColour(0x0000FF);
    p.SetTextMode(kTextCopy);  // the text's box is painted in the background colour first
    p.MoveTo(5, 20);
    p.DrawString("i i i");  // spaced: narrow faces set "iii" almost without a gap
    int blue = 0;
    for (int v = 8; v < 20; ++v)
        for (int h = 5; h < p.Pen().h; ++h) blue += p.PixelAt(h, v) == 0x0000FFu;
    EXPECT_GT(blue, 20);
    EXPECT_EQ(p.PixelAt(p.Pen().h + 2, 15), 0x00FF00u);
    // Xor over a green field: ink becomes the inverse (magenta where fully covered).
    p.FillRect(p.Bounds(), 0x00FF00);
    p.SetTextMode(kTextXor);
    p.SetTextSize(40);
    p.MoveTo(5, 50);
    p.DrawString("\u2588");  // a full block
    bool magenta = false;
    for (int v = 15; v < 50; ++v)
        for (int h = 5; h < 40; ++h) magenta |= p.PixelAt(h, v) == 0xFF00FFu;
    EXPECT_TRUE(magenta);
}

// Plain one-line texts are drawn from their shaped runs, skipping the text layout: the pixels
// must be those of the layout, for every face, size, style and position (a baseline off by a
// pixel, a lost kerning pair or ligature would show).
TEST_F(ToolboxTest, PlainLinesDrawAsTheirLayoutWould) {
    struct Case {
        const char* family;
        short size;
        short style;
        const char* text;
    };
    const Case cases[] = {
        {"helvetica", 12, 0, "line 0 of the profile's text source, as a log would hold it"},
        {"helvetica", 9, kStyleBold, "Office fi fl ffi AV To Wa 1234567890"},
        {"times", 17, kStyleItalic, "Kerning: AVAVAV Ty Yo \"quotes\" {braces} ~tilde~"},
        {"courier", 11, 0, "  leading and trailing blanks  "},
        {"helvetica", 30, kStyleCondensed, "Wide WWW"},
        {"geneva", 6, 0, "tiny text at six pixels"},
    };
    for (const Case& c : cases) {
        auto draw = [&c](bool direct, int h, int v) {
            DrawPlainTextLinesDirectly(direct);
            auto p = std::make_unique<Port>(420, 50);
            p->FillRect(p->Bounds(), 0xFFFFFF);
            p->SetTextFamily(FindFontFamily(c.family));
            p->SetTextSize(c.size);
            p->SetTextStyle(c.style);
            p->MoveTo(h, v);
            p->DrawString(c.text);
            std::vector<uint32_t> px;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 420; ++x) px.push_back(p->PixelAt(x, y));
            return px;
        };
        for (auto [h, v] : {std::pair{3, 35}, std::pair{10, 40}}) {
            const std::vector<uint32_t> layout = draw(false, h, v), direct = draw(true, h, v);
            size_t ink = 0;
            for (uint32_t px : layout) ink += px != 0xFFFFFF;
            EXPECT_GT(ink, 20u) << c.text;
            EXPECT_EQ(direct, layout) << c.family << " " << c.size << " " << c.text;
        }
    }
    DrawPlainTextLinesDirectly(true);
}

TEST_F(ToolboxTest, HiliteSwapsBackgroundAndHiliteOnly) {
    Port p(10, 10);
    p.FillRect(MakeRect(0, 0, 5, 10), 0x112233);
    p.SetBackColour(0xFFFFFF);
    p.SetHiliteColour(0x99CCFF);
    p.HiliteRect(MakeRect(0, 0, 10, 10));
    EXPECT_EQ(p.PixelAt(1, 1), 0x112233u);
    EXPECT_EQ(p.PixelAt(7, 1), 0x99CCFFu);
    p.HiliteRect(MakeRect(0, 0, 10, 10));
    EXPECT_EQ(p.PixelAt(7, 1), 0xFFFFFFu);
}

TEST_F(ToolboxTest, BadResourceLinesAreLoggedAndSkipped) {
    log.clear();
    int n = LoadUiResourceText(R"(
dialog 2100 "ok" 0 0 100 100
    button "A" 1 2 3
    wobble 1 2 3 4
    static "fine" 0 0 50 20
end
picture 2101 0 0
end
gadget 5
dialog 2102 "unclosed" 0 0 10 10
)", "bad");
    EXPECT_EQ(n, 1);
    const DialogTemplate* t = FindDialogTemplate(2100);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].text, "fine");
    EXPECT_EQ(FindPicture(2101), nullptr);
    EXPECT_GE(log.size(), 5u);
    for (const auto& l : log) EXPECT_NE(l.find("bad:"), std::string::npos) << l;
}

// Every resource of the shipped interface files has its own id: a second file defining the same
// dialog, alert, picture, icon, cursor or menu would replace the first one's resource wherever it
// is shown.
TEST_F(ToolboxTest, ShippedResourceIdsAreDefinedOnce) {
    log.clear();
    ASSERT_GT(LoadUiResources((orvtest::SourceDir() / "resources" / "ui").string()), 0);
    for (const auto& l : log) {
        const auto at = l.find("already defined in ");
        if (at == std::string::npos) continue;
        // Resources of the tests' own texts ("test", "bad") may replace shipped ones on purpose.
        if (l.find(".txt", at) == std::string::npos) continue;
        ADD_FAILURE() << l;
    }
}

// A file that defines a resource another file already defined is reported with both files; the
// tables are separate (a picture and an icon may share a number, an alert and a dialog may not),
// and loading the same files again is no clash.
TEST_F(ToolboxTest, DuplicateResourceIdsAcrossFilesAreReported) {
    orvtest::TempDir dir;
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(dir.path() / name) << text;
    };
    write("a.txt", "icon 29001 4 4\nend\ndialog 29002 \"A\" 0 0 10 10\nend\nmenu 29003 \"M\"\nend\n");
    write("b.txt", "picture 29001 4 4\nend\n\nicon 29001 4 4\nend\nalert 29002 \"B\" 0 0 10 10\nend\nmenu 29004 \"N\"\nend\n");
    log.clear();
    LoadUiResources(dir.path().string());
    std::vector<std::string> found;
    for (const auto& l : log)
        if (l.find("duplicate") != std::string::npos) found.push_back(l);
    ASSERT_EQ(found.size(), 2u) << (found.empty() ? "" : found[0]);
    EXPECT_NE(found[0].find("b.txt:4: duplicate icon 29001, already defined in a.txt"), std::string::npos) << found[0];
    EXPECT_NE(found[1].find("b.txt:6: duplicate dialog 29002, already defined in a.txt"), std::string::npos) << found[1];
    EXPECT_EQ(FindDialogTemplate(29002)->title, "B");  // the later file's still replaces the earlier's

    // The same file again (a reload) is not a second definition.
    log.clear();
    LoadUiResourceText(orvtest::ReadFile(dir.path() / "b.txt"), "b.txt");
    for (const auto& l : log) EXPECT_EQ(l.find("duplicate"), std::string::npos) << l;
}

TEST_F(ToolboxTest, ScriptedClickArrivesWithGlobalPositionAndTicks) {
    Window* w = NewToolboxWindow(MakeRect(100, 100, 300, 200), "w", WindowStyle::kDocument, true);
    w->Show();
    ScriptClick(100, P(150, 130));
    TbEvent e;
    std::vector<short> kinds;
    while (!ScriptDone() || NextEvent(e, 0)) {
        if (NextEvent(e, 1) && e.what != kEvUpdate) {
            kinds.push_back(e.what);
            if (e.what == kEvMouseDown) {
                EXPECT_EQ(e.where.h, 150);
                EXPECT_EQ(e.where.v, 130);
                EXPECT_EQ(e.when, 6u);  // 100 ms
                Window* hit = nullptr;
                EXPECT_EQ(WindowPartAt(e.where, &hit), kPartContent);
                EXPECT_EQ(hit, w);
                EXPECT_EQ(w->ToLocal(e.where).h, 50);
            }
        }
    }
    EXPECT_EQ(kinds, (std::vector<short>{kEvMouseMoved, kEvMouseDown, kEvMouseUp}));
}

TEST_F(ToolboxTest, KeyEventsCarryThePositionOfTheirKey) {
    // Scripted keys are typed on a US keyboard: the key code is the key's, whatever the case or
    // modifiers; a character no key types has no code.
    ASSERT_EQ(LoadInputScript("0 key q control\n40 key Q shift\n80 key 1 control\n120 key escape\n"), 8);
    ScriptKey(160, '/', kModControl);
    ScriptKey(200, 0xE9);  // a Mac OS Roman letter: typed, but by no key of the US rows
    std::vector<std::pair<uint8_t, uint8_t>> downs;  // character, key code
    TbEvent e;
    for (int i = 0; i < 400 && downs.size() < 6; ++i)
        if (NextEvent(e, 1) && e.what == kEvKeyDown)
            downs.emplace_back(static_cast<uint8_t>(e.message & 0xFF), static_cast<uint8_t>((e.message >> 8) & 0xFF));
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {'q', 12}, {'Q', 12}, {'1', 18}, {kChEscape, 53}, {'/', 44}, {0xE9, kNoKeyCode}};
    EXPECT_EQ(downs, expected);
    EXPECT_EQ(KeyCodeForCharacter('a'), 0);
    EXPECT_EQ(KeyCodeForCharacter(' '), 49);
}

TEST_F(ToolboxTest, HeldKeyRepeatsAfterDelay) {
    ScriptKey(0, 'a', 0, 800);  // held 0.8 s: repeats at 0.5, 0.6, 0.7 s
    TbEvent e;
    int downs = 0, repeats = 0, ups = 0;
    for (int i = 0; i < 200; ++i) {
        if (!NextEvent(e, 1)) continue;
        downs += e.what == kEvKeyDown;
        repeats += e.what == kEvAutoKey;
        ups += e.what == kEvKeyUp;
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(ups, 1);
}

TEST_F(ToolboxTest, InputScriptText) {
    std::string error;
    EXPECT_EQ(LoadInputScript("10 move 5 6\n20 wobble\n", &error), -1);
    EXPECT_EQ(error, "line 2: unknown step 'wobble'");
    EXPECT_EQ(LoadInputScript("10 key nothing", &error), -1);
    EXPECT_TRUE(ScriptDone());  // a bad script adds nothing
    ASSERT_EQ(LoadInputScript("# a comment\n100 click 40 50\n200 key . cmd\n300 key return hold=700\n", &error), 7);
    std::vector<std::string> seen;
    TbEvent e;
    while (ScriptNowMs() < 1200) {
        if (!NextEvent(e, 1)) continue;
        std::string s = std::to_string(e.what) + "@" + std::to_string(static_cast<int>(ScriptNowMs()));
        if (e.what == kEvMouseDown) s += ":" + std::to_string(e.where.h) + "," + std::to_string(e.where.v);
        if (e.what == kEvKeyDown || e.what == kEvAutoKey) s += ":" + std::to_string(e.message & 0xFF);
        if (e.modifiers & kModCommand) s += "+cmd";
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"15@100", "1@100:40,50", "2@130", "3@200:46+cmd", "4@220+cmd",
                                              "3@300:13", "5@800:13", "5@900:13", "4@1000"}));
}

TEST_F(ToolboxTest, TimerRunsOnTheScriptedClock) {
    int fired = 0;
    AddTimer(0.06, 0.08, [&] { ++fired; });
    RunEventLoop(nullptr, 2.0);
    // 0.06, 0.14, ... 1.98: 25 firings in two seconds.
    EXPECT_EQ(fired, 25);
}

TEST_F(ToolboxTest, ScrollBarTracking) {
    Window* w = NewToolboxWindow(MakeRect(0, 50, 200, 250), "w", WindowStyle::kDocument, true);
    w->Show();
    Control* c = NewControl(w, ControlKind::kScrollBar, MakeRect(180, 0, 196, 200), "", 0, 0, 100, 0);
    // Arrow held for about a quarter second: the action runs repeatedly, only while inside.
    ScriptDrag(0, {w->ToGlobal(P(188, 195)), w->ToGlobal(P(188, 195))}, 250);
    TbEvent e;
    for (int i = 0; i < 100; ++i)
        if (NextEvent(e, 1) && e.what == kEvMouseDown) break;
    ASSERT_EQ(e.what, kEvMouseDown);
    int calls = 0;
    short part = TrackControlPart(c, w->ToLocal(e.where), [&](Control*, short p) {
        EXPECT_EQ(p, kPartDownArrow);
        ++calls;
    });
    EXPECT_EQ(part, kPartDownArrow);
    EXPECT_GE(calls, 10);
    // The thumb follows the pointer and reports its part once released.
    SetControlRange(c, 0, 0, 100);
    ScriptDrag(ScriptNowMs() + 10, {w->ToGlobal(P(188, 20)), w->ToGlobal(P(188, 100)), w->ToGlobal(P(188, 400))}, 40);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    ASSERT_EQ(e.what, kEvMouseDown);
    EXPECT_EQ(TrackControlPart(c, w->ToLocal(e.where), nullptr), kPartThumb);
    EXPECT_EQ(c->value, 100);
}

TEST_F(ToolboxTest, ModalDialogKeysClicksAndTyping) {
    struct Case {
        const char* name;
        std::function<void(Window*)> script;
        short expect;
    } cases[] = {
        {"return", [](Window*) { ScriptKey(50, kChReturn); }, 1},
        {"enter", [](Window*) { ScriptKey(50, kChEnter); }, 1},
        {"escape", [](Window*) { ScriptKey(50, kChEscape); }, 2},
        {"command-period", [](Window*) { ScriptKey(50, '.', kModCommand); }, 2},
        {"click cancel", [](Window* d) { ScriptClick(50, d->ToGlobal(P(50, 70))); }, 2},
        {"click outside", [](Window* d) {
             ScriptClick(50, P(5, 700));
             ScriptClick(200, d->ToGlobal(P(150, 70)));
         }, 1},
    };
    for (const auto& c : cases) {
        Window* d = NewDialogFromTemplate(2000, true);
        ASSERT_NE(d, nullptr);
        d->Show();
        c.script(d);
        EXPECT_EQ(RunModalDialog(d, nullptr), c.expect) << c.name;
        DisposeToolboxWindow(d);
        while (!ScriptDone()) AdvanceScriptClock(50);
    }
    // Typing replaces the selected text of the edit field; the item is reported per key.
    Window* d = NewDialogFromTemplate(2000, true);
    d->Show();
    ScriptKey(10, 'x');
    ScriptKey(40, 'y');
    ScriptKey(70, kChBackspace);
    ScriptKey(100, 0x8E);  // Mac OS Roman e-acute, stored as UTF-8
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RunModalDialog(d, nullptr), 3);
    EXPECT_EQ(GetItemText(d, 3), "x\xC3\xA9");
}

// A static text longer than its item goes on in lines below, broken between words, and nothing
// is drawn past the item's right edge; a line break in the text starts a line of its own.
TEST_F(ToolboxTest, StaticTextWrapsBetweenWordsInsideItsItem) {
    LoadUiResourceText(R"(
dialog 2001 "Static" 100 100 400 300
    static "Changes take effect when the panels are next started" 10 10 130 70
    static "" 150 10 290 70
end
)", "test");
    Window* d = NewDialogFromTemplate(2001, true);
    ASSERT_NE(d, nullptr);
    d->Show();
    SetItemText(d, 2, "one\rtwo");
    DrawDialogItems(d, nullptr);
    const Port& p = d->GetPort();
    const auto dark = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int v = top; v < bottom; ++v)
            for (int h = left; h < right; ++h) {
                const unsigned char* px = p.Data() + v * p.Stride() + h * 4;
                n += px[0] < 128 && px[1] < 128 && px[2] < 128;
            }
        return n;
    };
    struct Band {
        const char* what;
        int left, top, right, bottom;
        bool inked;
    } bands[] = {
        {"first line", 10, 10, 130, 25, true},
        {"second line", 10, 25, 130, 40, true},
        {"third line", 10, 40, 130, 55, true},
        {"right of the long text", 130, 10, 150, 70, false},
        {"one", 150, 10, 290, 25, true},
        {"two", 150, 25, 290, 40, true},
        {"below two", 150, 40, 290, 70, false},
    };
    for (const Band& b : bands)
        EXPECT_EQ(dark(b.left, b.top, b.right, b.bottom) > 0, b.inked)
            << b.what << ": " << dark(b.left, b.top, b.right, b.bottom) << " dark pixels";
    DisposeToolboxWindow(d);
}

TEST_F(ToolboxTest, MenuBarAndPopUpTracking) {
    Menu file{128, "File", true, {{"Open", 'O'}, {"-"}, {"Quit", 'Q'}}};
    Menu edit{129, "Edit", true, {{"Undo", 'Z'}, {"Cut", 'X', false}}};
    InsertMenuIntoBar(file);
    InsertMenuIntoBar(edit);
    DrawTheMenuBar();
    EXPECT_EQ(MenuBarPort()->PixelAt(2, 2), 0xF0F0F0u);
    // Press on "File", drag to its third item, release.
    ScriptDrag(0, {P(20, 5), P(20, 30), P(30, 22 + 18 * 2 + 5)}, 30);
    TbEvent e;
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EXPECT_EQ(TrackMenuBar(e.where), 128L * 65536 + 3);
    EXPECT_EQ(MenuKeyCommand('q'), 128L * 65536 + 3);
    EXPECT_EQ(MenuKeyCommand('x'), 0);  // disabled item
    // A pop-up released on a separator chooses nothing.
    ScriptDrag(ScriptNowMs() + 10, {P(300, 300), P(310, 318 + 5)}, 30);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EXPECT_EQ(TrackPopUpMenu(file, P(300, 300), 1), 0);
}

// A long pop-up asked for low on the screen (the layer options of a layer row near the bottom of
// the HUD) moves up to lie on the main screen, so its last items can be reached and chosen.
TEST_F(ToolboxTest, APopUpTooLowForTheScreenMovesUpOntoIt) {
    Menu options{2400, "", true, {}};
    for (int i = 1; i <= 30; ++i) options.items.push_back(MenuItemDef{"item " + std::to_string(i)});
    const TbRect screen = MainScreenBounds();
    const TbPoint low = P(300, static_cast<short>(screen.bottom - 100));
    ScriptClick(ScriptNowMs() + 10, low);
    TbEvent e;
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    TrackPopUpMenu(options, low, 0);  // released where it was pressed: whatever item moved under it
    const TbRect shown = LastPopUpBounds();
    EXPECT_LE(shown.bottom, screen.bottom) << "the last item is on the screen";
    EXPECT_EQ(shown.Height(), 30 * 18);
    EXPECT_EQ(shown.left, low.h) << "only moved up";
    // Released on the last item (its middle, now on the screen): that item is chosen.
    ScriptDrag(ScriptNowMs() + 10, {low, P(310, static_cast<short>(shown.bottom - 9))}, 30);
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EXPECT_EQ(TrackPopUpMenu(options, low, 0), 2400L * 65536 + 30);
}

// A pop-up taller than the screen fills the space below the menu bar and scrolls: the wheel
// moves it three rows a step, the pointer resting on the arrow row scrolls it a row at a time,
// and the item chosen is the one shown under the release. Opened after a click has ended (a
// button's pop-up), it waits for the next press; a press outside or a key closes it empty.
TEST_F(ToolboxTest, APopUpTallerThanTheScreenScrolls) {
    Menu tall{2401, "", true, {}};
    for (int i = 1; i <= 100; ++i) tall.items.push_back(MenuItemDef{"row " + std::to_string(i)});
    const TbRect screen = MainScreenBounds();
    const int rows = (screen.bottom - MenuBarHeight()) / 18;
    const TbPoint at = P(300, 200);
    // The middle of shown row r.
    const auto row = [&](int r) { return P(310, MenuBarHeight() + r * 18 + 9); };
    const auto step = [](ScriptStep::Kind kind, double t, TbPoint where) {
        ScriptStep s;
        s.kind = kind;
        s.atMs = t;
        s.where = where;
        ScriptInput(s);
    };
    struct Case {
        const char* what;
        bool held;                        // opened with the button down (else after a click)
        std::function<void(double)> act;  // what the person does once it is open
        long chosen;                      // the answer (item), 0 for none
        int first;                        // the first item (0-based) shown when it closed
    };
    const Case cases[] = {
        {"released without scrolling", true, [&](double t) { ScriptDrag(t, {at, row(4)}, 30); }, 5, 0},
        {"wheel five steps down, then released on row 3", true,
         [&](double t) {
             ScriptWheel(t, -5);
             ScriptDrag(t + 20, {at, row(3)}, 30);
         },
         15 + 3 + 1, 15},
        {"wheel past the end stops at the last item", true,
         [&](double t) {
             ScriptWheel(t, -60);
             ScriptDrag(t + 20, {at, row(rows - 1)}, 30);
         },
         100, 100 - rows},
        {"resting on the bottom arrow scrolls, the top arrow is no item", true,
         [&](double t) {
             step(ScriptStep::kMove, t, row(rows - 1));
             step(ScriptStep::kMove, t + 1000, row(0));
             step(ScriptStep::kUp, t + 1020, row(0));
         },
         0, -1},
        {"after a click: wheel, then a click on row 2", false,
         [&](double t) {
             ScriptWheel(t, -2);
             ScriptClick(t + 50, row(2));
         },
         6 + 2 + 1, 6},
        {"after a click: a press outside closes it", false, [&](double t) { ScriptClick(t, P(900, 400)); }, 0, 0},
        {"after a click: a key closes it", false, [&](double t) { ScriptKey(t, kChEscape); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double t = ScriptNowMs() + 10;
        ScriptStep down;
        down.kind = ScriptStep::kDown;
        down.atMs = t;
        down.where = at;
        ScriptInput(down);
        if (!c.held) {
            ScriptStep up = down;
            up.kind = ScriptStep::kUp;
            up.atMs = t + 30;
            ScriptInput(up);
        }
        // The opening press (and, after a click, its release) taken, as the program takes them.
        TbEvent e;
        for (int i = 0; i < 100; ++i)
            if (NextEvent(e, 1) && e.what == (c.held ? kEvMouseDown : kEvMouseUp)) break;
        ASSERT_EQ(e.what, c.held ? kEvMouseDown : kEvMouseUp);
        c.act(ScriptNowMs() + 20);
        const long chosen = TrackPopUpMenu(tall, at, 0);
        EXPECT_EQ(chosen, c.chosen == 0 ? 0 : 2401L * 65536 + c.chosen);
        const TbRect shown = LastPopUpBounds();
        EXPECT_EQ(shown.top, MenuBarHeight());
        EXPECT_EQ(shown.Height(), rows * 18);
        EXPECT_LE(shown.bottom, screen.bottom);
        if (c.first >= 0) EXPECT_EQ(LastPopUpFirstShown(), c.first);
        else EXPECT_GT(LastPopUpFirstShown(), 5) << "a second on the arrow scrolled rows";
        while (NextEvent(e, 1)) {
        }
    }
}

// A busy program takes a press late: its release is already queued when the press opens a
// pop-up. The pop-up answers the item under that release, as if it had been open when the
// release came, and does not wait for another press.
TEST_F(ToolboxTest, APopUpTakesTheQueuedReleaseOfThePressThatOpenedIt) {
    Menu small{2402, "", true, {}};
    for (int i = 1; i <= 10; ++i) small.items.push_back(MenuItemDef{"item " + std::to_string(i)});
    const TbPoint at = P(300, 200), release = P(320, 200 + 3 * 18 + 9);
    ScriptStep down;
    down.kind = ScriptStep::kDown;
    down.atMs = ScriptNowMs() + 10;
    down.where = at;
    ScriptInput(down);
    ScriptStep up = down;  // at the same time: both are queued before the press is taken
    up.kind = ScriptStep::kUp;
    up.where = release;
    ScriptInput(up);
    TbEvent e;
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    ASSERT_EQ(e.what, kEvMouseDown);
    ASSERT_FALSE(MouseButtonIsDown()) << "the release is in the queue already";
    const long chosen = TrackPopUpMenu(small, at, 0);
    const TbRect shown = LastPopUpBounds();
    ASSERT_TRUE(shown.Contains(release));
    EXPECT_EQ(chosen, 2402L * 65536 + (release.v - shown.top) / 18 + 1);
    EXPECT_FALSE(NextEvent(e, 1) && e.what == kEvMouseUp) << "the release was the pop-up's";
    while (NextEvent(e, 1)) {
    }

    // A queued release where the press was is a click: the pop-up stays open, and a later click
    // on an item chooses it.
    down.atMs = up.atMs = ScriptNowMs() + 10;
    up.where = at;
    ScriptInput(down);
    ScriptInput(up);
    for (int i = 0; i < 100; ++i)
        if (NextEvent(e, 1) && e.what == kEvMouseDown) break;
    ASSERT_EQ(e.what, kEvMouseDown);
    ScriptClick(ScriptNowMs() + 200, release);
    EXPECT_EQ(TrackPopUpMenu(small, at, 0), 2402L * 65536 + (release.v - LastPopUpBounds().top) / 18 + 1);
}

// A busy program takes its input late, after more has been queued behind it. The button, the
// pointer and the modifier keys it reads are those of the input it has taken, not the input
// waiting behind: a press whose release is queued still reads as held at its own point, a
// shift-click keeps its shift after the key went up, and the pointer is where the taken event
// was. Tracking loops then look ahead to the release.
TEST_F(ToolboxTest, TheInputStateIsThatOfTheLastEventTaken) {
    struct Step {
        ScriptStep::Kind kind;
        TbPoint where;
        uint16_t modifiers;
        uint8_t ch;
    };
    struct Case {
        const char* name;
        std::vector<Step> queued;  // all delivered before the program takes any of them
        short take;                // the first event of this kind is taken (NextEvent)
        bool flushMouse;           // then every queued mouse event is flushed
        bool held;
        TbPoint where;
        uint16_t modifiers;        // shift and command only
        bool heldAfterTracking;
        TbPoint whereAfterTracking;
    };
    const TbPoint a = P(120, 140), b = P(260, 180), c = P(40, 300);
    const std::vector<Case> cases = {
        {"press with its release queued elsewhere",
         {{ScriptStep::kDown, a, 0, 0}, {ScriptStep::kMove, b, 0, 0}, {ScriptStep::kUp, b, 0, 0}},
         kEvMouseDown, false, true, a, 0, false, b},
        {"press with its release queued in place",
         {{ScriptStep::kDown, a, 0, 0}, {ScriptStep::kUp, a, 0, 0}},
         kEvMouseDown, false, true, a, 0, false, a},
        {"shift-click taken after shift went up",
         {{ScriptStep::kDown, a, kModShift, 0}, {ScriptStep::kUp, a, kModShift, 0}, {ScriptStep::kMove, c, 0, 0}},
         kEvMouseDown, false, true, a, kModShift, false, c},
        {"plain click taken after command went down",
         {{ScriptStep::kDown, a, 0, 0}, {ScriptStep::kUp, a, 0, 0}, {ScriptStep::kKeyDown, c, kModCommand, 'x'}},
         kEvMouseDown, false, true, a, 0, false, a},
        {"pointer as of a move taken before a key and a later move",
         {{ScriptStep::kMove, a, 0, 0}, {ScriptStep::kKeyDown, a, kModShift, 'x'}, {ScriptStep::kMove, c, 0, 0}},
         kEvMouseMoved, false, false, a, 0, false, c},
        {"key taken with the modifiers held at it",
         {{ScriptStep::kMove, a, 0, 0}, {ScriptStep::kKeyDown, a, kModCommand, 'x'}, {ScriptStep::kKeyUp, a, 0, 'x'},
          {ScriptStep::kMove, c, 0, 0}},
         kEvKeyDown, false, false, a, kModCommand, false, c},
        {"flushed press and release are past",
         {{ScriptStep::kDown, a, 0, 0}, {ScriptStep::kMove, b, 0, 0}, {ScriptStep::kUp, b, 0, 0}},
         kEvNull, true, false, b, 0, false, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ShutdownToolbox();
        ToolboxSettings s;
        s.scriptedClock = true;
        ASSERT_TRUE(InitToolbox(s));
        const double at = ScriptNowMs() + 10;
        for (const Step& q : k.queued) {
            ScriptStep st;
            st.kind = q.kind;
            st.atMs = at;
            st.where = q.where;
            st.modifiers = q.modifiers;
            st.ch = q.ch;
            ScriptInput(st);
        }
        AdvanceScriptClock(20);  // the backend delivers it all; the program has taken nothing yet
        ASSERT_TRUE(ScriptDone());
        TbEvent e;
        if (k.take != kEvNull) {
            bool taken = false;
            for (int i = 0; i < 100 && !taken; ++i)
                if (NextEvent(e, 0) && e.what == k.take) taken = true;
            ASSERT_TRUE(taken);
        }
        if (k.flushMouse)
            FlushEvents((1u << kEvMouseDown) | (1u << kEvMouseUp) | (1u << kEvMouseMoved));
        EXPECT_EQ(MouseButtonKnownDown(), k.held);
        EXPECT_EQ((KeyModifiers() & kModButtonUp) == 0, k.held);
        EXPECT_EQ(MouseGlobal().h, k.where.h);
        EXPECT_EQ(MouseGlobal().v, k.where.v);
        EXPECT_EQ(KeyModifiers() & (kModShift | kModCommand), k.modifiers);
        // A tracking loop looks ahead in the queue: the release and the later moves.
        for (int i = 0; i < 3; ++i) MouseButtonIsDown();
        EXPECT_EQ(MouseButtonIsDown(), k.heldAfterTracking);
        EXPECT_EQ(MouseGlobal().h, k.whereAfterTracking.h);
        EXPECT_EQ(MouseGlobal().v, k.whereAfterTracking.v);
    }
}

// A modifier key pressed or released alone makes no event, yet what the program reads of the
// modifiers follows it: at once when no input waits, else once the input before it is taken.
TEST_F(ToolboxTest, AModifierKeyAloneChangesTheModifiersWithoutAMove) {
    auto modifierAlone = [](uint16_t modifiers, ScriptStep::Kind kind) {
        ScriptStep st;
        st.kind = kind;
        st.atMs = ScriptNowMs() + 5;
        st.modifiers = modifiers;
        ScriptInput(st);
        AdvanceScriptClock(10);
    };
    modifierAlone(kModShift, ScriptStep::kKeyDown);
    EXPECT_EQ(KeyModifiers() & kModShift, kModShift);
    modifierAlone(kModShift | kModOption, ScriptStep::kKeyDown);
    EXPECT_EQ(KeyModifiers() & (kModShift | kModOption), kModShift | kModOption);
    modifierAlone(0, ScriptStep::kKeyUp);
    EXPECT_EQ(KeyModifiers() & (kModShift | kModOption | kModCommand | kModControl), 0);
    TbEvent e;
    EXPECT_FALSE(NextEvent(e, 0) && (e.what == kEvKeyDown || e.what == kEvKeyUp)) << "no key event of its own";

    // Behind a click the program has not taken yet: the click reads as it happened, the
    // modifier after it.
    ScriptClick(ScriptNowMs() + 5, P(100, 100));
    AdvanceScriptClock(50);
    modifierAlone(kModCommand, ScriptStep::kKeyDown);
    EXPECT_EQ(KeyModifiers() & kModCommand, 0);
    bool down = false;
    for (int i = 0; i < 10; ++i)
        if (NextEvent(e, 0) && e.what == kEvMouseDown) {
            down = true;
            EXPECT_EQ(e.modifiers & kModCommand, 0);
        }
    EXPECT_TRUE(down);
    EXPECT_EQ(KeyModifiers() & kModCommand, kModCommand);

    // The input script's "mods" step.
    ASSERT_EQ(LoadInputScript(std::to_string(static_cast<int>(ScriptNowMs()) + 10) + " mods control\n"), 1);
    AdvanceScriptClock(20);
    EXPECT_EQ(KeyModifiers() & (kModControl | kModCommand), kModControl);
}

TEST_F(ToolboxTest, DragVisitsWindowsInOrder) {
    Window* a = NewToolboxWindow(MakeRect(0, 50, 100, 150), "a", WindowStyle::kPlain, true);
    Window* b = NewToolboxWindow(MakeRect(200, 50, 300, 150), "b", WindowStyle::kPlain, true);
    a->Show();
    b->Show();
    std::vector<std::string> seen;
    SetDragHandlers(DragHandlers{
        [&](short m, Window* w, TbPoint) {
            seen.push_back(std::string(w == a ? "a" : "b") + std::to_string(m));
            return short(0);
        },
        [&](Window* w, TbPoint) {
            seen.push_back(std::string(w == a ? "a" : "b") + "drop");
            return short(0);
        }});
    ScriptDrag(0, {P(50, 100), P(60, 100), P(250, 100)}, 40);
    TbEvent e;
    while (NextEvent(e, 1) && e.what != kEvMouseDown) {
    }
    EXPECT_EQ(RunAppDrag(MakeRect(0, 0, 10, 10)), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "a2", "a3", "b1", "b2", "bdrop", "b3"}));
}

TEST_F(ToolboxTest, ClosedWindowsLoseTheirPendingEvents) {
    Window* w = NewToolboxWindow(MakeRect(0, 50, 0, 50), "zero", WindowStyle::kDocument, true);
    EXPECT_EQ(w->GlobalBounds().Width(), 1);  // a zero-size window is made 1 by 1, and said so
    EXPECT_FALSE(log.empty());
    w->Show();
    TbEvent upd;
    upd.what = kEvUpdate;
    upd.message = WindowMessage(w);
    PostToolboxEvent(upd);
    DisposeToolboxWindow(w);
    EXPECT_FALSE(WindowAlive(w));
    TbEvent e;
    while (NextEvent(e, 0)) EXPECT_NE(e.what, kEvUpdate);
    EXPECT_EQ(EventWindow(upd), nullptr);
}

TEST_F(ToolboxTest, MissingTemplateAndAlertParameters) {
    short err = 0;
    EXPECT_EQ(NewDialogFromTemplate(31999, true, &err), nullptr);
    EXPECT_EQ(err, -192);
    EXPECT_EQ(RunAlert(31999, {"", "", "", ""}), -1);
    ScriptKey(30, kChReturn);
    EXPECT_EQ(RunAlert(3020, {"Disk full", "", "", ""}), 1);
}

}  // namespace

namespace {

// An alert that comes up before the application loop runs (during start-up, headless, with no
// one to answer it) must still end: at the application's time limit, or on a termination signal.
TEST_F(ToolboxTest, ModalWaitsBeforeTheLoopEndAtTheTimeLimitOrASignal) {
    struct Case {
        const char* name;
        std::function<void()> arm;
    } cases[] = {
        {"time limit", [] { SetApplicationTimeLimit(0.2); }},
        {"signal", [] { RequestQuitFromSignal(); }},
    };
    for (const auto& c : cases) {
        ShutdownToolbox();
        ToolboxSettings s;
        s.scriptedClock = true;
        ASSERT_TRUE(InitToolbox(s));
        LoadUiResourceText(R"(
dialog 2001 "Alone" 100 100 300 200 default=1 cancel=2
    button "OK" 110 60 190 84
    button "Cancel" 10 60 90 84
end
)", "test");
        EXPECT_FALSE(QuitRequested()) << c.name;
        Window* d = NewDialogFromTemplate(2001, true);
        ASSERT_NE(d, nullptr);
        d->Show();
        c.arm();
        EXPECT_EQ(RunModalDialog(d, nullptr), 2) << c.name << ": answered with the cancel item";
        EXPECT_TRUE(QuitRequested()) << c.name;
        DisposeToolboxWindow(d);
    }
}

}  // namespace

namespace {

// A password field draws one '*' per character, never its text: its pixels are those of a plain
// field holding the stars, and differ from a plain field holding the text.
TEST_F(ToolboxTest, APasswordFieldShowsStarsNotItsText) {
    LoadUiResourceText(R"(
dialog 2002 "Login" 100 100 300 200
    edit "" 10 100 190 116
    secret "" 10 10 190 26
    edit "" 10 40 190 56
    edit "" 10 70 190 86
end
)", "test");
    Window* d = NewDialogFromTemplate(2002, true);
    ASSERT_NE(d, nullptr);
    d->Show();
    // Item 1 takes the focus, so the three compared fields are drawn alike apart from their text.
    SetItemText(d, 2, "qaxo\xC3\xA9");  // five characters, six bytes
    SetItemText(d, 3, "*****");
    SetItemText(d, 4, "qaxo\xC3\xA9");
    DrawDialogItems(d, nullptr);
    const Port& p = d->GetPort();
    const auto band = [&](int top) {
        std::string pixels;
        for (int v = top; v < top + 16; ++v)
            pixels.append(reinterpret_cast<const char*>(p.Data() + v * p.Stride() + 10 * 4), 180 * 4);
        return pixels;
    };
    EXPECT_TRUE(band(10) == band(40)) << "the password field does not look like five stars";
    EXPECT_FALSE(band(10) == band(70)) << "the password field looks like its text";
    EXPECT_EQ(GetItemText(d, 2), "qaxo\xC3\xA9");  // the text itself is kept
    DisposeToolboxWindow(d);
}

// No window is seen on the offscreen backend: a redraw that only refreshes what a window shows is
// held back, the latest for each key, and runs before anything reads the window's pixels.
TEST_F(ToolboxTest, UnseenWindowsDrawWhenTheirPixelsAreRead) {
    struct Read {
        const char* how;
        std::function<void(Window*)> read;
    };
    const std::vector<Read> reads = {
        {"PixelAt", [](Window* w) { w->GetPort().PixelAt(0, 0); }},
        {"Data", [](Window* w) { w->GetPort().Data(); }},
        {"SavePng", [](Window* w) {
             orvtest::TempDir dir;
             w->GetPort().SavePng((dir.path() / "w.png").string());
         }},
        {"CopyFrom", [](Window* w) {
             Port copy(20, 20);
             copy.CopyFrom(w->GetPort(), MakeRect(0, 0, 20, 20), MakeRect(0, 0, 20, 20));
         }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.how);
        Window* w = NewToolboxWindow(MakeRect(50, 50, 90, 90), "clock", WindowStyle::kDocument, true);
        w->Show();
        EXPECT_FALSE(WindowSeen(w));
        const uint64_t before = w->GetPort().DrawCount();
        int ran = 0;
        uint32_t colour = 0;
        const char keyA = 0, keyB = 0;
        auto paint = [&](uint32_t rgb) {
            return [w, rgb, &ran, &colour] {
                ++ran;
                colour = rgb;
                w->GetPort().FillRect(MakeRect(0, 0, 40, 40), rgb);
            };
        };
        // Passes of a periodic update: nothing is drawn, the last of each key is kept.
        for (uint32_t rgb : {0x110000u, 0x220000u, 0x330000u}) EXPECT_FALSE(RedrawWhenSeen(w, &keyA, paint(rgb)));
        EXPECT_FALSE(RedrawWhenSeen(w, &keyB, [&ran] { ++ran; }));
        EXPECT_EQ(w->GetPort().DrawCount(), before);
        EXPECT_EQ(ran, 0);
        EXPECT_TRUE(WindowStale(w));
        // The read brings it up to date, once.
        r.read(w);
        EXPECT_EQ(ran, 2);
        EXPECT_EQ(colour, 0x330000u);
        EXPECT_FALSE(WindowStale(w));
        EXPECT_EQ(w->GetPort().PixelAt(5, 5), 0x330000u);
        EXPECT_EQ(ran, 2);
        DisposeToolboxWindow(w);
    }
}

TEST_F(ToolboxTest, HeldBackRedrawsCanBeForgottenAndGoWithTheirWindow) {
    Window* w = NewToolboxWindow(MakeRect(50, 50, 90, 90), "rows", WindowStyle::kDocument, true);
    w->Show();
    const char keyA = 0, keyB = 0;
    int a = 0, b = 0;
    RedrawWhenSeen(w, &keyA, [&a] { ++a; });
    RedrawWhenSeen(w, &keyB, [&b] { ++b; });
    ForgetStaleRedraw(w, &keyA);  // drawn whole meanwhile by other means
    EXPECT_TRUE(WindowStale(w));
    w->GetPort().PixelAt(1, 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // A redraw that reads its own window's pixels does not run itself again.
    RedrawWhenSeen(w, &keyA, [w, &a] {
        ++a;
        w->GetPort().PixelAt(2, 2);
    });
    BringWindowUpToDate(w);
    EXPECT_EQ(a, 1);
    RedrawWhenSeen(w, &keyA, [&a] { ++a; });
    DisposeToolboxWindow(w);
    EXPECT_FALSE(WindowStale(w));
    EXPECT_EQ(a, 1);
}

}  // namespace
