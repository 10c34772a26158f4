// The USB DMX interface box driver over the scripted USB transport: the firmware download of a
// boot-form box, the display set-up of a runtime box, DMX reads and their frames, unplugging,
// and the box driving a layer through the DMX input device.
#include "devices/midi/register.h"
#include "devices/midi/smpte_reader.h"
#include "control/usb_dmx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "control/control_seams.h"
#include "control/dmx_input_device.h"
#include "control/dmx_registry.h"
#include "control/oib_panel.h"
#include "core/seam.h"
#include "control_world.h"
#include "devices/framework/control_panels.h"
#include "engine/layer.h"
#include "shell/startup.h"
#include "support/engine_test_support.h"
#include "support/test_support.h"

using namespace orv;
namespace usb = orv::platform::usb;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string HexLine(uint16_t address, const Bytes& data, int type = 0) {
    char b[32];
    std::string s = ":";
    int sum = static_cast<int>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(b, sizeof b, "%02X%04X%02X", static_cast<unsigned>(data.size()), address, type);
    s += b;
    for (uint8_t x : data) {
        std::snprintf(b, sizeof b, "%02X", x);
        s += b;
        sum += x;
    }
    std::snprintf(b, sizeof b, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return s + b + "\n";
}

std::string Hex(const uint8_t* data, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", data[i]);
        s += b;
    }
    return s;
}

// A picture whose first two packed bytes are known: row 0 columns 0-3 have red C0 80 40 00
// (packed E4), row 1 columns 4-7 have FF 00 00 FF (packed C3).
std::vector<uint8_t> FixturePicture() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kOIBScreenWidth * kOIBScreenHeight * 3), 0);
    auto red = [&](int row, int column, uint8_t v) { rgb[static_cast<size_t>((row * kOIBScreenWidth + column) * 3)] = v; };
    red(0, 0, 0xC0);
    red(0, 1, 0x80);
    red(0, 2, 0x40);
    red(1, 4, 0xFF);
    red(1, 7, 0xFF);
    // Green and blue do not count.
    rgb[static_cast<size_t>((2 * kOIBScreenWidth + 0) * 3 + 1)] = 0xFF;
    return rgb;
}

class UsbDmx : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::ResetControlWorld(app_, 2);
        fs::create_directories(app_ / "usb");
        std::ofstream(app_ / "usb" / "oib_firmware.hex")
            << HexLine(0x0000, {0x02, 0x00, 0x06}) << HexLine(0x0010, {0xAA, 0xBB}) << HexLine(0, {}, 1);
        const std::vector<uint8_t> rgb = FixturePicture();
        std::ofstream pic(app_ / "usb" / "oib_screen.ppm", std::ios::binary);
        pic << "P6\n160 40\n255\n";
        pic.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        pic.close();
        scripted_ = std::make_shared<usb::ScriptedUsb>();
        SetOIBTransport(scripted_);
    }
    void TearDown() override { orvtest::ClearControlWorld(); }

    uint32_t PlugRuntime() {
        usb::ScriptedDeviceSpec spec;
        spec.info = {kOIBVendor, kOIBRuntimeProduct, 0, 0};
        return scripted_->Plug(spec);
    }
    void Reply(uint32_t box, Bytes bytes, int error = 0) { scripted_->QueueRead(box, 4, {std::move(bytes), error}); }

    orvtest::TempDir dir_;
    fs::path app_ = dir_.path() / "app";
    std::shared_ptr<usb::ScriptedUsb> scripted_;
};

}  // namespace

TEST_F(UsbDmx, BootBoxGetsItsFirmwareBetweenResetAndRun) {
    usb::ScriptedDeviceSpec boot;
    boot.info = {kOIBVendor, 4, 0, 0};
    scripted_->Plug(boot);
    ASSERT_EQ(loadOIBBootDriver(), 0);
    EXPECT_EQ(loadOIBBootDriver(), 0);  // once only
    const std::vector<std::string> expected = {
        "configure 1",
        "control 40 A0 7F92 0000 1: 01",
        "control 40 A0 0000 0000 3: 02 00 06",
        "control 40 A0 0010 0000 2: AA BB",
        "control 40 A0 7F92 0000 1: 00",
    };
    EXPECT_EQ(scripted_->Log(), expected);
    EXPECT_FALSE(IsOIBVornInterfaceOpen());

    // Product 1 too; a boot box with release 1, and other vendors, are left alone.
    scripted_->ClearLog();
    boot.info = {kOIBVendor, 4, 1, 0};
    scripted_->Plug(boot);
    boot.info = {0x1234, 4, 0, 0};
    scripted_->Plug(boot);
    boot.info = {kOIBVendor, 1, 0, 0};
    scripted_->Plug(boot);
    RunDMXReadCycleForTests();
    EXPECT_EQ(scripted_->Log(), expected);

    // A failing write stops the download there.
    scripted_->ClearLog();
    boot.failing = {"control"};
    scripted_->Plug(boot);
    RunDMXReadCycleForTests();
    EXPECT_EQ(scripted_->Log(), std::vector<std::string>({"configure 1", "control 40 A0 7F92 0000 1: 01"}));
}

