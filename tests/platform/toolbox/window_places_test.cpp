// Where windows open: a window with no place of its own takes a free place near the one it asks
// for, keeps clear of the windows shown (the toolbox's and the program's other windows), never
// opens under the menu bar, and cascades when the screen is full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/toolbox.h"
#include "platform/toolbox/window_places.h"

using namespace orv::platform;

namespace {

constexpr int kTitle = 20;  // the toolbox's title bar above a document window's content

class WindowPlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ToolboxSettings s;
        s.scriptedClock = true;  // a 1024 x 768 main screen
        ASSERT_TRUE(InitToolbox(s));
        SetToolboxLogSink([](const std::string&) {});
    }
    void TearDown() override {
        SetOtherWindowFrames(nullptr);
        ShutdownToolbox();
    }
    static Window* Shown(const TbRect& r) {
        Window* w = NewToolboxWindow(r, "shown", WindowStyle::kDocument, true);
        w->Show();
        return w;
    }
    static TbRect Frame(const TbRect& content) {
        TbRect f = content;
        f.top = static_cast<short>(f.top - kTitle);
        return f;
    }
    static bool CoversNone(const TbRect& content, const std::vector<TbRect>& frames) {
        for (const TbRect& f : frames)
            if (!SectRects(Frame(content), f).Empty()) return false;
        return true;
    }
};

TEST_F(WindowPlacesTest, AFreePlaceNearTheOneAskedFor) {
    const TbRect screen = MainScreenBounds();
    const int below = MenuBarHeight();  // the highest content top
    struct Case {
        const char* name;
        std::vector<TbRect> shown;
        TbRect wanted;
        TbRect expect;  // empty: any free place (checked below)
    } cases[] = {
        {"free: kept", {}, MakeRect(100, 100, 300, 200), MakeRect(100, 100, 300, 200)},
        {"at (0,0): below the menu bar", {}, MakeRect(0, 0, 200, 100), MakeRect(0, below, 200, below + 100)},
        {"past the right edge: pulled in", {}, MakeRect(900, 300, 1100, 400), MakeRect(824, 300, 1024, 400)},
        {"over a window: beside it", {MakeRect(100, 100, 500, 400)}, MakeRect(120, 120, 320, 220), TbRect{}},
        {"between two windows", {MakeRect(0, 60, 500, 700), MakeRect(520, 60, 1024, 300)}, MakeRect(100, 100, 300, 200),
         TbRect{}},
    };
    for (const Case& c : cases) {
        std::vector<Window*> made;
        for (const TbRect& r : c.shown) made.push_back(Shown(r));
        const TbRect got = FindFreeWindowPlace(c.wanted, true, nullptr);
        EXPECT_EQ(got.Width(), c.wanted.Width()) << c.name;
        EXPECT_EQ(got.Height(), c.wanted.Height()) << c.name;
        if (!c.expect.Empty()) {
            EXPECT_EQ(got, c.expect) << c.name;
        } else {
            EXPECT_TRUE(CoversNone(got, ShownWindowFrames(nullptr))) << c.name;
        }
        EXPECT_GE(got.top, below) << c.name;
        EXPECT_GE(got.left, screen.left) << c.name;
        EXPECT_LE(got.right, screen.right) << c.name;
        EXPECT_LE(got.bottom, screen.bottom) << c.name;
        for (Window* w : made) DisposeToolboxWindow(w);
    }
    // Beside the window it would have covered, not across the screen: right of it or below it.
    Window* w = Shown(MakeRect(100, 100, 500, 400));
    const TbRect got = FindFreeWindowPlace(MakeRect(120, 120, 320, 220), true, nullptr);
    EXPECT_TRUE(got.left == 504 || got.top == 400 + 4 + kTitle || got.right == 100 - 4) << got.left << "," << got.top;
    DisposeToolboxWindow(w);
}

// The program's other windows (an output's GL window) are kept clear of like the toolbox's own.
TEST_F(WindowPlacesTest, OtherWindowsAreKeptClearOf) {
    const TbRect output = MakeRect(8, 546, 648, 926);  // frame: title bar and 640 x 360
    SetOtherWindowFrames([output] { return std::vector<TbRect>{output}; });
    const TbRect preview = MakeRect(10, 530, 330, 770);  // opened over the output
    const TbRect got = FindFreeWindowPlace(preview, true, nullptr);
    EXPECT_TRUE(SectRects(Frame(got), output).Empty()) << got.left << "," << got.top;
}

