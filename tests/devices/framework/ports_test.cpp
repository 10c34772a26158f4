#include "devices/framework/ports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework_fixture.h"

using namespace orv;

namespace {

// A recording transport: every write lands here; four IP ports (port 1 is UDP), two MIDI
// endpoints and two serial ports.
struct Written {
    int kind;
    int index;
    std::vector<uint8_t> bytes;
};
std::vector<Written> gWritten;
int gCaptured = 0;

short Record(int kind, short index, DATAPACKET* p) {
    gWritten.push_back({kind, index, std::vector<uint8_t>(p->data, p->data + p->length)});
    return 1;
}

PortTransportServices RecordingTransport() {
    PortTransportServices t{};
    t.tcpSocketsIPWrite = [](short i, DATAPACKET* p) -> short { return Record(kPortIP, i, p), 0; };
    t.getTCPIPSerialPortCount = []() -> short { return 4; };
    t.getTCPIPSerialPortType = [](short i) -> short { return i == 1 ? 1 : 0; };
    t.WriteOSXMidi = [](short i, DATAPACKET* p) { return Record(kPortMidi, i, p); };
    t.SerialPortOSXWrite = [](short i, DATAPACKET* p) { return Record(kPortSerial, i, p); };
    t.FindMidiPortIDFromPartialName = [](const char* part) -> long {
        std::string lower;
        for (const char* c = part; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        return std::string("usb uno port 1").find(lower) != std::string::npos ? 4242 : 0;
    };
    t.CheckForOSXMidiUniqueOutputID = [](long id) -> short { return id == 4242 ? 1 : -1; };
    t.GetMidiEndpointName = [](long id, char* text, int size) {
        if (id != 4242) return false;
        std::snprintf(text, static_cast<size_t>(size), "USB Uno Port 1");
        return true;
    };
    t.CheckForOSXSerialPortName = [](const char* name) -> short { return std::strcmp(name, "ttyUSB0") == 0 ? 1 : -1; };
    return t;
}

class Ports : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        gWritten.clear();
        gCaptured = 0;
        gPortTransportServices.Install(RecordingTransport());
        CaptureServices c = gCaptureServices.get();
        c.CaptureOutputPacket = [](DATAPACKET*, SERIALDEVICE*) { ++gCaptured; };
        gCaptureServices.Install(c);
    }
};

SERIALDEVICE Binding(int16_t kind, int16_t index, int16_t channel = 0) {
    SERIALDEVICE b{};
    b.InputOutputType = kind;
    b.UseSerialPort = index;
    b.MidiChannel = channel;
    return b;
}

TEST_F(Ports, LongOutputIsCutIntoPacketsInOrder) {
    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    SERIALDEVICE port = Binding(kPortSerial, 1);
    GeneralSerialDataOut(bytes.data(), 600, &port);
    ASSERT_EQ(gWritten.size(), 3u);
    EXPECT_EQ(gWritten[0].bytes.size(), 249u);
    EXPECT_EQ(gWritten[1].bytes.size(), 249u);
    EXPECT_EQ(gWritten[2].bytes.size(), 102u);
    std::vector<uint8_t> joined;
    for (const auto& w : gWritten) {
        EXPECT_EQ(w.kind, kPortSerial);
        EXPECT_EQ(w.index, 1);
        joined.insert(joined.end(), w.bytes.begin(), w.bytes.end());
    }
    EXPECT_EQ(joined, bytes);
    EXPECT_EQ(gCaptured, 3);
    EXPECT_GT(IspDeviceActive(&port), 0);
    GeneralSerialDataOut(bytes.data(), 0, &port);
    GeneralSerialDataOut(bytes.data(), -5, &port);
    EXPECT_EQ(gWritten.size(), 3u);
}

TEST_F(Ports, MidiChannelIsPutIntoTheStatusByte) {
    struct Case {
        int16_t channel;
        bool sent;
        uint8_t status;
    };
    const Case cases[] = {{10, true, 0x99}, {1, true, 0x90}, {16, true, 0x9F}, {0, false, 0}, {17, false, 0}, {-1, false, 0}};
    for (const auto& c : cases) {
        gWritten.clear();
        uint8_t msg[3] = {0x93, 60, 100};
        SERIALDEVICE port = Binding(kPortMidi, 0, c.channel);
        MidiDataOutpDevice(msg, msg, 3, &port);
        ASSERT_EQ(gWritten.size(), c.sent ? 1u : 0u) << c.channel;
        if (c.sent) {
            EXPECT_EQ(gWritten[0].bytes, (std::vector<uint8_t>{c.status, 60, 100}));
        }
    }
    // Without a status pointer the bytes go as they are.
    gWritten.clear();
    uint8_t raw[2] = {0xF8, 0xFA};
    SERIALDEVICE port = Binding(kPortMidi, 0, 0);
    MidiDataOutpDevice(raw, nullptr, 2, &port);
    ASSERT_EQ(gWritten.size(), 1u);
}