TEST_F(UsbDmx, MalformedOrMissingFirmwareIsNeverSent) {
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {
        {"bad checksum", ":0300000002000600\n:00000001FF\n"},
        {"no end record", HexLine(0, {1, 2, 3})},
        {"record of 17 bytes", HexLine(0, Bytes(17, 0)) + HexLine(0, {}, 1)},
        {"not hexadecimal", ":03000000020G06F5\n:00000001FF\n"},
        {"short line", ":0300\n"},
        {"length past the line", ":10000000AA\n:00000001FF\n"},
        {"missing file", ""},
    };
    for (const Row& r : rows) {
        std::vector<OIB_FIRMWARE_RECORD> records;
        std::string error;
        EXPECT_FALSE(ParseOIBFirmware(r.text, &records, &error)) << r.what;
        EXPECT_TRUE(records.empty()) << r.what;
    }
    std::ofstream(app_ / "usb" / "oib_firmware.hex") << rows[0].text;
    usb::ScriptedDeviceSpec boot;
    boot.info = {kOIBVendor, 4, 0, 0};
    scripted_->Plug(boot);
    ASSERT_EQ(loadOIBBootDriver(), 0);
    EXPECT_EQ(scripted_->Log(), std::vector<std::string>({"configure 1"}));
}

TEST_F(UsbDmx, RuntimeBoxGetsItsDisplayAndReadsFrames) {
    const std::array<uint8_t, kOIBScreenBytes> packed = PackOIBScreenImage(FixturePicture().data());
    EXPECT_EQ(packed[0], 0xE4);
    EXPECT_EQ(packed[41], 0xC3);  // row 1 of the second group of columns
    EXPECT_EQ(packed[2], 0x00);   // green does not count

    const uint32_t box = PlugRuntime();
    ASSERT_EQ(loadOIBBootDriver(), 0);
    ASSERT_TRUE(IsOIBVornInterfaceOpen());
    std::vector<std::string> log = scripted_->Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "configure 1");
    EXPECT_EQ(log[1], "bulkwrite 1 2: 24 00");
    EXPECT_EQ(log[2], "bulkwrite 5 1600: " + Hex(packed.data(), packed.size()));

    // A full read, then a short read: the bytes not received keep the last read's values.
    scripted_->ClearLog();
    Bytes full(512);
    for (int i = 0; i < 512; ++i) full[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    Reply(box, full);
    Reply(box, {9, 9});
    uint8_t frame[512] = {};
    ASSERT_EQ(GetUSBDMXDataSync(frame), 1);
    EXPECT_EQ(frame[300], 300 & 0xFF);
    ASSERT_EQ(GetUSBDMXDataSync(frame), 1);
    EXPECT_EQ(frame[0], 9);
    EXPECT_EQ(frame[1], 9);
    EXPECT_EQ(frame[2], 2);
    EXPECT_EQ(frame[511], 511 & 0xFF);
    EXPECT_EQ(scripted_->Log(), std::vector<std::string>({"bulkwrite 1 2: 05 00", "bulkread 4 512 -> 512",
                                                          "bulkwrite 1 2: 05 00", "bulkread 4 512 -> 2"}));
    // Empty, failed and timed-out reads give nothing.
    Reply(box, {});
    Reply(box, {}, usb::kUsbErrorIO);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetUSBDMXDataSync(frame), 0) << i;
    EXPECT_EQ(GetOIBError(), 0);
}