// A full screen leaves no free place: each new window cascades from the place asked for to one
// where no shown window has its corner, so every title bar stays in sight.
TEST_F(WindowPlacesTest, AFullScreenCascades) {
    const TbRect screen = MainScreenBounds();
    std::vector<Window*> made{Shown(MakeRect(0, 42, screen.right, screen.bottom))};
    std::vector<TbRect> placed;
    for (int i = 0; i < 6; ++i) {
        const TbRect got = FindFreeWindowPlace(MakeRect(40, 60, 440, 146), true, nullptr);
        for (const TbRect& p : placed) EXPECT_FALSE(p.left == got.left && p.top == got.top) << i;
        EXPECT_GE(got.top, MenuBarHeight()) << i;
        EXPECT_LE(got.bottom, screen.bottom) << i;
        placed.push_back(got);
        made.push_back(Shown(got));
    }
    for (Window* w : made) DisposeToolboxWindow(w);
}

// Marked to be placed, a window takes its free place when first shown, and keeps it when shown
// again; an unmarked one (a saved place) opens where it stands.
TEST_F(WindowPlacesTest, AWindowIsPlacedOnItsFirstShowOnly) {
    Window* first = Shown(MakeRect(40, 60, 440, 146));
    Window* second = NewToolboxWindow(MakeRect(40, 60, 440, 146), "second", WindowStyle::kDocument, true);
    Window* saved = NewToolboxWindow(MakeRect(40, 60, 440, 146), "saved", WindowStyle::kDocument, true);
    PlaceWhenFirstShown(second);
    EXPECT_EQ(second->GlobalBounds(), first->GlobalBounds()) << "not moved before it shows";
    second->Show();
    EXPECT_TRUE(SectRects(Frame(second->GlobalBounds()), Frame(first->GlobalBounds())).Empty());
    second->Hide();
    second->MoveTo(500, 500);
    second->Show();
    EXPECT_EQ(second->GlobalBounds().left, 500) << "placed once";
    saved->Show();
    EXPECT_EQ(saved->GlobalBounds(), MakeRect(40, 60, 440, 146));
    DisposeToolboxWindow(first);
    DisposeToolboxWindow(second);
    DisposeToolboxWindow(saved);
}

// While places are held (the program starting), windows first shown wait where they stand;
// once every window has drawn, those still shown take their places in the order they were
// shown. One hidden meanwhile (a panel that became a row of another window) counts for nothing.
TEST_F(WindowPlacesTest, HeldPlacesAreTakenOnceTheWindowsHaveDrawn) {
    HoldWindowPlaces(true);
    std::vector<Window*> made;
    for (const char* name : {"first", "gone", "second"}) {
        Window* w = NewToolboxWindow(MakeRect(40, 60, 440, 146), name, WindowStyle::kDocument, true);
        PlaceWhenFirstShown(w);
        w->Show();
        made.push_back(w);
    }
    made[1]->Hide();
    HoldWindowPlaces(false);
    EXPECT_EQ(made[2]->GlobalBounds(), MakeRect(40, 60, 440, 146)) << "not before the windows have drawn";
    TbEvent e;
    while (NextEvent(e, 0)) {
    }
    EXPECT_EQ(made[0]->GlobalBounds(), MakeRect(40, 60, 440, 146)) << "the first shown keeps its place";
    EXPECT_TRUE(SectRects(Frame(made[2]->GlobalBounds()), Frame(made[0]->GlobalBounds())).Empty());
    EXPECT_EQ(made[1]->GlobalBounds(), MakeRect(40, 60, 440, 146)) << "hidden: not placed yet";
    made[1]->Show();
    for (Window* a : {made[0], made[2]})
        EXPECT_TRUE(SectRects(Frame(made[1]->GlobalBounds()), Frame(a->GlobalBounds())).Empty()) << "placed at its show";
    for (Window* w : made) DisposeToolboxWindow(w);
}

}  // namespace