TEST_F(Ports, PortKindsDecideWhatCountsAsWritten) {
    struct Case {
        int16_t kind;
        int16_t index;
        bool written;
        size_t sent;
    };
    const Case cases[] = {
        {kPortNone, 0, true, 0},  {kPortNone2, 0, true, 0}, {kPortOff, 0, false, 0}, {3, 0, false, 0},
        {kPortIP, 0, true, 1},    {kPortIP, 1, false, 1},   // UDP: sent, but neither lit nor captured
        {kPortIP, 4, false, 0},   {kPortIP, -1, false, 0},  // outside the IP port table
        {kPortSerial, -2, false, 0}, {kPortMidi, -1, false, 0},
    };
    for (const auto& c : cases) {
        gWritten.clear();
        gCaptured = 0;
        SERIALDEVICE port = Binding(c.kind, c.index);
        uint8_t b = 0x42;
        GeneralSerialDataOut(&b, 1, &port);
        EXPECT_EQ(gWritten.size(), c.sent) << c.kind << "/" << c.index;
        EXPECT_EQ(gCaptured, c.written ? 1 : 0) << c.kind << "/" << c.index;
        EXPECT_EQ(IspDeviceActive(&port) > 0, c.written) << c.kind << "/" << c.index;
    }
}

TEST_F(Ports, PortableNamesParseAndPrint) {
    struct Parse {
        const char* text;
        short result;
        int16_t kind, index, channel;
    };
    // Every case starts from a binding on serial port 1, channel 5.
    const Parse cases[] = {
        {"tcpip/3", kPortIP, kPortIP, 2, 5},
        {"TCPIP/4", kPortIP, kPortIP, 3, 5},
        {"tcpip/0", 0, kPortSerial, 1, 5},
        {"tcpip/5", 0, kPortSerial, 1, 5},
        {"tcpip/x", 0, kPortSerial, 1, 5},
        {"midi/3/Uno", kPortMidi, kPortMidi, 0, 3},
        {"midi/20/uno port", kPortMidi, kPortMidi, 0, 16},
        {"midi/3/Nothing", 0, kPortSerial, 0, 5},
        {"midi/3", 0, kPortSerial, 0, 5},
        {"serial/ttyUSB0", kPortSerial, kPortSerial, 0, 5},
        {"OFF", 0, kPortOff, 0, 5},
        {nullptr, 0, kPortOff, 0, 5},
    };
    for (const auto& c : cases) {
        SERIALDEVICE port = Binding(kPortSerial, 1, 5);
        EXPECT_EQ(GetSerialPortFromXMLName(&port, c.text), c.result) << (c.text ? c.text : "null");
        EXPECT_EQ(port.InputOutputType, c.kind) << (c.text ? c.text : "null");
        EXPECT_EQ(port.UseSerialPort, c.index) << (c.text ? c.text : "null");
        EXPECT_EQ(port.MidiChannel, c.channel) << (c.text ? c.text : "null");
    }
    EXPECT_EQ(GetSerialPortFromXMLName(nullptr, "tcpip/1"), 0);

    struct Print {
        SERIALDEVICE port;
        const char* text;
    };
    SERIALDEVICE midiKnown = Binding(kPortMidi, 1, 3);
    midiKnown.uniqueID = 4242;
    SERIALDEVICE midiGone = Binding(kPortMidi, 1, 3);
    midiGone.uniqueID = 7;
    SERIALDEVICE serial = Binding(kPortSerial, 0);
    std::snprintf(serial.theSerialPortName, sizeof serial.theSerialPortName, "ttyS0");
    const Print prints[] = {{Binding(kPortIP, 2), "tcpip/3"}, {midiKnown, "midi/3/USB Uno Port 1"},
                            {midiGone, "OFF"},                {serial, "serial/ttyS0"},
                            {Binding(kPortNone, 0), "OFF"},   {Binding(kPortOff, 0), "OFF"}};
    for (const auto& p : prints) {
        char text[256];
        EXPECT_STREQ(GetXMLNameFromSerialPort(text, &p.port), p.text);
    }
}