TEST_F(UsbDmx, FramesCountdownsAndUnplugging) {
    const uint32_t box = PlugRuntime();
    ASSERT_EQ(loadOIBBootDriver(), 0);
    Bytes data(512, 0);
    data[5] = 200;
    Reply(box, data);
    RunDMXReadCycleForTests();
    LatchUSBDMXFrames();
    EXPECT_TRUE(HaveOIBDMXInput());
    EXPECT_EQ(getDMXOIBpInputData()[5], 200);

    // A changed channel shows as changed for the next 20 updates.
    getDMXOIBpInputDataUpdate();
    EXPECT_TRUE(GetHasDMXChannelChanged(5));
    EXPECT_FALSE(GetHasDMXChannelChanged(6));
    for (int i = 0; i < 19; ++i) getDMXOIBpInputDataUpdate();
    EXPECT_TRUE(GetHasDMXChannelChanged(5));
    getDMXOIBpInputDataUpdate();
    EXPECT_FALSE(GetHasDMXChannelChanged(5));
    EXPECT_FALSE(GetHasDMXChannelChanged(512));
    EXPECT_FALSE(GetHasDMXChannelChanged(-1));

    // Unplugged: the flag clears at once, reads stop, the frame stays, the countdowns clear.
    getDMXOIBpInputDataUpdate();
    scripted_->Unplug(box);
    data[5] = 7;
    RunDMXReadCycleForTests();
    EXPECT_FALSE(IsOIBVornInterfaceOpen());
    LatchUSBDMXFrames();
    EXPECT_FALSE(HaveOIBDMXInput());
    EXPECT_EQ(getDMXOIBpInputData()[5], 200);
    getDMXOIBpInputDataUpdate();
    EXPECT_FALSE(GetHasDMXChannelChanged(5));
    uint8_t frame[512];
    EXPECT_EQ(GetUSBDMXDataSync(frame), 0);

    // The schedule is fixed-rate: each deadline is the last plus 22 ms, however late the cycle.
    const auto t0 = std::chrono::steady_clock::time_point{};
    EXPECT_EQ(NextDMXReadDeadline(t0), t0 + std::chrono::milliseconds(22));
    EXPECT_EQ(NextDMXReadDeadline(NextDMXReadDeadline(t0)), t0 + std::chrono::milliseconds(44));
}

TEST_F(UsbDmx, TheBoxMovesLayerOneThroughTheDMXInputDevice) {
    const uint32_t box = PlugRuntime();
    // The program's way in: the DMX input panel's init function installs the driver and starts
    // the read task.
    PanelKinds().Find(kPanelDMXInput)->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kDMXInputPanelCode, 2), 1);
    InitDMXInputDevice();
    ASSERT_TRUE(IsOIBVornInterfaceOpen());
    std::vector<DMXSourceMenuItem> menu;
    MakeDMXDeviceMenu(0, &menu, nullptr, kDMXSourceOIB);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0].text, "OIB OK");

    DMX_INPUT_SLOT& s = TheDMXInputs[0];
    s.source = kDMXSourceOIB;
    s.startChannel = 0;
    s.key = 50;
    s.deviceType = 60;
    s.unit = 0;
    s.on = 1;
    Bytes data(512, 0);
    data[18] = 0x80;  // Y position: centre
    data[22] = 51;    // intensity 20%
    for (int i = 0; i < 400; ++i) Reply(box, data);
    const uint64_t start = GetDMXReadCycles();
    for (int i = 0; i < 500 && GetDMXReadCycles() < start + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(GetDMXReadCycles(), start + 3);
    ReadDMXInputAtInteruptTime();
    for (int i = 0; i < 5; ++i) orvtest::StepLayer(0);
    EXPECT_FLOAT_EQ(GetGLMovie(0)->parameters[7].value.load(), 0.2f);

    ShutdownOIB();
    menu.clear();
    MakeDMXDeviceMenu(0, &menu, nullptr, kDMXSourceOIB);
    EXPECT_EQ(menu[0].text, "OIB - No OIB Found");
}

