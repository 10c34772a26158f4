// The pixel-line panel in the offscreen window toolkit: it opens with the device, and its
// "Edit Units" button opens the unit editor on the live units.
#include <gtest/gtest.h>

#include "pixelmap/pixel_line_device.h"
#include "pixelmap/unit_window.h"
#include "pixelmap_world.h"
#include "support/toolkit_fixture.h"

namespace orv {
namespace {

int gDialogRuns = 0;
// The user confirms the "Edit Pixel Units" window as soon as it is open.
void ConfirmDialog(WINDOWDEF*, GRID_VIEW*) {
    ++gDialogRuns;
    platform::ScriptKey(platform::ScriptNowMs() + 50, 13);
}

class PixelLinePanel : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        orvtest::ToolkitTest::SetUp();
        orvtest::StartPixelMapWorld(dir.path() / "app");
    }
    void TearDown() override {
        SetEditPixelUnitsOpenedHook(nullptr);
        orvtest::ClearPixelMapWorld();
        orvtest::ToolkitTest::TearDown();
    }
};

TEST_F(PixelLinePanel, OpensWithTheDeviceAndItsButtonOpensTheUnitEditor) {
    WINDOWDEF* wd = GetPixelWindowDef();
    ASSERT_NE(wd->dialog, nullptr) << "the panel opened with the device";
    SetEditPixelUnitsOpenedHook(&ConfirmDialog);
    gDialogRuns = 0;
    TheDarerIzuza.units[0].unitID = 99;
    platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, 260, 20));
    Pump();
    EXPECT_EQ(gDialogRuns, 1);
    EXPECT_EQ(TheDarerIzuza.units[0].unitID, 1) << "the editor numbered the units";
    platform::ScriptClick(platform::ScriptNowMs() + 20, G(wd->dialog, 50, 20));  // the picture: nothing
    Pump();
    EXPECT_EQ(gDialogRuns, 1);
}

}  // namespace
}  // namespace orv
