// The devices window of the running program (offscreen windows) on the demo settings: every
// instance row the start-up makes shows its panel, whatever library registered the kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lists.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/devices_window.h"
#include "shell/startup.h"
#include "shell/window/GridList.h"
#include "shell/window/GridListSimple.h"
#include "shell/window/WindowContents.h"
#include "demo_settings_in_process.h"
#include "support/test_support.h"

namespace {

using namespace orv;

struct RowReport {
    std::string name;
    short device = 0, unit = 0;
    long drawn = 0, area = 0;
};
std::vector<RowReport> gRows;
size_t gInstancesWithRows = 0;
bool gWindowUp = false;

// At the event loop's start (everything made and read): scrolls the window down its list, draws
// the rows in view each time and counts the drawn pixels of every row.
void WalkRows(const char* step) {
    if (std::string(step) != "EventLoop") return;
    WINDOWDEF* wd = GetDevicesWindowDef();
    GRID_VIEW* view = GetDevicesView();
    gWindowUp = wd->dialog != nullptr && view->window == wd->dialog;
    if (!gWindowUp) return;
    WDSizeWindow(wd, 800, 1200);
    const int32_t visible = view->rowsRect.bottom - view->rowsRect.top;
    int32_t total = 0;
    for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
        const short height = DeviceRowHeight(static_cast<const BRIX_DEVICE*>(n->element()));
        total += height;
        if (height > 0) ++gInstancesWithRows;
    }
    // Half a window at a time: every row (none is half a window tall) is wholly in view once.
    for (int32_t offset = 0;; offset += visible / 2) {
        view->scrollOffset = offset;
        platform::Port& port = wd->dialog->GetPort();
        port.EraseRect(view->rowsRect);
        UpdateDisplayedBrixCommands();
        for (LISTNODE* n = GetFirstNode(view->list); n != nullptr; n = GetNextNode(n)) {
            const auto* e = static_cast<const BRIX_DEVICE*>(n->element());
            if (DeviceRowHeight(e) <= 0) continue;  // no row
            GRID_ITEM item;
            item.node = n;
            item.element = n->element();
            Rect r;
            // Only rows wholly in view.
            if (!ULMGetSimpleItemRect(view, &item, &r) || r.top < view->rowsRect.top || r.bottom > view->rowsRect.bottom)
                continue;
            RowReport row{e->name != nullptr ? e->name : "", e->deviceIndex, e->unit, 0, 0};
            for (int v = r.top; v < r.bottom; ++v)
                for (int h = r.left; h < r.right; ++h, ++row.area)
                    if (port.PixelAt(h, v) != 0xFFFFFFu) ++row.drawn;
            bool seen = false;
            for (const RowReport& old : gRows) seen = seen || (old.device == row.device && old.unit == row.unit);
            if (!seen) gRows.push_back(row);
        }
        if (offset + visible >= total) break;
    }
    view->scrollOffset = 0;
}

TEST(DevicesWindowRows, EveryRowTheDemoSettingsMakeDrawsItsPanel) {
    orvtest::DemoSettingsInProcess program;
    ASSERT_TRUE(program.wired());
    gRows.clear();
    gInstancesWithRows = 0;
    gWindowUp = false;
    SetStartupStepObserver(&WalkRows);
    STARTUP_OPTIONS options;
    options.registerAtExit = false;
    options.runForSeconds = 0.001;
    EXPECT_EQ(RunOrvane(options), 0);
    SetStartupStepObserver(nullptr);

    ASSERT_TRUE(gWindowUp);
    EXPECT_GT(gRows.size(), 0u);
    // Every instance with a row was seen, and each row drew over a good part of its area.
    EXPECT_EQ(gRows.size(), gInstancesWithRows);
    for (const RowReport& row : gRows)
        EXPECT_GT(row.drawn, row.area / 10) << row.name << " (device " << row.device << ", unit " << row.unit
                                            << "): " << row.drawn << " of " << row.area << " pixels drawn";
}

}  // namespace
