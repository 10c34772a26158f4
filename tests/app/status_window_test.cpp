// The capture monitor's Status window in the running program (offscreen windows): made with the
// other windows, it lists what was captured and its check boxes switch capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/wiring.h"
#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/capture.h"
#include "devices/framework/device_table.h"
#include "platform/toolbox/toolbox.h"
#include "shell/startup.h"
#include "support/test_support.h"

namespace {

using namespace orv;

TEST(StatusWindow, OpensWithTheWindowsAndShowsTheCapturedRecords) {
    std::string display;
    if (const char* d = std::getenv("DISPLAY")) display = d;
    ::unsetenv("DISPLAY");
    orvtest::TempDir dir;
    ResetPreferencesStore();
    SetApplicationFolders(dir.str());
    ASSERT_TRUE(WireProgram());
    InitDeviceList();
    ResetCaptureForTests();
    const PanelKindRow* maker = PanelKinds().Find(kPanelCapture);
    ASSERT_NE(maker, nullptr);
    maker->make();
    platform::Window* w = platform::FrontToolboxWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Status");
    platform::DialogItem* list = w->Item(4);
    ASSERT_NE(list, nullptr);
    const auto grey = [&] {
        int n = 0;
        for (int h = list->rect.left; h < list->rect.right; ++h)
            if (w->GetPort().PixelAt(h, list->rect.top + 8) != 0xD7D7D7u) ++n;
        return n;
    };
    RefreshCaptureWindow(true);
    EXPECT_EQ(grey(), 0) << "nothing captured yet";

    CaptureButtonPress(1);
    CaptureForDebug("AE do script ", 11);
    CaptureNullProcess();
    RefreshCaptureWindow(true);
    EXPECT_GT(grey(), 10) << "the record's row is drawn";
    EXPECT_EQ(w->Item(1)->control->value, 1) << "the Input box shows input capture on";

    ResetCaptureForTests();
    ResetDeviceListForTests();
    UnwireProgram();
    ResetPreferencesStore();
    SetApplicationFolders("");
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
