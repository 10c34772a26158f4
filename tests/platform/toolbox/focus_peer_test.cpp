// The SDL backend on a private X server: the application becomes inactive when another X client
// takes the keyboard focus and active again when one of its windows gets it back; moving the
// focus between two of its own windows changes nothing. A click keeps the modifier keys held at
// its place in the queue, however late the queue is read, and a click read late together with
// its window's taking the focus is not lost. A key held while the focus moves between its own
// windows stays held; one the focus leaves for another program, or let go, is released.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/toolbox/toolbox.h"
#include "support/sdl_on_xvfb.h"

using namespace orv::platform;

namespace {

class SdlFocusPeer : public orvtest::SdlOnXvfbPeer {
protected:
    // The X window whose title is `title` (one of the toolbox's windows, seen from outside).
    ::Window FindByTitle(const std::string& title) {
        ::Window root = DefaultRootWindow(peer), parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(peer, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(peer, children[i], &name) && name) {
                    if (title == name) found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        return found;
    }
    void Focus(::Window w) {
        XSetInputFocus(peer, w, RevertToNone, CurrentTime);
        XSync(peer, False);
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
        ::Window stranger = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 700, 400, 100, 100, 0, 0, 0);
        XMapWindow(peer, stranger);
        XSync(peer, False);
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
    // The output-window focus steps, run in a child process: what went wrong, or nothing.
    std::string OutputWindowFocusFault() {
        peer = XOpenDisplay(x->name().c_str());  // the parent's connection stays the parent's
        if (!peer) return "no second connection to the display";
        ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
        if (!InitToolbox(s)) return "the toolbox did not start";
        std::vector<bool> changes;
        SetApplicationActivationHandler([&](bool active) { changes.push_back(active); });
        ::Window xa = 0, xb = 0;
        OpenTwoWindows("Output A", "Output B", &xa, &xb);
        if (!xa || !xb) return "the toolbox's windows did not show";
        SetGlBackend(GlBackend::Window);
        GlDrawableDesc desc;
        desc.width = 160;
        desc.height = 90;
        desc.screen = 0;
        desc.x = 500;
        desc.y = 400;
        desc.title = "Output window";
        std::string why;
        std::unique_ptr<GlContext> output = GlContext::Create(nullptr, desc, &why);
        if (!output) return "no output window: " + why;
        ::Window xo = 0;
        for (int i = 0; i < 50 && !xo; ++i, Pump(50)) xo = FindByTitle("Output window");
        if (!xo) return "the output's window did not show";
        const ::Window stranger = StrangerWindow();
        Focus(xa);
        Pump();
        Focus(xo);
        Pump();
        if (!changes.empty()) return "the output's window counted as another program's";
        Focus(stranger);
        Pump();
        Focus(xo);
        Pump();
        if (changes != std::vector<bool>{false, true})
            return "another program and back to the output's window gave " + std::to_string(changes.size()) +
                   " changes, not a step back and a return";
        return "";
    }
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

// The focus on its way between two windows of the application rests on no window for a moment
// (a window closed with the focus, before the window manager picks the next). The loss and the
// gain arrive in two batches; the application does not step back in between.
TEST_F(SdlFocusPeer, TheFocusPassingThroughNoWindowBetweenTwoOfOursChangesNothing) {
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    ASSERT_TRUE(InitToolbox(s));
    std::vector<bool> changes;
    SetApplicationActivationHandler([&](bool active) { changes.push_back(active); });
    ::Window xa = 0, xb = 0;
    OpenTwoWindows("Pass A", "Pass B", &xa, &xb);
    if (HasFatalFailure()) return;
    Focus(xa);
    Pump();
    for (int round = 0; round < 3; ++round) {
        Focus(None);
        Pump(60);  // taken apart from the gain
        Focus(round % 2 ? xa : xb);
        Pump(300);
    }
    EXPECT_TRUE(changes.empty());
    // Resting on no window steps back, after that short while.
    Focus(None);
    Pump(500);
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    Focus(xa);
    Pump();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

// An output's GL window is the application's own: the focus on it keeps the application active,
// and coming back to it from another client makes it active again. The GL layer keeps SDL's
// video system, and with it this display, for the rest of its process: the toolbox and the
// output's window live in a child process, and the next test gets a clean one.
TEST_F(SdlFocusPeer, TheFocusOnAnOutputsWindowKeepsTheApplicationActive) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string fault = OutputWindowFocusFault();
        if (!fault.empty()) std::fprintf(stderr, "%s\n", fault.c_str());
        std::fflush(stderr);
        _exit(fault.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see the child's line above";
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
// A key types what the keyboard layout shows for it with Shift held, not only for letters: on the
// server's US layout Shift+7 is "&" and Shift+comma "<".
TEST_F(SdlFocusPeer, KeysTypeTheLayoutsShiftedCharacters) {
    ::Window xa = 0;
    OpenClickWindow(&xa);
    if (HasFatalFailure() || IsSkipped()) return;
    Focus(xa);
    Pump();
    ASSERT_TRUE(Xdo("key --delay 30 shift+7 shift+comma shift+a 7 shift+bracketleft shift+slash comma"));
    std::string typed;
    TbEvent e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (typed.size() < 7 && std::chrono::steady_clock::now() < until)
        if (NextEvent(e, 1) && e.what == kEvKeyDown) typed += static_cast<char>(e.message & 0xFF);
    EXPECT_EQ(typed, "&<A7{?,");
}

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