TEST_F(UsbDmx, WidgetProductsAreReadIntoTheWidgetFrame) {
    ASSERT_EQ(loadOIBBootDriver(), 0);
    for (uint16_t product : {3, 8, 1}) {
        usb::ScriptedDeviceSpec spec;
        spec.info = {kPeperoniVendor, product, 7, 0};  // the release is not tested
        const uint32_t widget = scripted_->Plug(spec);
        RunDMXReadCycleForTests();  // the arrival; nothing queued yet to read
        ASSERT_TRUE(havePepperoniInterface()) << product;
        scripted_->ClearLog();
        scripted_->QueueRead(widget, 2, {Bytes{10, 20, 30}, 0});
        uint8_t frame[512] = {};
        EXPECT_EQ(GetUSBDMXPeperoniData(frame), 3) << product;
        EXPECT_EQ(frame[2], 30);
        EXPECT_EQ(scripted_->Log(), std::vector<std::string>({"bulkwrite 1 4: 01 03 00 02", "bulkread 2 512 -> 3"}));

        // Through the read task's cycle into the frame the DMX input device offers as source 4.
        scripted_->QueueRead(widget, 2, {Bytes(512, static_cast<uint8_t>(product)), 0});
        RunDMXReadCycleForTests();
        LatchUSBDMXFrames();
        EXPECT_EQ(getDMXPepperonipInputData()[100], product);
        scripted_->Unplug(widget);
        RunDMXReadCycleForTests();
        EXPECT_FALSE(havePepperoniInterface()) << product;
        EXPECT_EQ(GetUSBDMXPeperoniData(frame), 0);
    }

    // Closed at shut-down: no further reads.
    usb::ScriptedDeviceSpec spec;
    spec.info = {kPeperoniVendor, 3, 0, 0};
    const uint32_t widget = scripted_->Plug(spec);
    RunDMXReadCycleForTests();
    ASSERT_TRUE(havePepperoniInterface());
    CloseDMXPepperoniInterface();
    EXPECT_FALSE(havePepperoniInterface());
    scripted_->ClearLog();
    scripted_->QueueRead(widget, 2, {Bytes{1}, 0});
    uint8_t frame[512];
    EXPECT_EQ(GetUSBDMXPeperoniData(frame), 0);
    EXPECT_TRUE(scripted_->Log().empty());
}

TEST_F(UsbDmx, InterfaceBoxPanelFollowsTheBoxWithoutDMXInputSlots) {
    orvtest::ResetControlWorld(app_, 0);
    SetOIBTransport(scripted_);
    PanelKinds().Find(kPanelOrvaneOIBOnly)->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kOIBOnlyPanelKind, 1), 1);
    const uint32_t box = PlugRuntime();
    InitOrvaneOIBOnlyDevice();
    ASSERT_TRUE(IsDeviceRegistered(kOIBOnlyDevice));
    EXPECT_EQ(scripted_->Log().size(), 3u);  // configured, display cleared, picture sent
    EXPECT_STREQ(OIBOnlyStatusText(), "No OIB");
    EXPECT_TRUE(UpdateOIBOnlyDisplayed());
    EXPECT_STREQ(OIBOnlyStatusText(), "OIB OK");
    EXPECT_TRUE(OIBOnlyIndicatorLit());
    EXPECT_FALSE(UpdateOIBOnlyDisplayed());
    EXPECT_EQ(GetDMXReadCycles(), 0u);  // the read task is the DMX input device's
    char text[64];
    THE_SEQ_CUE cue{};
    cue.DeviceType = kOIBOnlyDevice;
    EXPECT_STREQ(GetDeviceString(&cue, text), "Orvane OIB");

    scripted_->Unplug(box);
    RunDMXReadCycleForTests();
    EXPECT_TRUE(UpdateOIBOnlyDisplayed());
    EXPECT_STREQ(OIBOnlyStatusText(), "No OIB");
    ResetOIBOnlyForTests();

    // There is never an ESP universe.
    for (int16_t u : {-1, 0, 1, 255, 32767}) {
        uint8_t* data = nullptr;
        int32_t count = 5;
        EXPECT_EQ(GetEntecUniverseInfo(u, nullptr, nullptr, &count), 0);
        EXPECT_EQ(count, 5);
        EXPECT_EQ(GetHaveEntecOutputUniverse(u), 0);
        EXPECT_EQ(GetEntecUniverseInputData(u, &data), 0);
        EXPECT_EQ(data, nullptr);
        EXPECT_FALSE(GetHasEntecDMXChannelChanged(u, 0));
    }
}

// The SMPTE readers' zero-time hours and frame offsets, which the desk's slots set: a marked
// state before each slot, and the state after, reader by reader {hours, offset}.
std::vector<std::pair<int, int>> MarkSMPTEReaders() {
    for (int16_t n : {0, 1}) {
        SetSMPTEParamFromDMXInput(n, 1, 0, 7);
        SetSMPTEParamFromDMXInput(n, 2, 0, -99);
    }
    return {{7, -99}, {7, -99}};
}
std::vector<std::pair<int, int>> SMPTEReaders() {
    std::vector<std::pair<int, int>> out;
    for (int16_t n : {0, 1}) out.emplace_back(GetSMPTEZeroTime(n).hours, GetSMPTEGlobalFrameOffset(n));
    return out;
}

