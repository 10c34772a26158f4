// A process that uses the SDL backend but has not set the program's lost-display handler (a
// test, a small tool) keeps Xlib's own answer to its display going away: Xlib's message and
// exit(1), whichever layer notices the loss first. The toolbox's watch of the display and its
// wait on the X protocol layer's replies stand aside for it; they neither hang the process, nor
// crash it, nor leave it running on a display that is gone.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"
#include "support/xvfb.h"

using namespace orv::platform;

namespace {

class ToolboxWithoutALostDisplayHandlerPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    }
};

// Run in a child process of its own: the toolbox up on an X server of its own with a window
// shown, the server stopped, then (with `protocolFirst`) a reply waited for on the protocol
// layer, as the GL driver waits for its own, and the toolbox's events read as a program reads
// them. Ends the process with 3 when the toolbox does not start and 4 when the process is still
// running 20 s after the loss; Xlib's exit is the only other way out.
[[noreturn]] void LoseTheDisplay(bool protocolFirst) {
    alarm(90);  // a hang ends in SIGALRM
    std::optional<orvtest::Xvfb> x;
    x.emplace("640x480x24");
    if (!x->ready()) std::_Exit(3);
    setenv("DISPLAY", x->name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ORVANETZ_TOOLBOX", "sdl", 1);
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    if (!InitToolbox(s) || ToolboxBackendName() != "sdl") std::_Exit(3);
    orv::platform::Window* w = NewToolboxWindow(MakeRect(100, 100, 300, 300), "Lost", WindowStyle::kDocument, true);
    if (!w) std::_Exit(3);
    w->Show();
    TbEvent e;
    for (int i = 0; i < 20; ++i) NextEvent(e, 10);
    xcb_connection_t* c = xcb_connect(x->name().c_str(), nullptr);
    if (xcb_connection_has_error(c)) std::_Exit(3);
    x.reset();  // the server stops
    if (protocolFirst) free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) NextEvent(e, 10);
    std::_Exit(4);
}

TEST_F(ToolboxWithoutALostDisplayHandlerPeer, ADisplayGoneEndsTheProcessAsXlibEndsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        bool protocolFirst;
    };
    for (const Case& c : {Case{"Xlib notices first", false}, Case{"a protocol-layer reply notices first", true}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(LoseTheDisplay(c.protocolFirst), ::testing::ExitedWithCode(1),
                    "X connection to .* broken|XIO: +fatal IO error");
    }
}

}  // namespace