TEST_F(Ports, BindingsSaveLoadAndReattach) {
    LoadPreferencesFile(20);
    const long code = ('m' << 24) | ('S' << 16) | ('c' << 8) | 'O';
    SERIALDEVICE saved = Binding(kPortSerial, 3, 9);
    saved.DeviceType = 2;
    saved.DeviceRegisterID = 77;
    saved.uniqueID = -123456;
    std::snprintf(saved.theSerialPortName, sizeof saved.theSerialPortName, "ttyUSB0 «Bühne»");
    SaveSerialPortToXML(code, 1, &saved);

    SERIALDEVICE loaded{};
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &loaded));
    EXPECT_EQ(loaded.DeviceType, 2);
    EXPECT_EQ(loaded.InputOutputType, kPortSerial);
    EXPECT_EQ(loaded.DeviceRegisterID, 77);
    EXPECT_EQ(loaded.UseSerialPort, 3);
    EXPECT_EQ(loaded.MidiChannel, 9);
    EXPECT_EQ(loaded.uniqueID, -123456);
    EXPECT_STREQ(loaded.theSerialPortName, "ttyUSB0 «Bühne»");

    SERIALDEVICE other = Binding(kPortIP, 2, 4);
    EXPECT_FALSE(GetSerialPortFromXML(code, 2, &other));  // absent keys leave the record
    EXPECT_EQ(other.InputOutputType, kPortIP);
    EXPECT_FALSE(GetSerialPortFromXML(code, 1, nullptr));

    // The saved serial name is no longer present: the binding and its pair go off.
    SERIALDEVICE paired = Binding(kPortSerial, 3);
    CheckForCTBDeviceName(&loaded, &paired);
    EXPECT_EQ(loaded.InputOutputType, kPortOff);
    EXPECT_EQ(paired.InputOutputType, kPortOff);
    // A present name re-finds its index; a MIDI binding re-finds its endpoint by unique id.
    std::snprintf(loaded.theSerialPortName, sizeof loaded.theSerialPortName, "ttyUSB0");
    loaded.InputOutputType = kPortSerial;
    CheckForCTBDeviceName(&loaded, nullptr);
    EXPECT_EQ(loaded.InputOutputType, kPortSerial);
    EXPECT_EQ(loaded.UseSerialPort, 1);
    SERIALDEVICE midi = Binding(kPortMidi, 5);
    midi.uniqueID = 4242;
    CheckForCTBDeviceName(&midi, nullptr);
    EXPECT_EQ(midi.UseSerialPort, 1);
}

TEST_F(Ports, TextsOfBindingsAndStatusCodes) {
    struct Text {
        int16_t type;
        uint16_t flags;
        const char* text;
    };
    const Text texts[] = {{1, 0, "No Input"}, {3, 0, "No Input"},  {2, 0, "No Output"},
                          {2, 8, "No Input"}, {4, 8, "No Input"},  {0, 8, "No Output"}};
    for (const auto& t : texts) {
        SERIALDEVICE b = Binding(kPortOff, 0);
        b.DeviceType = t.type;
        b.flags = t.flags;
        char text[256];
        GetSerialDeviceText(&b, text);
        EXPECT_STREQ(text, t.text) << t.type << "/" << t.flags;
    }
    struct Code {
        long code;
        const char* text;
    };
    const Code codes[] = {{-3150, "TBADADDR"}, {-3180, "TCANCELED"}, {-3260, "ECONNREFUSED"},
                          {-3200, "EPERM"},    {-3207, "8"},         {-5, "-5"},
                          {-3190, "-3190"},    {0, "0"}};
    for (const auto& c : codes) {
        char text[32];
        EXPECT_STREQ(GetTCPIPErrorCode(c.code, text), c.text) << c.code;
    }
}

TEST_F(Ports, RepeaterCopiesPacketsWrittenToItsInputPort) {
    SERIALDEVICE written = Binding(kPortSerial, 1);
    SERIALDEVICE in = Binding(kPortSerial, 1);
    SERIALDEVICE out = Binding(kPortMidi, 0);
    DATAPACKET p{};
    p.length = 2;
    p.data[0] = 1;
    p.data[1] = 2;
    EXPECT_TRUE(BrixRepeaterIsOutput(&p, &written, &in, &out));
    ASSERT_EQ(gWritten.size(), 1u);
    EXPECT_EQ(gWritten[0].kind, kPortMidi);
    EXPECT_GT(IspDeviceActive(&in), 0);
    EXPECT_GT(IspDeviceActive(&out), 0);
    SERIALDEVICE elsewhere = Binding(kPortSerial, 2);
    EXPECT_FALSE(BrixRepeaterIsOutput(&p, &elsewhere, &in, &out));
    SERIALDEVICE offInput = Binding(kPortNone, 1);
    EXPECT_FALSE(BrixRepeaterIsOutput(&p, &written, &offInput, &out));
}

TEST_F(Ports, ActivityLightCountsDownAndReportsChanges) {
    SERIALDEVICE port = Binding(kPortNone, 0);
    SetpDeviceActive(&port);
    const short hold = IspDeviceActive(&port);
    ASSERT_GT(hold, 0);
    EXPECT_TRUE(IspDeviceMonoChanged(&port));  // lit
    int polls = 1;
    while (IspDeviceActive(&port) > 0 && polls < 1000) {
        IspDeviceMonoChanged(&port);
        ++polls;
    }
    EXPECT_EQ(polls, hold);
    EXPECT_FALSE(IspDeviceMonoChanged(&port));  // stays dark, no change
    // After calibration the hold count is a sane number of polls.
    EXPECT_GE(GetSerialMonoTime(), 1);
    EXPECT_LE(GetSerialMonoTime(), 120);

    short counter = 2, lit = 0;
    EXPECT_TRUE(isMonoChanged(&counter, &lit));
    EXPECT_FALSE(isMonoChanged(&counter, &lit) && lit == 1);
}

}  // namespace