TEST_F(UsbDmx, TimecodeOffsetsFromDMX) {
    // The SMPTE readers take the offsets, as the MIDI devices' own registration wires them.
    RegisterMidiDevices();
    static const int16_t readers = 2;
    RegisterSMPTEDMXInput(&readers);
    RegisterSMPTEDMXInput(&readers);  // once only
    int found = 0;
    for (const auto& e : GetDMXInputRegistry()) found += e.key >= 200 && e.key <= 205 ? 1 : 0;
    EXPECT_EQ(found, 4);

    uint8_t data[512] = {};
    struct Row {
        const char* what;
        uint32_t key;
        int16_t unit;
        uint8_t value;
        std::vector<std::pair<int, int>> after;  // per reader {zero-time hours, frame offset}
    } rows[] = {
        {"hour L", 200, 0, 5, {{5, -99}, {7, -99}}},
        {"hour R: the reader clamps 200 to 31", 201, 1, 200, {{7, -99}, {31, -99}}},
        {"frame L, 128 is no offset", 204, 0, 128, {{7, 0}, {7, -99}}},
        {"frame R at 0 changes nothing", 205, 1, 0, {{7, -99}, {7, -99}}},
        {"frame R from unit 0 still drives reader 1", 205, 0, 255, {{7, -99}, {7, 127}}},
    };
    for (const Row& r : rows) {
        MarkSMPTEReaders();
        data[40] = r.value;
        DMXInputDeviceDoInputData(r.key, 48, r.unit, 40, data);
        EXPECT_EQ(SMPTEReaders(), r.after) << r.what;
    }
    // A slot past the frame's end reads nothing.
    const auto marked = MarkSMPTEReaders();
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 200) SMPTEDMXInputCommand(e.defs, 0, 512, data);
    EXPECT_EQ(SMPTEReaders(), marked);
    for (int16_t n : {0, 1}) {
        SetSMPTEParamFromDMXInput(n, 1, 0, 0);
        SetSMPTEParamFromDMXInput(n, 2, 0, 0);
    }
}

TEST_F(UsbDmx, TimecodePersonalitiesComeWithTheDMXInputWhenTheReadersRun) {
    auto smpteKeys = [] {
        int found = 0;
        for (const auto& e : GetDMXInputRegistry()) found += e.key >= 200 && e.key <= 205 ? 1 : 0;
        return found;
    };
    // No SMPTE reader enabled: the DMX input starts without them.
    MakeDMXInputControlWindow();
    SetNumberControlPanelDevices(kDMXInputPanelCode, 1);
    InitDMXInputDevice();
    EXPECT_EQ(smpteKeys(), 0);
    // The reader enabled: its four personalities, with its count as their unit count. (The
    // readers' library is not linked into these tests: its panel kind is declared here.)
    RegisterControlPanel(280, 1, "SMPTE Reader# #Audio In#Read SMPTE from Audio In", [] {});
    SetNumberControlPanelDevices(280, 1);
    InitDMXInputDevice();
    InitDMXInputDevice();
    EXPECT_EQ(smpteKeys(), 4);
    for (const auto& e : GetDMXInputRegistry())
        if (e.key == 205) {
            ASSERT_NE(e.unitCount, nullptr);
            EXPECT_EQ(*e.unitCount, 1);
        }
    ShutdownOIB();
}

TEST_F(UsbDmx, LibusbTransportOnAMachineWithoutTheBox) {
    // The program's own transport: the machine's USB bus as libusb lists it (here: no box, and
    // perhaps no bus at all). The read task runs its fixed schedule and the frame stays zero.
    SetOIBTransport(nullptr);
    const int started = loadOIBBootDriver();
    if (started != 0) GTEST_SKIP() << "libusb cannot start here";
    InitialiseOIB();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_GE(GetDMXReadCycles(), 4u);
    EXPECT_FALSE(IsOIBVornInterfaceOpen());
    EXPECT_FALSE(havePepperoniInterface());
    LatchUSBDMXFrames();
    const uint8_t* frame = getDMXOIBpInputData();
    for (int i = 0; i < 512; ++i) ASSERT_EQ(frame[i], 0) << i;
    ShutdownOIB();
}
