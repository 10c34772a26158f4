// Rebuilding the control panels while the real-time tick and an input thread run: the device's
// state is made by its init function and freed by its shut-down message, so a reader that
// reached a device after it shut down would touch freed memory (AddressSanitizer) or race with
// the rebuild (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "devices/framework/input.h"
#include "framework_fixture.h"
#include "sequencer/sequence_engine.h"

using namespace orv;

namespace {

struct DeviceState {
    std::atomic<long> outputs{0};
    std::atomic<long> ticks{0};
    std::atomic<long> bytes{0};
    SERIALDEVICE binding{};
};
std::unique_ptr<DeviceState> gState;  // main thread makes and frees it
std::atomic<long> gTotalOutputs{0}, gTotalTicks{0}, gTotalBytes{0};

char* Name(THE_SEQ_CUE*, char*) { return const_cast<char*>("Stress"); }
short Out(THE_SEQ_CUE*) {
    gState->outputs.fetch_add(1);
    return 1;
}
short Tick() {
    gState->ticks.fetch_add(1);
    return 0;
}
short Parse(PARSEMIDIIN* r) {
    if (ParseInputIsForThisDevice(r, &gState->binding)) gState->bytes.fetch_add(1);
    return 0;
}
short Messages(short m, const DEVICE_MESSAGE_ARGS*) {
    if (m == kDeviceMsgShutDown && gState) {
        gTotalOutputs += gState->outputs.load();
        gTotalTicks += gState->ticks.load();
        gTotalBytes += gState->bytes.load();
        gState.reset();
    }
    return 0;
}
void Init() {
    if (GetNumberControlPanelDevices(1024) <= 0) return;
    gState = std::make_unique<DeviceState>();
    gState->binding.InputOutputType = kPortSerial;
    gState->binding.UseSerialPort = 0;
    CONTROL_DEVICE r{};
    r.DeviceString = &Name;
    r.ControlOut = &Out;
    r.RealTimeProcess = &Tick;
    r.NewInputParse = &Parse;
    r.DeviceMessages = &Messages;
    for (short unit = 0; unit < 3; ++unit) {
        r.unit = unit;
        if (unit == 0) RegisterDevice(44, &r, 1);
        else AddDeviceControlPanel(44, unit);
    }
}

class RebuildConcurrency : public orvtest::FrameworkTest {
protected:
    void TearDown() override {
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
};

TEST_F(RebuildConcurrency, RebuildWhileTickAndInputRunIsSafe) {
    gTotalOutputs = gTotalTicks = gTotalBytes = 0;
    // The real sequencer's play-bar tick: every device's real-time work, and a playing cue list
    // whose cues for the device fall due on every tick.
    orvtest::StartTheSequencer();
    TRACK_DEF* list = CreateTrack(0, "Stress");
    ASSERT_NE(list, nullptr);
    for (long tick = 3; tick <= 3 * 600; tick += 3) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 44;
        cue.CueStart = TicksToTime(tick);
        SeqLock lock(SequencerMutex());
        ASSERT_EQ(AddNode(0, 1, list->Cues, &cue), 1);
    }
    StartSequence(list);
    RegisterControlPanel(1024, 50, "Custom Serial", &Init);
    LoadControlPanelEnablePrefs();
    InitDeviceList();
    OpenControlPanelWindows();
    InitRealTimeProcess();

    std::atomic<bool> stop{false};
    std::thread input([&] {
        PARSEMIDIIN r{};
        r.sourceKind = kSourceSerial;
        r.portIndex = 0;
        while (!stop.load()) {
            r.byte = 0x41;
            NewParseSerialIn(&r);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 60; ++i) {
        ReinitialiseControlPanelsWithAnswer(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stop = true;
    input.join();
    StopRealTimeProcess();
    ShutDownDevices();
    EXPECT_EQ(gState, nullptr);
    // Work reached the devices in between the rebuilds.
    EXPECT_GT(gTotalBytes.load(), 0);
    EXPECT_GT(gTotalTicks.load() + gTotalOutputs.load(), 0);
}

}  // namespace
