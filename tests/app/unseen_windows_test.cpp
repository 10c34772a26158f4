// The running program (offscreen windows: nobody sees them) on the demo settings: the periodic
// passes leave the devices window's rows and the cue window's running time undrawn, and reading
// a window's pixels brings what it shows up to date first.
#include <gtest/gtest.h>

#include <string>

#include "devices/framework/devices_window.h"
#include "platform/toolbox/redraw_when_seen.h"
#include "platform/toolbox/toolbox.h"
#include "sequencer/cuelist_window.h"
#include "shell/eventloop.h"
#include "shell/startup.h"
#include "core/lists.h"
#include "devices/framework/device_lists.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "shell/window/WindowContents.h"
#include "support/idle_pass_probe.h"
#include "demo_settings_in_process.h"
#include "support/test_support.h"

namespace {

using namespace orv;

constexpr uint32_t kMarker = 0x123456;

// What one window did over the watched passes and at the read after them.
struct Watch {
    bool up = false;
    uint64_t drawsAtStart = 0, drawsBeforeRead = 0, drawsAfterRead = 0;
    bool staleBeforeRead = false, staleAfterRead = true;
    long markedAfterRead = -1, area = 0;  // pixels of the marked area still in the marker colour
};
Watch gDevices, gCue;
int gStage = 0;
uint64_t gStartPass = 0;
uint32_t gStartTicks = 0;

// Paints an area of the window in the marker colour: what the program draws there later covers it.
void Mark(platform::Window* w, const Rect& r, Watch& watch) {
    w->GetPort().FillRect(r, kMarker);
    watch.drawsAtStart = w->GetPort().DrawCount();
    watch.area = static_cast<long>(r.Width()) * r.Height();
}
void Read(platform::Window* w, const Rect& r, Watch& watch) {
    watch.drawsBeforeRead = w->GetPort().DrawCount();
    watch.staleBeforeRead = platform::WindowStale(w);
    long marked = 0;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h)
            if (w->GetPort().PixelAt(h, v) == kMarker) ++marked;
    watch.markedAfterRead = marked;
    watch.drawsAfterRead = w->GetPort().DrawCount();
    watch.staleAfterRead = platform::WindowStale(w);
}

// The first row in view.
Rect DevicesRows() {
    GRID_VIEW* view = GetDevicesView();
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
        if (DeviceRowHeight(static_cast<const BRIX_DEVICE*>(n->element())) <= 0) continue;
        GRID_ITEM item;
        item.node = n;
        item.element = n->element();
        Rect r;
        if (ULMGetSimpleItemRect(view, &item, &r)) return platform::SectRects(r, view->rowsRect);
    }
    return Rect{};
}
Rect CueTime() {
    Rect r;
    WDGetDialogItemRect(GetCueListsWindowDef()->dialog, kCueItemTime, &r);
    return r;
}

void Probe(short) {
    platform::Window* devices = GetDevicesWindowDef()->dialog;
    platform::Window* cue = GetCueListsWindowDef()->dialog;
    if (gStage == 0) {
        // Start-up's own drawing (the first update of every window) is over after a few passes.
        if (gStartPass == 0) gStartPass = IdlePassCount();
        if (IdlePassCount() < gStartPass + 20) return;
        gDevices.up = devices != nullptr && devices->Visible() && GetDevicesView()->window == devices &&
                      !DevicesRows().Empty();
        gCue.up = CueListsWindowVisible();
        if (gDevices.up) Mark(devices, DevicesRows(), gDevices);
        if (gCue.up) Mark(cue, CueTime(), gCue);
        gStartTicks = platform::Ticks();
        gStage = 1;
        return;
    }
    if (gStage != 1) return;
    // Ten and more of the devices window's update periods, whatever the machine's speed.
    if (platform::Ticks() - gStartTicks < 60 || IdlePassCount() < gStartPass + 60) return;
    if (gDevices.up) Read(devices, DevicesRows(), gDevices);
    if (gCue.up) Read(cue, CueTime(), gCue);
    gStage = 2;
    platform::QuitEventLoop();
}

TEST(UnseenWindows, PeriodicUpdatesWaitUntilThePixelsAreRead) {
    orvtest::DemoSettingsInProcess program;
    ASSERT_TRUE(program.wired());
    gDevices = Watch{};
    gCue = Watch{};
    gStage = 0;
    gStartPass = 0;
    orvtest::SetIdlePassProbe(&Probe);
    STARTUP_OPTIONS options;
    options.registerAtExit = false;
    options.runForSeconds = 300;  // a limit only: the probe ends the run
    EXPECT_EQ(RunOrvane(options), 0);
    orvtest::SetIdlePassProbe(nullptr);

    EXPECT_EQ(gStage, 2) << "the passes did not get through";
    ASSERT_TRUE(gDevices.up);
    ASSERT_TRUE(gCue.up);
    for (const auto& [name, w] : {std::pair<const char*, const Watch*>{"devices window", &gDevices}, {"cue window", &gCue}}) {
        SCOPED_TRACE(name);
        // Nothing drew while nobody looked; what the passes held back waited...
        EXPECT_EQ(w->drawsBeforeRead, w->drawsAtStart);
        EXPECT_TRUE(w->staleBeforeRead);
        // ...and the read drew it first: the marked area shows the program's content again.
        EXPECT_GT(w->drawsAfterRead, w->drawsBeforeRead);
        EXPECT_FALSE(w->staleAfterRead);
        EXPECT_LT(w->markedAfterRead, w->area / 2) << w->markedAfterRead << " of " << w->area;
    }
}

}  // namespace
