// The SDL backend on a private X server: the application becomes inactive when another X client
// takes the keyboard focus and active again when one of its windows gets it back; moving the
// focus between two of its own windows changes nothing. A click keeps the modifier keys held at
// its place in the queue, however late the queue is read, and a click read late together with
// its window's taking the focus is not lost. A key held while the focus moves between its own
// windows stays held; one the focus leaves for another program, or let go, is released.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"
#include "support/xvfb.h"

using namespace orv::platform;

namespace {

class SdlFocusPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
        // A number of this process's own: peer tests of other executables start X servers too.
        x.emplace("1024x768x24");
        ASSERT_TRUE(x->ready());
        setenv("DISPLAY", x->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ORVANETZ_TOOLBOX", "sdl", 1);
        other = XOpenDisplay(x->name().c_str());
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        ShutdownToolbox();
        if (other) XCloseDisplay(other);
        unsetenv("ORVANETZ_TOOLBOX");
        x.reset();
    }
    // The X window whose title is `title` (one of the toolbox's windows, seen from outside).
    ::Window FindByTitle(const std::string& title) {
        ::Window root = DefaultRootWindow(other), parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(other, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(other, children[i], &name) && name) {
                    if (title == name) found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        return found;
    }
    void Focus(::Window w) {
        XSetInputFocus(other, w, RevertToNone, CurrentTime);
        XSync(other, False);
    }
    // Two shown windows of the application, `titleA` and `titleB`, as the display names them.
    void OpenTwoWindows(const char* titleA, const char* titleB, ::Window* xa, ::Window* xb) {
        orv::platform::Window* a = NewToolboxWindow(MakeRect(100, 100, 300, 200), titleA, WindowStyle::kDocument, true);
        orv::platform::Window* b = NewToolboxWindow(MakeRect(400, 100, 600, 200), titleB, WindowStyle::kDocument, true);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->Show();
        b->Show();
        Pump();
        *xa = *xb = 0;
        for (int i = 0; i < 50 && (!*xa || !*xb); ++i, Pump(50)) {
            *xa = FindByTitle(titleA);
            *xb = FindByTitle(titleB);
        }
        ASSERT_NE(*xa, 0u);
        ASSERT_NE(*xb, 0u);
    }
    // A stranger's window: the other client's own.
    ::Window StrangerWindow() {
        ::Window stranger = XCreateSimpleWindow(other, DefaultRootWindow(other), 700, 400, 100, 100, 0, 0, 0);
        XMapWindow(other, stranger);
        XSync(other, False);
        return stranger;
    }
    // The toolbox started with one shown window, "Clicks", for clicks made with xdotool; `xa` is
    // its X window. Skips the test where xdotool is missing.
    void OpenClickWindow(::Window* xa) {
        *xa = 0;
        if (!orvtest::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool not installed";
        ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
        ASSERT_TRUE(InitToolbox(s));
        orv::platform::Window* a = NewToolboxWindow(MakeRect(100, 100, 300, 300), "Clicks", WindowStyle::kDocument, true);
        ASSERT_NE(a, nullptr);
        a->Show();
        Pump();
        for (int i = 0; i < 50 && !*xa; ++i, Pump(50)) *xa = FindByTitle("Clicks");
        ASSERT_NE(*xa, 0u);
    }
    // Runs xdotool with `args` on the test's display; true when it succeeded.
    bool Xdo(const std::string& args) {
        return std::system(("DISPLAY=" + x->name() + " xdotool " + args).c_str()) == 0;
    }
    // The modifier keys of the next click the toolbox hands out (events before it are taken and
    // dropped); none when no click comes within 5 s.
    std::optional<uint16_t> NextClickModifiers() {
        TbEvent e;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until)
            if (NextEvent(e, 1) && e.what == kEvMouseDown) return e.modifiers;
        return std::nullopt;
    }
    // Takes events for a while (the activation handler runs as they are taken).
    void Pump(int ms = 400) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        TbEvent e;
        while (std::chrono::steady_clock::now() < until) NextEvent(e, 1);
    }
    std::optional<orvtest::Xvfb> x;
    Display* other = nullptr;
};

