// DMX output: the units' start-up through the program's panel kind, their settings and start-up
// report, and the unit panel's actions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/artnet.h"
#include "control/artnet_node.h"
#include "control/dmx_output_device.h"
#include "control/dmx_output_panel.h"
#include "control/dmx_registry.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "engine/controllers.h"
#include "shell/startup.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"

#include "control_world.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Runs the DMX output units from start-up to panel action without opening a window. A test calls
// Start first, which brings the units into use, then usually Patch, which writes straight into the
// shared table TheDMXOutputs. It then sends device messages or panel choices and reads the outcome
// from that table, the preferences store, the pane texts or captured stdout. The unit table, the
// panel registry and the preferences outlive a test, so SetUp resets the control world and
// TearDown clears it again.
class DMXOutputTest : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetControlWorld(app, 0); }
    void TearDown() override {
        SetNumDMXOutputsForTest(0);
        ResetControlPanelRegistry();
        orvtest::ClearControlWorld();
    }
    // The program's way in: the control library's panel kind declares 1051, `count` units are
    // enabled and its init function runs as the panels open.
    void Start(short count) {
        // A failed ASSERT here leaves only Start, not the test that called it, which would carry
        // on with no units started.
        const PanelKindRow* kind = PanelKinds().Find(kPanelDMXOutput);
        ASSERT_NE(kind, nullptr) << "the control library registers the DMX output panel kind";
        kind->make();
        // The count has to be in place before InitDMXOutputDevice, which takes the number of units
        // from it.
        SetNumberControlPanelDevices(kDMXOutputPanelCode, count);
        InitDMXOutputDevice();
    }
    // Unit i on, Art-Net universe `universe`, start `start`, personality key/layer unit.
    static void Patch(int i, int16_t universe, uint16_t start, uint32_t key, int16_t unit) {
        DMX_OUTPUT_UNIT& u = TheDMXOutputs[static_cast<size_t>(i)];
        // The stored type is the universe plus a base of 10, so universe 3 is kept as 13 and
        // universe 49 as 59.
        u.outputType = static_cast<int16_t>(universe + kDMXOutputArtNetBase);
        u.startAddress = start;
        u.key = key;
        u.deviceType = 60;
        u.unit = unit;
        u.on = 1;
    }
    static int32_t Stored(const char* key, int i) {
        // No test expects -1, so a lookup that leaves v untouched fails the comparison instead of
        // passing as a stored 0.
        int32_t v = -1;
        GetIntegerWithKeyIndexPreferences(kPrefsSettings, key, i, 4, &v);
        return v;
    }
    float Param(int layer, int p) { return GetGLMovie(layer)->parameters[static_cast<size_t>(p)].value.load(); }

    // dir must stay declared before app: members are initialised in declaration order, and app is
    // built from dir's path.
    orvtest::TempDir dir;
    fs::path app = dir.path() / "app";
};

TEST_F(DMXOutputTest, ShippedTableKeepsTheKindOffAndNoUnitMeansNoDevice) {
    Start(0);
    EXPECT_EQ(GetMaxControlPanelDevices(kDMXOutputPanelCode), kMaxDMXOutputs);
    EXPECT_EQ(GetNumDMXOutputs(), 0);
    EXPECT_FALSE(IsDeviceRegistered(kDMXOutputMasterDevice));
    EXPECT_FALSE(IsDeviceRegistered(kDMXOutputDevice));
    EXPECT_FALSE(GetArtNetEnabled()) << "no unit: the node is not started for this device";

    // The enable table marks the kind not available: a stored count does not bring it in.
    SaveIntegerPreferences(kPrefsSettings, "wid/enable/DMXOutput", 4);
    LoadControlPanelEnablePrefs();
    EXPECT_EQ(GetNumberControlPanelDevices(kDMXOutputPanelCode), 0);
    // The main settings key "wid/available/DMXOutput" makes it available: the stored count holds.
    SaveIntegerPreferences(kPrefsSettings, "wid/available/DMXOutput", 1);
    // The stored count stays 4 throughout, so the change from 0 to 4 and back to 0 comes from the
    // availability key alone. Each change shows only once the enable preferences are loaded again.
    LoadControlPanelEnablePrefs();
    EXPECT_EQ(GetNumberControlPanelDevices(kDMXOutputPanelCode), 4);
    SaveIntegerPreferences(kPrefsSettings, "wid/available/DMXOutput", 0);
    LoadControlPanelEnablePrefs();
    EXPECT_EQ(GetNumberControlPanelDevices(kDMXOutputPanelCode), 0);
}

