// The SDL backend on a private X server, watched by another client: showing windows and putting
// their first pictures on the screen makes the windows and nothing else. A window that the
// server sees made and destroyed again on the way is work of the main thread that no one sees;
// SDL's own choice of how to send a window's picture made (and dropped) a GL window and context
// for each one, seconds of a loaded machine for the program's forty windows at start-up.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/toolbox.h"
#include "support/sdl_on_xvfb.h"

using namespace orv::platform;

namespace {

class SdlWindowPicturesPeer : public orvtest::SdlOnXvfbPeer {
protected:
    void SetUp() override {
        orvtest::SdlOnXvfbPeer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        watcher = peer;
        // Every window made or destroyed at the top of the screen is told to the watcher.
        XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
        XSync(watcher, False);
    }
    // The windows made and those destroyed since the last call, as the watcher was told.
    void TakeNotices(std::set<::Window>* made, std::set<::Window>* destroyed) {
        XSync(watcher, False);
        while (XPending(watcher) > 0) {
            XEvent ev;
            XNextEvent(watcher, &ev);
            if (ev.type == CreateNotify && made) made->insert(ev.xcreatewindow.window);
            if (ev.type == DestroyNotify && destroyed) destroyed->insert(ev.xdestroywindow.window);
        }
    }
    bool Named(::Window w, const std::string& title) {
        char* name = nullptr;
        bool same = false;
        if (XFetchName(watcher, w, &name) && name) {
            same = title == name;
            XFree(name);
        }
        return same;
    }
    Display* watcher = nullptr;
};

TEST_F(SdlWindowPicturesPeer, ShowingWindowsMakesNoWindowsThatGoAgain) {
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    ASSERT_TRUE(InitToolbox(s));
    ASSERT_EQ(ToolboxBackendName(), "sdl");
    Pump();
    TakeNotices(nullptr, nullptr);  // the toolbox's own start is not what is watched

    const std::vector<std::string> titles = {"Pictures A", "Pictures B", "Pictures C", "Pictures D"};
    int left = 20;
    for (const std::string& title : titles) {
        orv::platform::Window* w = NewToolboxWindow(MakeRect(left, 100, left + 200, 250), title, WindowStyle::kDocument, true);
        ASSERT_NE(w, nullptr);
        w->Show();
        left += 220;
    }
    std::set<::Window> made, destroyed;
    // Until every window is on the screen with its picture (the event loop presents them).
    size_t named = 0;
    for (int i = 0; i < 50 && named < titles.size(); ++i) {
        Pump(100);
        TakeNotices(&made, &destroyed);
        named = 0;
        for (const std::string& title : titles)
            for (::Window w : made)
                if (destroyed.count(w) == 0 && Named(w, title)) ++named;
    }
    ASSERT_EQ(named, titles.size());
    Pump();
    TakeNotices(&made, &destroyed);
    EXPECT_TRUE(destroyed.empty()) << destroyed.size() << " windows made and destroyed again while " << titles.size()
                                   << " windows were shown";
    EXPECT_EQ(made.size(), titles.size());
}

// On a screen a window is seen while it is shown: a periodic redraw runs at once; hidden, it waits
// and runs at the first event wait after the window is shown again.
TEST_F(SdlWindowPicturesPeer, AHiddenWindowsRedrawWaitsUntilItIsShownAgain) {
    ToolboxSettings s = ToolboxSettingsFromEnvironment("offscreen");
    ASSERT_TRUE(InitToolbox(s));
    ASSERT_EQ(ToolboxBackendName(), "sdl");
    orv::platform::Window* w = NewToolboxWindow(MakeRect(100, 100, 300, 200), "seen", WindowStyle::kDocument, true);
    w->Show();
    Pump();
    EXPECT_TRUE(WindowSeen(w));
    int ran = 0;
    const char key = 0;
    auto paint = [w, &ran] {
        ++ran;
        w->GetPort().FillRect(w->LocalBounds(), 0x336699);
    };
    EXPECT_TRUE(RedrawWhenSeen(w, &key, paint));
    EXPECT_EQ(ran, 1);

    w->Hide();
    Pump();
    EXPECT_FALSE(WindowSeen(w));
    EXPECT_FALSE(RedrawWhenSeen(w, &key, paint));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(WindowStale(w));

    w->Show();
    TbEvent e;
    for (int i = 0; i < 2000 && ran < 2; ++i) NextEvent(e, 1);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(WindowStale(w));
    DisposeToolboxWindow(w);
}

}  // namespace
