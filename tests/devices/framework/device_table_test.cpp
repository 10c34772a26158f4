#include "devices/framework/device_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"

#include "framework_fixture.h"

using namespace orv;

namespace {

std::vector<std::pair<short, short>> gMessages;  // (device marker, message)
int gOutputs = 0;
int gIdle = 0;

short Out(THE_SEQ_CUE*) { return ++gOutputs, 0; }
char* Name12(THE_SEQ_CUE*, char*) { return const_cast<char*>("Twelve"); }
char* Name13(THE_SEQ_CUE*, char*) { return const_cast<char*>("Thirteen"); }
short Idle() { return ++gIdle, 0; }
short Messages12(short m, const DEVICE_MESSAGE_ARGS*) { return gMessages.push_back({12, m}), 0; }
short Messages13(short m, const DEVICE_MESSAGE_ARGS*) { return gMessages.push_back({13, m}), 0; }

class DeviceTable : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gMessages.clear();
        gOutputs = gIdle = 0;
        InitDeviceList();
    }
};

TEST_F(DeviceTable, EmptySlotsAnswerThroughTheDefaults) {
    struct Case {
        short device;
        const char* name;
    };
    const Case cases[] = {{1, "Artisan unavailable"}, {2, "MSC unavailable"},   {3, "Intellebeam unavailable"},
                          {5, "Celco Unavailable"},   {6, "ARRI Unavailable"}, {4, "Device Unavailable"},
                          {88, "Device Unavailable"}, {89, "Not Known"},        {-1, "Not Known"}};
    for (const auto& c : cases) {
        THE_SEQ_CUE cue{};
        cue.DeviceType = c.device;
        // Callers read the buffer they passed (hot keys, web pages, the capture window), so the
        // answer is in it too, whoever made the text.
        char buffer[256] = "unchanged";
        EXPECT_STREQ(GetDeviceString(&cue, buffer), c.name) << c.device;
        EXPECT_STREQ(buffer, c.name) << c.device;
        const bool known = c.device >= 0 && c.device <= 88;
        EXPECT_STREQ(GetCommandString(&cue, buffer), known ? "Device not present" : "Not Known");
        EXPECT_STREQ(buffer, known ? "Device not present" : "Not Known");
        std::strcpy(buffer, "unchanged");
        EXPECT_STREQ(GetSubTypeString(&cue, buffer), known ? "unchanged" : "Not Known");
        EXPECT_STREQ(buffer, known ? "unchanged" : "Not Known");
        EXPECT_EQ(GetEditType(1, &cue, nullptr), 0);
        EXPECT_EQ(CueDataSpecialMessages(1, &cue, nullptr), nullptr);
        EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
        EXPECT_EQ(IsDeviceRegistered(c.device), 0);
    }
}

TEST_F(DeviceTable, RegistrationKeepsEarlierOperationsAndDispatchSkipsAndCountsRefusedCues) {
    CONTROL_DEVICE first{};
    first.ControlOut = &Out;
    first.DeviceString = &Name12;
    first.commandCount = 3;
    RegisterDevice(12, &first, 1);
    EXPECT_EQ(IsDeviceRegistered(12), 1);
    DeviceNullProcess();
    EXPECT_EQ(gIdle, 0);

    CONTROL_DEVICE second{};
    second.NullProcess = &Idle;  // adds idle work; ControlOut and the name stay
    RegisterDevice(12, &second, 0);
    DeviceNullProcess();
    EXPECT_EQ(gIdle, 1);
    EXPECT_EQ(GetDeviceSlot(12)->commandCount, 0);  // attributes come from the latest record
    EXPECT_EQ(GetDeviceSlot(12)->deviceNumber, 12);

    ResetDispatchCounts();
    THE_SEQ_CUE cue{};
    cue.DeviceType = 12;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 0);  // the device's own answer
    char name[256] = {};
    GetDeviceString(&cue, name);
    EXPECT_STREQ(name, "Twelve") << "a device's own text reaches the caller's buffer";
    cue.Flags = kCueDisabled;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    cue.Flags = 0;
    cue.DeviceType = 89;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    cue.DeviceType = -1;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    cue.DeviceType = 88;  // the last slot is dispatched (through its default)
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_EQ(gOutputs, 1);
    const auto counts = GetDispatchCounts();
    EXPECT_EQ(counts.disabled, 1u);
    EXPECT_EQ(counts.outOfRange, 2u);
    EXPECT_EQ(counts.dispatched, 2u);

    // Out-of-range registrations change nothing.
    RegisterDevice(89, &first, 0);
    RegisterDevice(-1, &first, 0);
    EXPECT_EQ(GetDeviceSlot(89), nullptr);
}