TEST_F(DMXOutputTest, EnabledUnitsRegisterBothDevicesAndStartTheNode) {
    Start(12);  // more than the kind's maximum
    EXPECT_EQ(GetNumDMXOutputs(), kMaxDMXOutputs);
    ASSERT_TRUE(IsDeviceRegistered(kDMXOutputMasterDevice));
    ASSERT_TRUE(IsDeviceRegistered(kDMXOutputDevice));
    // Both carry their panels, which the devices window shows as its rows.
    EXPECT_EQ(GetDeviceSlot(kDMXOutputMasterDevice)->window, GetDMXOutputMasterWindowDef());
    EXPECT_EQ(GetDeviceSlot(kDMXOutputDevice)->window, GetDMXOutputWindowDef());
    EXPECT_TRUE(GetArtNetEnabled());

    char text[256] = {};
    THE_SEQ_CUE cue{};
    cue.DeviceType = kDMXOutputMasterDevice;
    EXPECT_STREQ(GetDeviceString(&cue, text), "DMX Output   ");
    cue.DeviceType = kDMXOutputDevice;
    cue.DeviceID = 2;
    // DeviceID counts from zero while the text counts from one, so ID 2 reads as 3.
    EXPECT_STREQ(GetDeviceString(&cue, text), "DMX Output 3");
    // The buffer is filled beforehand to show that asking for a command string leaves the caller's
    // text as it was.
    std::strcpy(text, "kept");
    EXPECT_STREQ(GetCommandString(&cue, text), "kept");

    // Panel heights: the header 12; unit strips overlap the next one, the last is whole.
    DEVICE_MESSAGE_ARGS args;
    EXPECT_EQ(DMXOutputMasterDeviceMessages(4, &args), 12);
    EXPECT_EQ(DMXOutputMasterDeviceMessages(1, &args), 0);
    args.unit = 0;
    EXPECT_EQ(DMXOutputMessages(4, &args), 12);
    // Unit 9 is the last of the ten, so its strip has the full height of 33 where unit 0 gets 12.
    args.unit = 9;
    EXPECT_EQ(DMXOutputMessages(4, &args), 33);
    EXPECT_EQ(DMXOutputMessages(3, &args), 0);
}

