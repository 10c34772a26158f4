// The DMX output unit panel in its window: the index, the switch that turns the unit on, and the
// start address, personality and universe panes that show only while it is on.
#include "control/dmx_output_panel.h"

#include <gtest/gtest.h>

#include "control/dmx_output_device.h"
#include "core/seam.h"
#include "shell/register.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class DMXOutputPanel : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        CreatePaneMethods();
        SetNumDMXOutputsForTest(2);
    }
    void TearDown() override {
        if (GetDMXOutputWindowDef()->dialog) WDDisposeWindow(GetDMXOutputWindowDef());
        SetNumDMXOutputsForTest(0);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
    // Pixels of the pane's area other than its ground and the picture's colours: drawn text.
    static int Ink(DialogPtr d, short item) {
        const platform::DialogItem* it = d->Item(item);
        int n = 0;
        for (int v = it->rect.top; v < it->rect.bottom; ++v)
            for (int h = it->rect.left; h < it->rect.right; ++h) {
                const uint32_t p = d->GetPort().PixelAt(h, v);
                if (p != 0x125BFFu && p != 0x0B2A66u && p != 0x3C4A8Cu) ++n;
            }
        return n;
    }
};

// A click on the switch of the unit being handled turns it on: its start address, personality and
// universe are drawn from then on, and the idle update redraws the unit once.
TEST_F(DMXOutputPanel, TheSwitchTurnsItsUnitOnAndItsPanesAppear) {
    ASSERT_EQ(WDOpenWindow(GetDMXOutputWindowDef()), 1);
    DialogPtr d = GetDMXOutputWindowDef()->dialog;
    ASSERT_NE(d, nullptr);
    SetDMXOutputCurrentEdit(3, 1);
    WDDrawContents(d);
    Pump();
    EXPECT_GT(Ink(d, 4), 10) << "the index is drawn";
    EXPECT_EQ(Ink(d, 1), 0) << "off: no start address";
    EXPECT_EQ(Ink(d, 3), 0) << "off: no universe";

    ASSERT_TRUE(ClickItem(d, 5));
    EXPECT_EQ(TheDMXOutputs[1].on.load(), 1);
    EXPECT_EQ(TheDMXOutputs[0].on.load(), 0);
    EXPECT_EQ(UpdateDisplayedDMXOutputPanel(GetDMXOutputWindowDef(), nullptr, nullptr, 1, 5), 1);
    EXPECT_EQ(UpdateDisplayedDMXOutputPanel(GetDMXOutputWindowDef(), nullptr, nullptr, 1, 5), 0);
    // The lamp beside the switch only shows the state: a click on it changes nothing.
    ASSERT_TRUE(ClickItem(d, 6));
    EXPECT_EQ(TheDMXOutputs[1].on.load(), 1);
    SetDMXOutputCurrentEdit(3, 1);
    WDDrawContents(d);
    EXPECT_GT(Ink(d, 1), 10) << "on: the start address \"001\"";
    EXPECT_GT(Ink(d, 3), 10) << "on: \"ArtNet 0\"";
}

}  // namespace