TEST_F(DeviceTable, MessagesReachRegisteredDevicesAndShutDownResetsTheSlots) {
    CONTROL_DEVICE a{};
    a.DeviceString = &Name12;
    a.DeviceMessages = &Messages12;
    a.ControlOut = &Out;
    RegisterDevice(12, &a, 0);
    CONTROL_DEVICE b{};
    b.DeviceString = &Name13;
    b.DeviceMessages = &Messages13;
    RegisterDevice(13, &b, 0);

    GetDevicesPreferences();
    EXPECT_EQ(gMessages, (std::vector<std::pair<short, short>>{{12, 1}, {13, 1}}));

    // Save all: message 5 to every device, the settings file is left to the caller.
    gMessages.clear();
    LoadPreferencesFile(20);
    SaveIntegerPreferences(20, "test/key", 1);
    const auto file20 = dir_.path() / "RerIzizi__Settings.xml";
    SaveDevicePreferencesNow(kAllDevices);
    EXPECT_EQ(gMessages, (std::vector<std::pair<short, short>>{{12, 5}, {13, 5}}));
    EXPECT_FALSE(std::filesystem::exists(file20));
    gMessages.clear();
    SaveDevicePreferencesNow(13);
    EXPECT_EQ(gMessages, (std::vector<std::pair<short, short>>{{13, 5}}));
    EXPECT_TRUE(std::filesystem::exists(file20));

    gMessages.clear();
    ShutDownDevices();
    EXPECT_EQ(gMessages, (std::vector<std::pair<short, short>>{{12, 2}, {13, 2}}));
    for (short d = 0; d <= 88; ++d) EXPECT_EQ(IsDeviceRegistered(d), 0);
    THE_SEQ_CUE cue{};
    cue.DeviceType = 12;
    char buffer[256];
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_STREQ(GetDeviceString(&cue, buffer), "Device Unavailable");
    EXPECT_EQ(gOutputs, 0);
}

// Making the table again empties it: a device registered before is neither registered nor
// sent messages afterwards, and its cues answer through the defaults.
TEST_F(DeviceTable, InitialisingTheTableAgainLeavesNoSlotRegistered) {
    CONTROL_DEVICE a{};
    a.ControlOut = &Out;
    a.NullProcess = &Idle;
    a.DeviceMessages = &Messages12;
    RegisterDevice(12, &a, 0);
    ASSERT_EQ(IsDeviceRegistered(12), 1);

    InitDeviceList();
    for (short d = 0; d <= 88; ++d) EXPECT_EQ(IsDeviceRegistered(d), 0) << d;
    GetDevicesPreferences();
    SaveDevicePreferencesNow(kAllDevices);
    EXPECT_EQ(SendDeviceMessage(12, kDeviceMsgRowHeight, nullptr), 0);
    EXPECT_TRUE(gMessages.empty());
    DeviceNullProcess();
    EXPECT_EQ(gIdle, 0);
    THE_SEQ_CUE cue{};
    cue.DeviceType = 12;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_EQ(gOutputs, 0);

    // The slot can be registered again.
    RegisterDevice(12, &a, 0);
    EXPECT_EQ(IsDeviceRegistered(12), 1);
    EXPECT_EQ(ProcessSequencerOutput(&cue), 0);
}

TEST_F(DeviceTable, WithoutATableNothingIsCalled) {
    ResetDeviceListForTests();
    CONTROL_DEVICE a{};
    a.ControlOut = &Out;
    RegisterDevice(12, &a, 0);
    AddDeviceControlPanel(12, 0);
    THE_SEQ_CUE cue{};
    cue.DeviceType = 12;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_EQ(DeviceNullProcess(), 0);
    EXPECT_EQ(gOutputs, 0);
}

// A cue still inside its device on another thread when the program quits: the device is told
// to shut down only after that call has returned, however long it takes, and the wait is logged
// once it runs past the time a call should take.
std::atomic<int> gInside{0};
std::atomic<bool> gRelease{false};
std::vector<std::string> gOrder;
std::mutex gOrderMutex;
void Note(const char* what) {
    std::lock_guard<std::mutex> lock(gOrderMutex);
    gOrder.emplace_back(what);
}
short SlowOut(THE_SEQ_CUE*) {
    gInside.store(1);
    while (!gRelease.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Note("out returned");
    return 1;
}
short SlowMessages(short m, const DEVICE_MESSAGE_ARGS*) {
    if (m == kDeviceMsgShutDown) Note("shut down");
    return 0;
}

TEST_F(DeviceTable, ShutDownWaitsForACallStillInsideTheDevice) {
    gOrder.clear();
    gInside.store(0);
    gRelease.store(false);
    CONTROL_DEVICE a{};
    a.ControlOut = &SlowOut;
    a.DeviceMessages = &SlowMessages;
    RegisterDevice(12, &a, 0);
    std::thread tick([] {
        THE_SEQ_CUE cue{};
        cue.DeviceType = 12;
        ProcessSequencerOutput(&cue);
    });
    while (!gInside.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        gRelease.store(true);
    });
    ShutDownDevices();
    tick.join();
    releaser.join();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"out returned", "shut down"}));
    std::string log;
    for (const auto& l : CopyLogLines(findLog(kLogStartup))) log += l + "\n";
    EXPECT_NE(log.find("waiting for a device call still running"), std::string::npos) << log;
    EXPECT_NE(log.find("the device call ended after "), std::string::npos) << log;
}

// The control panels can be rebuilt from inside a device call on the main thread (a panel's
// own button); that call cannot end before the rebuild does, so the wait leaves it out.
short ReentrantOut(THE_SEQ_CUE*) {
    ShutDownDevices();
    Note("shut down from inside");
    return 1;
}

TEST_F(DeviceTable, ShutDownFromInsideADeviceCallDoesNotWaitForItself) {
    gOrder.clear();
    CONTROL_DEVICE a{};
    a.ControlOut = &ReentrantOut;
    a.DeviceMessages = &SlowMessages;
    RegisterDevice(12, &a, 0);
    THE_SEQ_CUE cue{};
    cue.DeviceType = 12;
    EXPECT_EQ(ProcessSequencerOutput(&cue), 1);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"shut down", "shut down from inside"}));
}

}  // namespace
