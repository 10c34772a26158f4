// The SDL window toolkit on a private X server of the test's own, with a second connection to the
// same server (`peer`) through which the test watches the toolkit's windows or acts as another
// program would.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/toolbox/toolbox.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace orvtest {

class SdlOnXvfbPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
        // A number of this process's own: peer tests of other executables start X servers too.
        x.emplace("1024x768x24");
        ASSERT_TRUE(x->ready());
        setenv("DISPLAY", x->name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ORVANETZ_TOOLBOX", "sdl", 1);
        peer = XOpenDisplay(x->name().c_str());
        ASSERT_NE(peer, nullptr);
    }
    void TearDown() override {
        orv::platform::ShutdownToolbox();
        if (peer) XCloseDisplay(peer);
        peer = nullptr;
        unsetenv("ORVANETZ_TOOLBOX");
        x.reset();
    }
    // Runs the toolkit's event loop for `ms` milliseconds.
    static void Pump(int ms = 400) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        orv::platform::TbEvent e;
        while (std::chrono::steady_clock::now() < until) orv::platform::NextEvent(e, 1);
    }

    std::optional<Xvfb> x;
    Display* peer = nullptr;
};

}  // namespace orvtest
