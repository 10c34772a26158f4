#include "devices/framework/ports.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "devices/framework/capture.h"
#include "devices/framework/input.h"
#include "devices/framework/midiports.h"
#include "devices/framework/net/ipports.h"
#include "devices/framework/port_menus.h"
#include "devices/framework/serialports.h"
#include "framework_fixture.h"
#include "platform/midi/midi.h"
#include "platform/net/netpolicy.h"
#include "platform/net/sockets.h"
#include "support/free_port.h"

using namespace orv;
namespace midi = orv::platform::midi;
namespace net = orv::platform::net;

namespace {

// The real transports on this machine's own ends: the MIDI loopback with one device whose
// destination "USB Uno Port 1" (id 4242) is entry 1, a serial table of two ports (port 1 is
// ttyUSB0, none open), and IP ports made live by the tests that need them.
constexpr int32_t kUno = 4242;

// The bytes the program's capture monitor recorded as written since the last call, as
// (byte, port kind, port index); the monitor is emptied.
struct Written {
    int byte, kind, index;
    bool operator==(const Written&) const = default;
};
std::vector<Written> CapturedWrites() {
    CaptureNullProcess();
    std::vector<Written> out;
    for (const THE_SEQ_CUE& cue : CapturedCues())
        if (cue.Command == kCaptureByteOut) out.push_back({cue.Data1, cue.Data2, cue.Data3});
    CaptureButtonPress(2);
    return out;
}

std::vector<uint8_t> SentToUno() { return midi::loopback::TakeSent(kUno); }

bool WaitFor(bool (*done)(void*), void* context, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done(context)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Ports : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The program's wiring, with its capture monitor recording the bytes written to ports.
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ResetCaptureForTests();
        StartCaptureMonitorForTests();
        CaptureButtonPress(7);   // output on
        CaptureButtonPress(11);  // bytes written
        midi::loopback::Reset();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        midi::MidiDeviceInfo uno;
        uno.name = "USB Uno";
        uno.entities.resize(1);
        uno.entities[0].destinations.push_back({kUno, "Port 1", false});
        midi::loopback::AddDevice(uno);
        ASSERT_EQ(CheckForOSXMidiUniqueOutputID(kUno), 1);
        SetOSXPortCount(2);
        SetOSXSerialPortName(0, "ttyS9");
        SetOSXSerialPortName(1, "ttyUSB0");
        ResetTCPIPPortsForTest();
        SetTCPIPTimingForTest(50, 50, 150);
    }
    void TearDown() override {
        ResetTCPIPPortsForTest();
        SetTCPIPTimingForTest(5000, 2000, 300);
        ResetCaptureForTests();
        SetOSXPortCount(0);
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        FrameworkTest::TearDown();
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
    SERIALDEVICE port = Binding(kPortMidi, 1);
    GeneralSerialDataOut(bytes.data(), 600, &port);
    // The monitor shows every byte once, in order, on the port it went to.
    std::vector<Written> expected;
    for (uint8_t b : bytes) expected.push_back({b, kPortMidi, 1});
    EXPECT_EQ(CapturedWrites(), expected);
    EXPECT_EQ(SentToUno(), bytes);
    EXPECT_GT(IspDeviceActive(&port), 0);
    GeneralSerialDataOut(bytes.data(), 0, &port);
    GeneralSerialDataOut(bytes.data(), -5, &port);
    EXPECT_TRUE(CapturedWrites().empty());
    EXPECT_TRUE(SentToUno().empty());
}

TEST_F(Ports, MidiChannelIsPutIntoTheStatusByte) {
    struct Case {
        int16_t channel;
        bool sent;
        uint8_t status;
    };
    const Case cases[] = {{10, true, 0x99}, {1, true, 0x90}, {16, true, 0x9F}, {0, false, 0}, {17, false, 0}, {-1, false, 0}};
    for (const auto& c : cases) {
        uint8_t msg[3] = {0x93, 60, 100};
        SERIALDEVICE port = Binding(kPortMidi, 1, c.channel);
        MidiDataOutpDevice(msg, msg, 3, &port);
        const std::vector<uint8_t> sent = SentToUno();
        if (c.sent) {
            EXPECT_EQ(sent, (std::vector<uint8_t>{c.status, 60, 100})) << c.channel;
        } else {
            EXPECT_TRUE(sent.empty()) << c.channel;
        }
    }
    // Without a status pointer the bytes go as they are.
    uint8_t raw[2] = {0xF8, 0xFA};
    SERIALDEVICE port = Binding(kPortMidi, 1, 0);
    MidiDataOutpDevice(raw, nullptr, 2, &port);
    EXPECT_EQ(SentToUno(), (std::vector<uint8_t>{0xF8, 0xFA}));
}

TEST_F(Ports, PortKindsDecideWhatCountsAsWritten) {
    // IP port 1 is a TCP client connected to a listener here; IP port 2 a UDP port that sends to
    // its own receive port.
    int err = 0;
    net::Socket listener = net::ListenTcp(net::kLoopbackAddress, 0, 4, &err);
    ASSERT_TRUE(listener);
    setSocketsTCPIPPortParameter(0, "127.0.0.1", "", net::LocalPort(listener), 1, kTCPClientPort);
    const uint16_t udp = orvtest::FreeLoopbackPort(SOCK_DGRAM);
    setSocketsTCPIPPortParameter(1, "127.0.0.1", "", udp, 1, kUDPPort);
    SetTCPIPPortCountForTest(2);
    InitialiseSocketsIPPorts();
    ASSERT_EQ(net::WaitReadable(listener.fd(), 5000), 1);
    net::Socket peer = net::AcceptTcp(listener, nullptr, &err);
    ASSERT_TRUE(peer);
    ONETCPIPPORT* tcp = GetTCPIPSocketPortForStatus(0);
    ONETCPIPPORT* udpPort = GetTCPIPSocketPortForStatus(1);
    ASSERT_TRUE(WaitFor([](void* p) { return static_cast<ONETCPIPPORT*>(p)->connected.load() == 1; }, tcp, 5000));
    ASSERT_TRUE(
        WaitFor([](void* p) { return static_cast<ONETCPIPPORT*>(p)->inUse.load() == 1; }, udpPort, 5000));

    struct Case {
        int16_t kind;
        int16_t index;
        bool written;
        size_t sent;
        bool captured;
    };
    const Case cases[] = {
        {kPortNone, 0, true, 0, true},  {kPortNone2, 0, true, 0, true}, {kPortOff, 0, false, 0, false}, {3, 0, false, 0, false},
        {kPortIP, 0, true, 1, true},    {kPortIP, 1, false, 1, true},   // UDP: sent and captured, but not lit
        {kPortIP, 4, false, 0, false},  {kPortIP, -1, false, 0, false}, // outside the IP port table
        {kPortSerial, -2, false, 0, false}, {kPortMidi, -1, false, 0, false},
    };
    for (const auto& c : cases) {
        const uint32_t udpBefore = udpPort->txTotal.load();
        SERIALDEVICE port = Binding(c.kind, c.index);
        uint8_t b = 0x42;
        GeneralSerialDataOut(&b, 1, &port);
        // What reached a transport: the TCP peer, the UDP port's count, the MIDI device.
        size_t sent = 0;
        if (net::WaitReadable(peer.fd(), c.sent ? 3000 : 20) == 1) {
            char got[16];
            if (::recv(peer.fd(), got, sizeof got, MSG_DONTWAIT) > 0) ++sent;
        }
        if (udpPort->txTotal.load() != udpBefore) ++sent;
        if (!SentToUno().empty()) ++sent;
        EXPECT_EQ(sent, c.sent) << c.kind << "/" << c.index;
        std::vector<Written> captured;
        if (c.captured) captured.push_back({0x42, c.kind, c.index});
        EXPECT_EQ(CapturedWrites(), captured) << c.kind << "/" << c.index;
        EXPECT_EQ(IspDeviceActive(&port) > 0, c.written) << c.kind << "/" << c.index;
    }
}

TEST_F(Ports, PortableNamesParseAndPrint) {
    SetTCPIPPortCountForTest(4);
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
    midiKnown.uniqueID = kUno;
    SERIALDEVICE midiGone = Binding(kPortMidi, 1, 3);
    midiGone.uniqueID = kUno + 1;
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
    midi.uniqueID = kUno;
    CheckForCTBDeviceName(&midi, nullptr);
    EXPECT_EQ(midi.UseSerialPort, 1);
}

TEST_F(Ports, AnInputOnlyMidiBindingIsSavedAndBoundAgainAfterARestart) {
    LoadPreferencesFile(20);
    const long code = ('m' << 24) | ('T' << 16) | ('r' << 8) | 'g';
    constexpr int32_t kKeysOut = 5151;  // the source of a keyboard with no MIDI input
    auto addKeys = [] {
        midi::MidiDeviceInfo keys;
        keys.name = "Keys";
        keys.entities.resize(1);
        keys.entities[0].sources.push_back({kKeysOut, "Out", false});
        midi::loopback::AddDevice(keys);
    };
    addKeys();  // entry 2, after the bus and the Uno

    // Chosen from the port menu as a trigger device's input, saved by id and by name.
    SERIALDEVICE chosen{};
    chosen.flags = kBindingIsInput;
    chosen.MidiChannel = 1;
    const PORT_MENU_SOURCES sources = CurrentPortMenuSources();
    const std::vector<PORT_MENU_ITEM> items = BuildPortMenu(&chosen, sources);
    const PORT_MENU_ITEM* keysItem = nullptr;
    for (const auto& item : items)
        if (item.text.find("Keys Out") != std::string::npos) keysItem = &item;
    ASSERT_NE(keysItem, nullptr);
    ASSERT_EQ(ApplyPortMenuChoice(&chosen, *keysItem, sources), 1);
    EXPECT_EQ(chosen.UseSerialPort, 2);
    EXPECT_EQ(chosen.uniqueID, kKeysOut);
    char name[256];
    EXPECT_STREQ(GetXMLNameFromSerialPort(name, &chosen), "midi/1/Keys Out");
    SaveSerialPortToXML(code, 1, &chosen);

    // Restart: another input-only device is listed first now, so the index moved.
    ShutDownOSXCoreMidi();
    midi::loopback::Reset();
    InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
    midi::MidiDeviceInfo drums;
    drums.name = "Drums";
    drums.entities.resize(1);
    drums.entities[0].sources.push_back({5252, "Out", false});
    midi::loopback::AddDevice(drums);
    addKeys();

    SERIALDEVICE loaded{};
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &loaded));
    CheckForCTBDeviceName(&loaded, nullptr);
    EXPECT_EQ(loaded.InputOutputType, kPortMidi);
    EXPECT_EQ(loaded.UseSerialPort, 2);
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(midi::loopback::Inject(kKeysOut, note, 3));
    int32_t received = 0;
    ASSERT_TRUE(GetOSXMidiPortInfo(loaded.UseSerialPort, nullptr, nullptr, nullptr, &received));
    EXPECT_EQ(received, 3);

    // The portable name re-finds it too, and the input-only entry is not written to.
    SERIALDEVICE byName{};
    EXPECT_EQ(GetSerialPortFromXMLName(&byName, "midi/1/keys out"), kPortMidi);
    EXPECT_EQ(byName.uniqueID, kKeysOut);
    CheckForCTBDeviceName(&byName, nullptr);
    EXPECT_EQ(byName.UseSerialPort, 2);
    DATAPACKET packet{};
    packet.length = 3;
    std::memcpy(packet.data, note, 3);
    EXPECT_EQ(WriteOSXMidi(byName.UseSerialPort, &packet), 0);

    // Gone after the next restart: the binding goes off, waiting for the keyboard.
    ShutDownOSXCoreMidi();
    midi::loopback::Reset();
    InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &loaded));
    CheckForCTBDeviceName(&loaded, nullptr);
    EXPECT_EQ(loaded.InputOutputType, kPortOff);
    EXPECT_EQ(loaded.awaitedKind, kPortMidi);
}