TEST_F(DMXOutputTest, SettingsSaveLoadReportAndClearBadPersonalities) {
    Start(4);
    Patch(0, 3, 0, 50, 5);     // Art-Net 3, start 1 as entered in the panel
    Patch(1, 49, 511, 61, 2);  // the last universe and address
    // This has to follow Patch, which always switches its unit on.
    TheDMXOutputs[1].on = 0;
    Patch(2, 0, 9, 50, 31);    // layer 32: gone after the owner shrinks
    TheDMXOutputs[2].flags = 7;
    // Message 5 writes the units' settings to the preferences store, and message 1 further down
    // reads them back and prints the report.
    DMXOutputMessages(5, nullptr);
    EXPECT_EQ(Stored("DMXOut/inputType", 1), 59);
    EXPECT_EQ(Stored("DMXOut/StartAddress", 1), 511);
    ASSERT_EQ(SavePreferencesFile(kPrefsSettings, false), 0);

    SetNumDMXOutputsForTest(4);
    // Emptying the store and reading the file again makes the load depend on what reached the
    // disk, not on values still in memory.
    ResetPreferencesStore();
    LoadPreferencesFile(kPrefsSettings);
    // Eight layers leave units 0 to 7 valid: the stored units 5 and 2 still name a layer, 31 no
    // longer does.
    SetNumOrvInstances(8);
    testing::internal::CaptureStdout();
    DMXOutputMessages(1, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(TheDMXOutputs[0].outputType.load(), 13);
    EXPECT_EQ(TheDMXOutputs[0].unit.load(), 5);
    EXPECT_TRUE(TheDMXOutputs[0].on.load());
    EXPECT_EQ(TheDMXOutputs[1].outputType.load(), 59);
    EXPECT_EQ(TheDMXOutputs[1].startAddress.load(), 511);
    EXPECT_EQ(TheDMXOutputs[1].key.load(), 61u) << "a unit that is off keeps a valid personality";
    EXPECT_FALSE(TheDMXOutputs[1].on.load());
    EXPECT_EQ(TheDMXOutputs[2].key.load(), 0u);
    EXPECT_EQ(TheDMXOutputs[2].deviceType.load(), 0);
    EXPECT_EQ(TheDMXOutputs[2].unit.load(), 0);
    EXPECT_EQ(TheDMXOutputs[2].flags.load(), 0u);
    EXPECT_FALSE(TheDMXOutputs[2].on.load());
    EXPECT_EQ(TheDMXOutputs[2].startAddress.load(), 9) << "only the personality is cleared";
    // The report prints the start address as stored, so address 1 appears as 0, while the layer is
    // counted from one, so unit 5 appears as Layer 6. Units that are off get no details.
    EXPECT_EQ(out,
              "DMX Output 1 ON: - type ArtNet 3 start 0 - device Orvane v4--Layer  6 -40ch\n"
              "DMX Output 2 OFF\n"
              "DMX Output 3 OFF\n"
              "DMX Output 4 OFF\n");
}

// Values stored by hand or by another version: each is kept inside what the panel offers.
TEST_F(DMXOutputTest, OutOfRangeStoredValuesAreClamped) {
    Start(1);
    struct Case {
        int32_t type, start;
        int16_t wantType;
        uint16_t wantStart;
    };
    // The two fields are corrected differently. A type outside 10 to 59 falls back to 10, even
    // when 59 is nearer, as with 60. A start address above 511 is held at 511, so 512, 600 and
    // 65535 all end there.
    const Case cases[] = {
        {10, 0, 10, 0},     {59, 511, 59, 511}, {60, 512, 10, 511},
        {9, 600, 10, 511},  {4, 0, 10, 0},      {-1, 65535, 10, 511},
    };
    for (const Case& c : cases) {
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/inputType", 0, c.type);
        SaveIntegerWithKeyIndexPreferences(kPrefsSettings, "DMXOut/StartAddress", 0, c.start);
        // Loading prints the start-up report; it is captured and dropped to keep it out of the
        // test's output.
        testing::internal::CaptureStdout();
        DMXOutputMessages(1, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(TheDMXOutputs[0].outputType.load(), c.wantType) << c.type;
        EXPECT_EQ(TheDMXOutputs[0].startAddress.load(), c.wantStart) << c.start;
    }
}

TEST_F(DMXOutputTest, StartAddressAndUniverseChoicesAsTheDialogsReturnThem) {
    Start(2);
    Patch(0, 0, 0, 50, 0);
    struct Address {
        int32_t entered;
        uint16_t stored;
    };
    // Addresses are entered as 1 to 512 and stored one lower, with entries outside that range held
    // to its ends: 513 becomes 511 and -40 becomes 0. The last entry, 100, stays stored as 99 for
    // the pane text checked after the loop.
    for (const Address a : {Address{1, 0}, Address{512, 511}, Address{0, 0}, Address{513, 511}, Address{-40, 0}, Address{100, 99}}) {
        EXPECT_EQ(DMXOutputStartAddressChosen(0, a.entered), 1);
        EXPECT_EQ(TheDMXOutputs[0].startAddress.load(), a.stored) << a.entered;
        EXPECT_EQ(Stored("DMXOut/StartAddress", 0), a.stored) << "saved at once";
    }
    EXPECT_EQ(DMXOutputPaneText(0, 1), "100");
    DMXOutputStartAddressChosen(0, 7);
    EXPECT_EQ(DMXOutputPaneText(0, 1), "007");

    const std::vector<DMXOutputMenuItem> menu = MakeDMXOutputUniverseMenu(0);
    ASSERT_EQ(menu.size(), 50u);
    EXPECT_EQ(menu.front().text, "ArtNet 0");
    EXPECT_EQ(menu.front().value, 10);
    EXPECT_TRUE(menu.front().checked);
    EXPECT_EQ(menu.back().text, "ArtNet 49");
    EXPECT_EQ(menu.back().value, 59);
    EXPECT_EQ(DMXOutputUniverseChosen(0, menu[7].value), 1);
    EXPECT_EQ(TheDMXOutputs[0].outputType.load(), 17);
    EXPECT_EQ(Stored("DMXOut/inputType", 0), 17);
    EXPECT_EQ(DMXOutputPaneText(0, 3), "ArtNet 7");
    // The menu is built again because the check marks in the earlier copy date from before the
    // choice.
    EXPECT_TRUE(MakeDMXOutputUniverseMenu(0)[7].checked);
    EXPECT_FALSE(MakeDMXOutputUniverseMenu(0)[0].checked);
    // A bad universe is refused and the old one kept, unlike a stored value, which falls back to
    // 10. 266 is 256 + 10, so it would pass for 10 if cut to eight bits.
    for (int32_t bad : {9, 60, 0, -1, 266}) {
        EXPECT_EQ(DMXOutputUniverseChosen(0, bad), 0) << bad;
        EXPECT_EQ(TheDMXOutputs[0].outputType.load(), 17) << bad;
    }

    // A unit that is off, or one beyond those in use, takes no choice and draws no value.
    for (int16_t unit : {int16_t{1}, int16_t{2}, int16_t{-1}}) {
        // Unit 1 is in use but off, 2 is the first index past the two units, and -1 lies below the
        // table.
        EXPECT_EQ(DMXOutputStartAddressChosen(unit, 5), 0) << unit;
        EXPECT_EQ(DMXOutputUniverseChosen(unit, 12), 0) << unit;
        EXPECT_TRUE(MakeDMXOutputUniverseMenu(unit).empty()) << unit;
        EXPECT_EQ(DMXOutputPaneText(unit, 1), "") << unit;
        EXPECT_EQ(DMXOutputPaneText(unit, 3), "") << unit;
    }
    EXPECT_EQ(TheDMXOutputs[1].startAddress.load(), 0);
    EXPECT_EQ(TheDMXOutputs[1].outputType.load(), 10);
}

TEST_F(DMXOutputTest, PaneTextsAndIdleRedrawFollowTheSwitch) {
    Start(3);
    Patch(1, 4, 0, 50, 2);
    // The index pane depends on the switch: a unit that is off shows the long label, one that is
    // on shows just its number.
    EXPECT_EQ(DMXOutputPaneText(0, 4), "DMX Out 1");
    EXPECT_EQ(DMXOutputPaneText(1, 4), "2");
    EXPECT_EQ(DMXOutputPaneText(1, 2), "Orvane v4--Layer  3 -40ch");
    EXPECT_EQ(DMXOutputPaneText(1, 3), "ArtNet 4");
    EXPECT_EQ(DMXOutputPaneText(3, 4), "") << "beyond the units in use";

    // A true result uses up the change, so the second call returns false until the switch moves
    // again. Unit 0 was never switched on and has nothing to redraw.
    EXPECT_TRUE(UpdateDisplayedDMXOutput(1));
    EXPECT_FALSE(UpdateDisplayedDMXOutput(1)) << "drawn once per change";
    EXPECT_FALSE(UpdateDisplayedDMXOutput(0));
    TheDMXOutputs[1].on = 0;
    EXPECT_TRUE(UpdateDisplayedDMXOutput(1));
    EXPECT_EQ(DMXOutputPaneText(1, 2), "");
    EXPECT_FALSE(UpdateDisplayedDMXOutput(7));
}

TEST_F(DMXOutputTest, SwitchingOffSavesAtOnceAndResetsTheLayerItNames) {
    Start(2);
    Patch(0, 0, 0, 50, 2);  // layer device, unit 2: layer 3
    SetOrvIIIParamFromController(2, 7, 200);
    // The controller value reaches the parameter when the layer is stepped, so each check of Param
    // follows a step.
    orvtest::StepLayer(2);
    ASSERT_LT(Param(2, 7), 1.0f);

    EXPECT_EQ(DMXOutputSwitchClicked(0), 1);
    EXPECT_FALSE(TheDMXOutputs[0].on.load());
    EXPECT_EQ(Stored("DMXOut/IsON", 0), 0);
    orvtest::StepLayer(2);
    EXPECT_FLOAT_EQ(Param(2, 7), 1.0f) << "layer 3 back at its default intensity";

    // The layer is dimmed again first; at its default intensity, a reset caused by switching on
    // would go unnoticed.
    SetOrvIIIParamFromController(2, 7, 200);
    orvtest::StepLayer(2);
    EXPECT_EQ(DMXOutputSwitchClicked(0), 1);
    EXPECT_TRUE(TheDMXOutputs[0].on.load());
    EXPECT_EQ(Stored("DMXOut/IsON", 0), 1);
    orvtest::StepLayer(2);
    EXPECT_LT(Param(2, 7), 1.0f) << "switching on resets nothing";

    // With two units in use, index 2 is the first one refused.
    EXPECT_EQ(DMXOutputSwitchClicked(2), 0);
    EXPECT_EQ(DMXOutputSwitchClicked(-1), 0);
}

}  // namespace
}  // namespace orv
