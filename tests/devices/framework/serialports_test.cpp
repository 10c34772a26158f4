/*
 * Checks the serial port layer, from its numeric setting codes up to bytes crossing a terminal
 * line. The codes test works on records alone; the others run on the fixture's socat pairs, where
 * the program opens one end and the test drives the other. Those tests give the port paths, then
 * set up the ports, then look each port up by name, since its index depends on the listing order.
 * Input is collected by polling, so the reading tests sleep and poll in a loop.
 */
#include "devices/framework/serialports.h"

#include "devices/framework/captured_bytes.h"
#include "devices/framework/device_lists.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/input.h"

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/register.h"
#include "devices/framework/ports.h"
#include "devices/framework/services.h"
#include "platform/serial/socat_pair.h"
#include "support/settings_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace orv;

namespace {

using Byte = orvtest::CapturedByte;
using orvtest::TakeCapturedBytes;

// Two pseudo-terminal pairs: the program's ends ttyA and ttyB, the far ends farA and farB.
class SerialPortsPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!orvtest::HaveProgram("socat")) GTEST_SKIP() << "socat not installed";
        orvtest::UseFreshSettingsFolder(dir.path() / "app");
        orvtest::InstallByteCapture();
        MakePairs();
    }
    // GoogleTest calls this even after SetUp skips, so each step has to cope with ports that were
    // never set up. The ports are shut down before the pairs behind them go away with the fixture.
    void TearDown() override {
        ShutDownOSXSerialPorts();
        orvtest::ResetFramework();
        SetExtraSerialPortPaths({});
        CaptureServices().Reset();
        ResetPreferencesStore();
    }
    // Both old pairs are dropped before new ones are made. Assigning straight over them would
    // build the new pair while the old one still used the same names, because make_unique finishes
    // before the old object is freed.
    void MakePairs() {
        a.reset();
        b.reset();
        a = std::make_unique<orvtest::SocatPair>(dir.path(), "ttyA", "farA");
        b = std::make_unique<orvtest::SocatPair>(dir.path(), "ttyB", "farB");
        ASSERT_TRUE(a->ok() && b->ok());
    }
    std::string Path(const char* n) { return (dir.path() / n).string(); }
    // Declared before the pairs so that it is destroyed after them: members go in reverse order,
    // and the pairs' ends are in this folder.
    orvtest::TempDir dir;
    std::unique_ptr<orvtest::SocatPair> a, b;
};

}  // namespace

// The codes run rate, data bits, stop bits, parity: 10, 1, 3, 2 gives 115200, 7, 2, even. The stop
// code can't be read alone, as code 2 gives two stop bits with five data bits but one with data
// code 2.
TEST(SerialPortCodes, TextsSettingsAndStoredForm) {
    platform::serial::SerialSettings s;
    ASSERT_TRUE(SerialSettingsFromCodes(10, 1, 3, 2, &s));
    EXPECT_EQ(s.speed, 115200);
    EXPECT_EQ(s.dataBits, 7);  // shown as "7", opened as 7
    EXPECT_EQ(s.stopBits, 2);  // shown as "2", applied
    EXPECT_EQ(s.parity, platform::serial::Parity::Even);
    ASSERT_TRUE(SerialSettingsFromCodes(0, 0, 2, 3, &s));
    EXPECT_EQ(s.speed, 9600);
    EXPECT_EQ(s.dataBits, 5);
    EXPECT_EQ(s.stopBits, 2);  // 1.5 stop bits: the UART's setting with 5 data bits
    ASSERT_TRUE(SerialSettingsFromCodes(6, 2, 2, 1, &s));
    EXPECT_EQ(s.stopBits, 1);
    // Rate code 12 and data code 3 are refused with false, not replaced by a default.
    EXPECT_FALSE(SerialSettingsFromCodes(12, 2, 1, 1, &s));
    EXPECT_FALSE(SerialSettingsFromCodes(6, 3, 1, 1, &s));

    SERIAL_PORT_SETTINGS set;
    char text[64];
    SerialShortFormText(&set, text, sizeof text);
    EXPECT_STREQ(text, "9600 8N1");
    set.rate = 10;
    set.dataBits = 1;
    set.parity = 2;
    set.stopBits = 3;
    SerialShortFormText(&set, text, sizeof text);
    EXPECT_STREQ(text, "115.2k 7E2");

    std::snprintf(set.name, sizeof set.name, "ttyUSB0");
    std::vector<uint8_t> bytes = PackSerialPortSettings(set);
    // The packed form has a fixed size, with the name from byte 12 on, which leaves 256 of the 268
    // bytes. Unpacking insists on the size: 267 bytes are refused below.
    ASSERT_EQ(bytes.size(), 268u);
    EXPECT_EQ(bytes[2], 10);  // rate, little-endian
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12])), "ttyUSB0");
    SERIAL_PORT_SETTINGS back;
    ASSERT_TRUE(UnpackSerialPortSettings(bytes, &back));
    EXPECT_EQ(back.rate, 10);
    EXPECT_EQ(back.stopBits, 3);
    EXPECT_STREQ(back.name, "ttyUSB0");
    bytes.pop_back();
    EXPECT_FALSE(UnpackSerialPortSettings(bytes, &back));
}