// A show opened before its MIDI device is there (an interface plugged in later, a time code
// generator started after the program): the binding is off while the endpoint is missing, is
// used as soon as the endpoint is listed, and is saved as the MIDI binding it was, so saving the
// show meanwhile does not lose it. A port chosen from the menu ends the waiting.
TEST_F(Ports, ABindingLoadedBeforeItsPortIsKeptOnSavingAndAMidiOneIsUsedWhenItAppears) {
    LoadPreferencesFile(20);
    const long code = ('m' << 24) | ('S' << 16) | ('c' << 8) | 'O';
    constexpr int32_t kLateIn = 6161, kLateOut = 6162;
    SERIALDEVICE stored = Binding(kPortMidi, 4, 1);
    stored.uniqueID = kLateIn;
    SaveSerialPortToXML(code, 1, &stored);

    SERIALDEVICE out{}, in{};
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &out));
    CheckForCTBDeviceName(&out, &in);
    EXPECT_EQ(out.InputOutputType, kPortOff);
    EXPECT_EQ(in.InputOutputType, kPortOff);
    char text[256];
    GetSerialDeviceText(&out, text);
    EXPECT_STREQ(text, "No Output");
    const uint8_t note[] = {0x90, 60, 100};
    GeneralSerialDataOut(note, 3, &out);
    EXPECT_TRUE(CapturedWrites().empty());

    // Saved meanwhile (the settings are written at every quit): still the MIDI binding.
    SaveSerialPortToXML(code, 1, &out);
    SERIALDEVICE reloaded{};
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &reloaded));
    EXPECT_EQ(reloaded.InputOutputType, kPortMidi);
    EXPECT_EQ(reloaded.uniqueID, kLateIn);
    EXPECT_EQ(reloaded.MidiChannel, 1);

    // The device appears: writes reach it, and its input reaches the paired input binding.
    midi::MidiDeviceInfo late;
    late.name = "Late Box";
    late.entities.resize(1);
    late.entities[0].destinations.push_back({kLateIn, "In", false});
    late.entities[0].sources.push_back({kLateOut, "Out", false});
    midi::loopback::AddDevice(late);
    const short entry = FindOSXMidiEntryForUniqueID(kLateIn);
    ASSERT_GE(entry, 2);
    EXPECT_EQ(AwaitedMidiEntry(&out), entry);
    GeneralSerialDataOut(note, 3, &out);
    EXPECT_EQ(midi::loopback::TakeSent(kLateIn), (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(CapturedWrites(), (std::vector<Written>{{0x90, kPortMidi, entry}, {60, kPortMidi, entry}, {100, kPortMidi, entry}}));
    GetSerialDeviceText(&out, text);
    EXPECT_STREQ(text, "Late Box In ");
    PARSEMIDIIN record{};
    record.sourceKind = kSourceMidi;
    record.portIndex = entry;
    EXPECT_TRUE(ParseInputIsForThisDevice(&record, &in));
    record.portIndex = 1;  // another entry is not heard
    EXPECT_FALSE(ParseInputIsForThisDevice(&record, &in));
    char name[256];
    EXPECT_STREQ(GetXMLNameFromSerialPort(name, &out), "midi/1/Late Box In");
    // Re-attached again (the next load), it is an ordinary MIDI binding at its entry.
    CheckForCTBDeviceName(&reloaded, nullptr);
    EXPECT_EQ(reloaded.InputOutputType, kPortMidi);
    EXPECT_EQ(reloaded.UseSerialPort, entry);
    EXPECT_EQ(reloaded.awaitedKind, 0);

    // The operator chooses no port: the binding no longer waits, and is saved off.
    const PORT_MENU_SOURCES sources = CurrentPortMenuSources();
    const std::vector<PORT_MENU_ITEM> items = BuildPortMenu(&out, sources);
    const auto none = std::find_if(items.begin(), items.end(), [](const PORT_MENU_ITEM& item) {
        return (item.reference & 0xFFFF) == kPortItemNone;
    });
    ASSERT_NE(none, items.end());
    ASSERT_EQ(ApplyPortMenuChoice(&out, *none, sources), 1);
    GeneralSerialDataOut(note, 3, &out);
    EXPECT_TRUE(midi::loopback::TakeSent(kLateIn).empty());
    SaveSerialPortToXML(code, 1, &out);
    ASSERT_TRUE(GetSerialPortFromXML(code, 1, &reloaded));
    EXPECT_EQ(reloaded.InputOutputType, kPortOff);

    // A serial port missing at start (an adapter not plugged in) is kept the same way, with its
    // name, for its pair too.
    SERIALDEVICE serialOut = Binding(kPortSerial, 0, 0), serialIn{};
    std::snprintf(serialOut.theSerialPortName, sizeof serialOut.theSerialPortName, "ttyACM7");
    CheckForCTBDeviceName(&serialOut, &serialIn);
    EXPECT_EQ(serialOut.InputOutputType, kPortOff);
    GeneralSerialDataOut(note, 3, &serialOut);
    EXPECT_TRUE(CapturedWrites().empty());
    EXPECT_STREQ(GetXMLNameFromSerialPort(name, &serialOut), "serial/ttyACM7");
    SaveSerialPortToXML(code, 2, &serialIn);
    ASSERT_TRUE(GetSerialPortFromXML(code, 2, &reloaded));
    EXPECT_EQ(reloaded.InputOutputType, kPortSerial);
    EXPECT_STREQ(reloaded.theSerialPortName, "ttyACM7");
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
    SERIALDEVICE out = Binding(kPortMidi, 1);
    DATAPACKET p{};
    p.length = 2;
    p.data[0] = 1;
    p.data[1] = 2;
    EXPECT_TRUE(BrixRepeaterIsOutput(&p, &written, &in, &out));
    EXPECT_EQ(SentToUno(), (std::vector<uint8_t>{1, 2}));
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
