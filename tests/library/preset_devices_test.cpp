// The preset cue device and the DMX preset trigger, reached as the program reaches them: the
// device table and the DMX input registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/wiring.h"
#include "control/dmx_registry.h"
#include "devices/framework/device_table.h"
#include "engine/engine.h"
#include "engine/seams.h"
#include "library/preset_devices.h"
#include "library/presets.h"
#include "support/test_support.h"

namespace {

using namespace orv;

// Checks that a DMX value and a preset cue each put the right preset in the request queue, going
// through the program's wiring, input registry and device table. Neither runs a preset directly:
// the request waits until CheckForPresetCommandsMP takes it, after which the last activated preset
// and its source can be read. The queue, the trigger's remembered value and the device list
// outlive a test, so SetUp resets the first two and makes the list only if absent.
class PresetDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineSeams();
        SetMaxOrvLayers(2, 32);
        WireProgram(WiringOptions{false});
        ResetPresetStore();
        ResetPresetTrigger();
        if (!IsDeviceListPresent()) InitDeviceList();
    }
    // Drains the queue as the render task does and answers the presets run, in order.
    static std::vector<int16_t> Drain() {
        std::vector<int16_t> run;
        while (GetPresetQueueCount() > 0) {
            const int before = GetPresetQueueCount();
            CheckForPresetCommandsMP();
            int16_t preset = -1, source = -1;
            if (GetLastActivatedPreset(&preset, &source)) run.push_back(preset);
            // A pass that does not shorten the queue ends the loop, so a stuck request fails the
            // test instead of hanging it.
            if (GetPresetQueueCount() >= before) break;
        }
        return run;
    }
};

TEST_F(PresetDevices, TriggerValuesFirePresetsOncePerChange) {
    EngineControl().RegisterOrvaneIIIPresetTriggerDMXInput();
    EngineControl().RegisterOrvaneIIIPresetTriggerDMXInput();  // both start-up paths ask; one entry
    int entries = 0;
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 121) {
            ++entries;
            EXPECT_STREQ(e.defs->name, "Preset Trigger");
            EXPECT_STREQ(e.defs->path, "orvv4/preset");
        }
    EXPECT_EQ(entries, 1);
    uint8_t dmx[512] = {};
    std::vector<int16_t> run;
    // The preset is the value minus 5, and values below 5 run nothing. So 5 runs preset 0, the
    // repeated 5 nothing, 7 runs preset 2, 3 nothing, and the last 5 runs preset 0 again.
    for (uint8_t v : {0, 5, 5, 7, 3, 5}) {
        dmx[9] = v;
        DMXInputDeviceDoInputData(121, 60, 0, 9, dmx);
        for (int16_t p : Drain()) run.push_back(p);
    }
    EXPECT_EQ(run, (std::vector<int16_t>{0, 2, 0}));
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(source, 4);

    struct Case {
        uint8_t value;
        int16_t runs;  // -1 none
    };
    // Forgets the last value seen, so the cases below start afresh.
    ResetPresetTrigger();
    // 255 reaches preset 250, the highest that one DMX byte can ask for; sent again unchanged, it
    // must not run twice.
    for (const Case& c : {Case{4, -1}, Case{255, 250}, Case{255, -1}, Case{6, 1}}) {
        EXPECT_EQ(OrvaneIIIPresetTriggerValue(0, c.value), c.runs >= 0) << int(c.value);
        const auto ran = Drain();
        EXPECT_EQ(ran.empty() ? -1 : ran.back(), c.runs) << int(c.value);
    }
    // Units count from 0, so with 32 layers the last valid one is 31. The value 9 would otherwise
    // ask for preset 4.
    EXPECT_FALSE(OrvaneIIIPresetTriggerValue(32, 9)) << "units past the layers in use do nothing";
}

TEST_F(PresetDevices, PresetCueRunsThePresetWhateverItsTarget) {
    EngineMediaServer().RegisterOrvIIIPresetDevice();
    ASSERT_TRUE(IsDeviceRegistered(kPresetCueDeviceType));
    SetOrvaneIIIPresetName(4, "Blackout");
    THE_SEQ_CUE cue{};
    cue.DeviceType = kPresetCueDeviceType;
    cue.DeviceID = 3;  // another machine's id: still runs here
    cue.Command = 1;
    cue.Data1 = 4;
    char text[300] = {};
    // Data1 counts presets from 0 and the text from 1, so preset 4 is shown as 5.
    EXPECT_STREQ(GetCommandString(&cue, text), " 5 - Blackout");
    EXPECT_STREQ(GetDeviceString(&cue, text), "Orvane Preset ID 3");
    cue.DeviceID = 0;
    EXPECT_STREQ(GetDeviceString(&cue, text), "Orvane Preset Local");
    // Sending the cue only queues the preset; the next call runs it.
    ProcessSequencerOutput(&cue);
    ASSERT_EQ(GetPresetQueueCount(), 1);
    CheckForPresetCommandsMP();
    int16_t preset = -1, source = -1;
    ASSERT_TRUE(GetLastActivatedPreset(&preset, &source));
    EXPECT_EQ(preset, 4);
    EXPECT_EQ(source, 7);

    char item[300] = {};
    whichOrvIIIPresetDevicePullDownMenu(1, &cue, 0, item);
    EXPECT_STREQ(item, "This Computer");
    whichOrvIIIPresetDevicePullDownMenu(1, &cue, 20, item);
    EXPECT_STREQ(item, "Preset ID - 20");
    EXPECT_EQ(whichOrvIIIPresetPullDownMenu(0, &cue, 0, nullptr), 799);
    // Here the menu call stores a choice: item 10 becomes preset 9, as the items count from 1.
    whichOrvIIIPresetPullDownMenu(3, &cue, 10, nullptr);
    EXPECT_EQ(cue.Data1, 9);
    EXPECT_EQ(RemotePresetIDMode(5, 0), 1);
}

}  // namespace
