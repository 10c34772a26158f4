// The DMX input slot panel: what its panes show for a slot, and its on/off switch.
#include "control/dmx_input_panel.h"

#include <gtest/gtest.h>

#include "control/dmx_input_device.h"
#include "core/seam.h"
#include "shell/register.h"
#include "support/toolkit_fixture.h"

using namespace orv;

namespace {

class DMXInputPanel : public orvtest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        RegisterShell();
        CreatePaneMethods();
        SetNumDMXInputsForTest(2);
    }
    void TearDown() override {
        if (GetDMXInputWindowDef()->dialog) WDDisposeWindow(GetDMXInputWindowDef());
        SetNumDMXInputsForTest(0);
        ResetAllSeams();
        ToolkitTest::TearDown();
    }
};

}  // namespace

TEST_F(DMXInputPanel, PanesShowTheSlotOnlyWhileItIsOn) {
    DMX_INPUT_SLOT& second = TheDMXInputs[1];
    second.on = 1;
    second.startChannel = 9;
    second.source = kDMXSourceArtNet + 3;
    struct Case {
        short slot;
        const char* index;
        bool on;
        const char* channel;
        const char* source;
    } cases[] = {
        {0, "DMX In 1", false, "", ""},        // off: only its index
        {1, "2", true, "010", "ArtNet 3"},      // start channel shown from 1
        {5, "6", false, "", ""},                // beyond the slots in use
    };
    for (const Case& c : cases) {
        const DMX_INPUT_PANEL_TEXTS t = DMXInputPanelTexts(c.slot);
        EXPECT_EQ(t.index, c.index) << c.slot;
        EXPECT_EQ(t.on, c.on) << c.slot;
        EXPECT_EQ(t.channel, c.channel) << c.slot;
        EXPECT_EQ(t.source, c.source) << c.slot;
    }
}

// A click on the switch of the slot being handled turns that slot on; the idle update then
// redraws it once. A click on the lamp does nothing.
TEST_F(DMXInputPanel, TheSwitchTurnsItsSlotOnAndTheIdleUpdateFollows) {
    ASSERT_EQ(WDOpenWindow(GetDMXInputWindowDef()), 1);
    DialogPtr d = GetDMXInputWindowDef()->dialog;
    ASSERT_NE(d, nullptr);
    Pump();
    SetDMXInputCurrentEdit(3, 1);
    ASSERT_TRUE(ClickItem(d, 5));
    EXPECT_EQ(TheDMXInputs[1].on.load(), 1);
    EXPECT_EQ(TheDMXInputs[0].on.load(), 0);
    EXPECT_EQ(UpdateDisplayedDMXInput(GetDMXInputWindowDef(), nullptr, nullptr, 1, 5), 1);
    EXPECT_EQ(UpdateDisplayedDMXInput(GetDMXInputWindowDef(), nullptr, nullptr, 1, 5), 0);
    // The lamp beside the switch only shows the state: a click on it changes nothing.
    ASSERT_TRUE(ClickItem(d, 6));
    EXPECT_EQ(TheDMXInputs[1].on.load(), 1);
}

// A click on a value pane of a slot that is on acts there and marks the slot changed: the source
// pane pops its menu up under the pane, and the item released over becomes the slot's source.
TEST_F(DMXInputPanel, TheSourcePanePopsUpItsMenuAndTheChoiceIsKept) {
    ASSERT_EQ(WDOpenWindow(GetDMXInputWindowDef()), 1);
    DialogPtr d = GetDMXInputWindowDef()->dialog;
    ASSERT_NE(d, nullptr);
    Pump();
    TheDMXInputs[1].on = 1;
    TheDMXInputs[1].source = kDMXSourceArtNet + 3;
    UpdateDisplayedDMXInput(GetDMXInputWindowDef(), nullptr, nullptr, 1, 5);
    ASSERT_EQ(UpdateDisplayedDMXInput(GetDMXInputWindowDef(), nullptr, nullptr, 1, 5), 0);
    SetDMXInputCurrentEdit(3, 1);
    const platform::DialogItem* pane = d->Item(3);
    ASSERT_NE(pane, nullptr);
    const Point press = Middle(d, *pane);
    // The menu lies where the screen has room for it: let go beside it first (nothing chosen),
    // then choose in it where it was shown.
    orvtest::ScriptPressDragRelease(press, Point{press.v, static_cast<short>(press.h - 300)});
    Pump();
    ASSERT_EQ(TheDMXInputs[1].source.load(), kDMXSourceArtNet + 3) << "let go beside the menu: no choice";
    const platform::TbRect shown = platform::LastPopUpBounds();
    // Items of 18 pixels: "OIB ...", a line, "Peperoni Rodin2 DMX In", a line, "ArtNet 0".
    const Point release{static_cast<short>(shown.top + 18 * 4 + 9), static_cast<short>(shown.left + 10)};
    orvtest::ScriptPressDragRelease(press, release);
    Pump();
    EXPECT_EQ(TheDMXInputs[1].source.load(), kDMXSourceArtNet);
    EXPECT_EQ(TheDMXInputs[0].source.load(), 0);
    EXPECT_EQ(UpdateDisplayedDMXInput(GetDMXInputWindowDef(), nullptr, nullptr, 1, 5), 1) << "the click marks it changed";
}