TEST_F(SerialPortsPeer, SettingsFollowThePortByName) {
    SetExtraSerialPortPaths({Path("ttyA"), Path("ttyB")});
    SetupOSXSerialPorts();
    short ia = CheckForOSXSerialPortName("ttyA");
    ASSERT_GE(ia, 0);
    SERIAL_PORT_SETTINGS* s = GetOSXSerialSetting(ia);
    s->rate = 10;
    s->dataBits = 1;
    s->stopBits = 3;
    s->parity = 2;
    ShutDownOSXSerialPorts();
    for (short i = 0; i < getOSXSerialPortCount(); ++i) EXPECT_EQ(GetOSXSerialPort(i)->descriptor, -1);

    // Next start: the ports are listed the other way round.
    MakePairs();
    // With the order reversed, ttyA gets a higher index than ttyB, so settings matched by index
    // would land on the wrong port. ttyB was never changed and shows rate code 6.
    SetExtraSerialPortPaths({Path("ttyB"), Path("ttyA")});
    SetupOSXSerialPorts();
    short ia2 = CheckForOSXSerialPortName("ttyA");
    short ib2 = CheckForOSXSerialPortName("ttyB");
    ASSERT_GE(ia2, 0);
    EXPECT_GT(ia2, ib2);
    EXPECT_EQ(GetOSXSerialSetting(ia2)->rate, 10);
    EXPECT_EQ(GetOSXSerialSetting(ib2)->rate, 6);
    termios t{};
    ASSERT_EQ(::tcgetattr(GetOSXSerialPort(ia2)->descriptor, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);  // two stop bits are applied
    char text[256];
    uint8_t open = 0;
    getOSXSerialPortParameters(ia2, text, &open);
    EXPECT_STREQ(text, "ttyA  115.2k 7E2 - ");
    EXPECT_EQ(open, 1);
}

TEST_F(SerialPortsPeer, InputIsPolledTwoHundredBytesATick) {
    SetExtraSerialPortPaths({Path("ttyA"), Path("ttyB")});
    SetupOSXSerialPorts();
    short ib = CheckForOSXSerialPortName("ttyB");
    int far = orvtest::SocatPair::OpenFarEnd(Path("farB"));
    ASSERT_GE(far, 0);
    std::string data(250, 'x');
    // Values 0 to 249 take in control codes such as 3, 17 and 19, which a terminal outside raw
    // mode can act on instead of passing through. They also make a misplaced byte visible.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
    ASSERT_EQ(::write(far, data.data(), data.size()), 250);
    // Wait until the bytes are through socat, then poll twice.
    std::vector<Byte> first;
    // Waits up to 200 times 10 ms, about two seconds, and stops at the first poll that brings
    // bytes. That poll may find fewer than 200 if socat delivers in pieces, hence the upper bound
    // below; when all 250 are waiting it takes 200 and leaves 50.
    for (int i = 0; i < 200 && first.empty(); ++i) {
        ::usleep(10000);
        CheckOSXSerialPortInputs();
        first = TakeCapturedBytes();
    }
    ::usleep(50000);
    CheckOSXSerialPortInputs();
    std::vector<Byte> second = TakeCapturedBytes();
    ASSERT_EQ(first.size() + second.size(), 250u);
    EXPECT_LE(first.size(), 200u);
    EXPECT_EQ(first[0].kind, 3);
    EXPECT_EQ(first[0].port, ib);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].value, static_cast<uint8_t>(data[i]));
    EXPECT_EQ(GetOSXSerialPort(ib)->bytesReceived.load(), 250);
    // Reading the changed flag clears it, so the second read gives 0.
    EXPECT_EQ(GetOSXSerialPortChangedStatus(ib), 1);
    EXPECT_EQ(GetOSXSerialPortChangedStatus(ib), 0);
    ::close(far);
}