TEST_F(SdlFocusPeer, AnotherClientTakingTheFocusSuspendsAndGivingItBackResumes) {
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    ASSERT_TRUE(InitToolbox(s));
    ASSERT_EQ(ToolboxBackendName(), "sdl");
    std::vector<bool> changes;
    SetApplicationActivationHandler([&](bool active) { changes.push_back(active); });
    ::Window xa = 0, xb = 0;
    OpenTwoWindows("Focus A", "Focus B", &xa, &xb);
    if (HasFatalFailure()) return;
    const ::Window stranger = StrangerWindow();

    Focus(xa);
    Pump();
    Focus(xb);  // between two windows of the application: no change
    Pump();
    EXPECT_TRUE(changes.empty());
    Focus(stranger);
    Pump();
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    Focus(xa);
    Pump();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

// A busy program reads its events late: the shift key's press, a click and the shift key's release
// are all queued before the first of them is taken. The click still carries the shift.
TEST_F(SdlFocusPeer, AClickReadLateKeepsTheModifiersHeldAtItsPlaceInTheQueue) {
    ::Window xa = 0;
    OpenClickWindow(&xa);
    if (HasFatalFailure() || IsSkipped()) return;
    Focus(xa);
    Pump();
    ASSERT_TRUE(Xdo("mousemove 180 180"));
    Pump();
    // All three in one go, before the toolbox takes any of them.
    ASSERT_TRUE(Xdo("keydown shift click 1 keyup shift"));
    std::optional<uint16_t> downModifiers = NextClickModifiers();
    ASSERT_TRUE(downModifiers.has_value()) << "no click came";
    EXPECT_NE(*downModifiers & kModShift, 0) << "the click lost the shift key held around it";
    Pump();
    // A click after the release has none.
    ASSERT_TRUE(Xdo("click 1"));
    downModifiers = NextClickModifiers();
    ASSERT_TRUE(downModifiers.has_value()) << "no second click came";
    EXPECT_EQ(*downModifiers & kModShift, 0);
}

// A busy program reads the window system's events late, in one batch: its window's taking the
// keyboard focus and a shift-click on it right after are handled together. The click arrives,
// with its shift, as it does when the program keeps up.
TEST_F(SdlFocusPeer, AClickReadTogetherWithItsWindowTakingTheFocusArrives) {
    ::Window xa = 0;
    OpenClickWindow(&xa);
    if (HasFatalFailure() || IsSkipped()) return;
    const ::Window stranger = StrangerWindow();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Focus(stranger);
        ASSERT_TRUE(Xdo("mousemove 180 180"));
        Pump();
        // The focus comes back and the click follows, before the toolbox reads either.
        Focus(xa);
        ASSERT_TRUE(Xdo("keydown shift click 1 keyup shift"));
        const std::optional<uint16_t> downModifiers = NextClickModifiers();
        ASSERT_TRUE(downModifiers.has_value()) << "the click was lost";
        EXPECT_NE(*downModifiers & kModShift, 0);
        Pump(100);
    }
}

// A key held on the keyboard while the focus moves: between the application's own windows it is
// neither let go nor pressed anew (once the display's own repeats have started, and before),
// and it is let go when the user lets go; the focus going to another client lets it go at once.
TEST_F(SdlFocusPeer, AKeyHeldWhileTheFocusMovesIsLetGoOnlyWhenTheKeyOrTheApplicationIs) {
    if (!orvtest::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool not installed";
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    ASSERT_TRUE(InitToolbox(s));
    ::Window xa = 0, xb = 0;
    OpenTwoWindows("Keys A", "Keys B", &xa, &xb);
    if (HasFatalFailure()) return;
    const ::Window stranger = StrangerWindow();
    // The presses and releases of 'r' the toolbox hands out while `ms` pass.
    struct Seen {
        int downs = 0, ups = 0;
    };
    auto take = [&](Seen& seen, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        TbEvent e;
        while (std::chrono::steady_clock::now() < until) {
            if (!NextEvent(e, 1) || (e.message & 0xFF) != 'r') continue;
            if (e.what == kEvKeyDown) ++seen.downs;
            if (e.what == kEvKeyUp) ++seen.ups;
        }
    };
    struct Case {
        const char* name;
        int heldBeforeMovesMs;  // the display repeats a key held longer than about 660 ms
        bool toStranger;        // the last move takes the focus to another client
    };
    for (const Case& c : {Case{"moves while the display repeats", 900, false}, Case{"moves before it repeats", 100, false},
                          Case{"to another client", 300, true}}) {
        SCOPED_TRACE(c.name);
        Focus(xa);
        Pump();
        Seen seen;
        ASSERT_TRUE(Xdo("keydown r"));
        take(seen, c.heldBeforeMovesMs);
        Focus(xb);
        take(seen, 50);
        Focus(c.toStranger ? stranger : xa);
        take(seen, 400);
        EXPECT_EQ(seen.downs, 1);
        EXPECT_EQ(seen.ups, c.toStranger ? 1 : 0) << "let go while held";
        ASSERT_TRUE(Xdo("keyup r"));
        take(seen, 400);
        EXPECT_EQ(seen.downs, 1);
        EXPECT_EQ(seen.ups, 1) << "the key's release was lost (or doubled)";
    }
}

}  // namespace