TEST_F(SerialPortsPeer, DeviceOutputReachesTheFarEnd) {
    orvtest::WriteFile(dir.path() / "notatty", "");
    SetExtraSerialPortPaths({Path("ttyA"), Path("notatty")});
    SetupOSXSerialPorts();
    RegisterDeviceFramework();
    int far = orvtest::SocatPair::OpenFarEnd(Path("farA"));
    ASSERT_GE(far, 0);
    // A binding saved with the port's name is re-attached to wherever the port is now.
    SERIALDEVICE out{};
    // Only the type and the name are set; the lookup has to fill in UseSerialPort.
    out.InputOutputType = kPortSerial;
    std::snprintf(out.theSerialPortName, sizeof out.theSerialPortName, "ttyA");
    CheckForCTBDeviceName(&out, nullptr);
    ASSERT_EQ(out.InputOutputType, kPortSerial);
    ASSERT_EQ(out.UseSerialPort, CheckForOSXSerialPortName("ttyA"));
    std::string data(600, 0);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 26);
    GeneralSerialDataOut(data.data(), 600, &out);
    EXPECT_EQ(orvtest::SocatPair::ReadFor(far, 600, 3000), data);
    EXPECT_EQ(GetOSXSerialPort(out.UseSerialPort)->bytesSent.load(), 600);

    // A file that is no terminal is listed but cannot be opened; writes to it and past the
    // table write nothing.
    short bad = CheckForOSXSerialPortName("notatty");
    ASSERT_GE(bad, 0);
    char text[256];
    // Starts at 1 so that the 0 expected below must come from the call.
    uint8_t open = 1;
    getOSXSerialPortParameters(bad, text, &open);
    EXPECT_EQ(open, 0);
    EXPECT_NE(std::string(text).find("Cant Open"), std::string::npos);
    DATAPACKET p{};
    p.length = 1;
    EXPECT_EQ(SerialPortOSXWrite(bad, &p), 0);
    EXPECT_EQ(SerialPortOSXWrite(getOSXSerialPortCount(), &p), 0);

    // A saved binding whose port is gone is switched off.
    SERIALDEVICE gone{};
    gone.InputOutputType = kPortSerial;
    std::snprintf(gone.theSerialPortName, sizeof gone.theSerialPortName, "ttyGone");
    CheckForCTBDeviceName(&gone, nullptr);
    EXPECT_EQ(gone.InputOutputType, kPortOff);
    ::close(far);
}

namespace {

// Kept at file level because DeckParse is registered as a plain function pointer and can't carry
// state of its own. The test fills it before registering the deck.
SERIALDEVICE gDeckIn;
std::vector<std::pair<short, short>> gDeckBytes;  // (unit, byte)

// Drops whatever does not match gDeckIn, so bytes from ttyA leave no entry.
short DeckParse(PARSEMIDIIN* r) {
    if (!ParseInputIsForThisDevice(r, &gDeckIn)) return 0;
    gDeckBytes.push_back({r->unit, r->byte});
    return 0;
}

char* DeckName(THE_SEQ_CUE*, char*) { return const_cast<char*>("Deck"); }

}  // namespace

// Bytes from the far end reach the unit whose input binding names the port, and no other.
TEST_F(SerialPortsPeer, InputReachesTheBoundUnit) {
    SetExtraSerialPortPaths({Path("ttyA"), Path("ttyB")});
    SetupOSXSerialPorts();
    orvtest::ResetFramework();
    RegisterDeviceFramework();
    gDeckIn = SERIALDEVICE{};
    gDeckIn.InputOutputType = kPortSerial;
    std::snprintf(gDeckIn.theSerialPortName, sizeof gDeckIn.theSerialPortName, "ttyB");
    CheckForCTBDeviceName(&gDeckIn, nullptr);
    ASSERT_EQ(gDeckIn.UseSerialPort, CheckForOSXSerialPortName("ttyB"));
    gDeckBytes.clear();
    InitDeviceList();
    CONTROL_DEVICE deck{};
    deck.DeviceString = &DeckName;
    deck.NewInputParse = &DeckParse;
    RegisterDevice(19, &deck, 1);

    int farA = orvtest::SocatPair::OpenFarEnd(Path("farA"));
    int farB = orvtest::SocatPair::OpenFarEnd(Path("farB"));
    ASSERT_EQ(::write(farA, "no", 2), 2);
    ASSERT_EQ(::write(farB, "PLAY", 4), 4);
    // Four bytes end the wait, which otherwise gives up after about a second. The other port was
    // written to first, so a leak from it would show as a wrong letter or count.
    for (int i = 0; i < 200 && gDeckBytes.size() < 4; ++i) {
        ::usleep(5000);
        CheckOSXSerialPortInputs();
    }
    ASSERT_EQ(gDeckBytes.size(), 4u);
    EXPECT_EQ(gDeckBytes[0], std::make_pair(short{0}, short{'P'}));
    EXPECT_EQ(gDeckBytes[3].second, 'Y');
    ::close(farA);
    ::close(farB);
}
