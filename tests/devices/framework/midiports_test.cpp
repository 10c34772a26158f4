#include "devices/framework/midiports.h"

#include "devices/framework/captured_bytes.h"
#include "devices/framework/register.h"
#include "devices/framework/ports.h"
#include "devices/framework/services.h"
#include "platform/jack/jack_probe.h"

#include "support/midi_jack_server.h"
#include "support/startup_log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace orv;
namespace midi = orv::platform::midi;

namespace {

using Byte = orvtest::CapturedByte;
using orvtest::TakeCapturedBytes;

midi::MidiDeviceInfo Device(const char* name, std::vector<const char*> dests, std::vector<const char*> sources) {
    midi::MidiDeviceInfo d;
    d.name = name;
    d.manufacturer = "Maker";
    d.model = "M1";
    d.entities.resize(1);
    for (const char* n : dests) d.entities[0].destinations.push_back({0, n, false});
    for (const char* n : sources) d.entities[0].sources.push_back({0, n, false});
    return d;
}

class MidiPorts : public ::testing::Test {
protected:
    void SetUp() override {
        midi::loopback::Reset();
        orvtest::InstallByteCapture();
        InitOSXCoreMidiWith(midi::MidiBackendKind::Loopback);
        ASSERT_TRUE(haveCoreMidi());
    }
    void TearDown() override {
        ShutDownOSXCoreMidi();
        midi::loopback::Reset();
        CaptureServices().Reset();
    }
};

DATAPACKET Packet(std::initializer_list<uint8_t> bytes) {
    DATAPACKET p{};
    for (uint8_t b : bytes) p.data[p.length++] = b;
    return p;
}

}  // namespace

TEST_F(MidiPorts, EntitiesBecomeEntriesAndInputOnlyEndpointsAreOpened) {
    ASSERT_EQ(getNumOSXMidiDevices(), 1);  // the built-in bus
    midi::MidiDeviceInfo two = midi::loopback::AddDevice(Device("Uno", {"Port 1", "Port 2"}, {"Port 1"}));
    midi::MidiDeviceInfo keys = midi::loopback::AddDevice(Device("Keys", {}, {"Out"}));
    // The notification rescans: bus, Uno 1, Uno 2 (no source), Keys (input only).
    ASSERT_EQ(getNumOSXMidiDevices(), 4);
    int32_t src = 0, dst = 0, sent = 0, recv = 0;
    ASSERT_TRUE(GetOSXMidiPortInfo(2, &src, &dst, &sent, &recv));
    EXPECT_EQ(src, 0);
    EXPECT_EQ(dst, two.entities[0].destinations[1].uniqueId);
    ASSERT_TRUE(GetOSXMidiPortInfo(3, &src, &dst, nullptr, nullptr));
    EXPECT_EQ(dst, 0);
    EXPECT_EQ(src, keys.entities[0].sources[0].uniqueId);

    char text[256];
    getOSXMidiDevicesIndexed(1, text);
    EXPECT_STREQ(text, "Maker Uno M1 Port 1 ");

    // Three bytes from a source: three offers as MIDI input of that entry.
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(midi::loopback::Inject(two.entities[0].sources[0].uniqueId, note, 3));
    ASSERT_TRUE(midi::loopback::Inject(keys.entities[0].sources[0].uniqueId, note, 1));
    auto got = TakeCapturedBytes();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)].kind, 4);
        EXPECT_EQ(got[static_cast<size_t>(i)].port, 1);
        EXPECT_EQ(got[static_cast<size_t>(i)].value, note[i]);
    }
    EXPECT_EQ(got[3].port, 3);
    ASSERT_TRUE(GetOSXMidiPortInfo(1, nullptr, nullptr, nullptr, &recv));
    EXPECT_EQ(recv, 3);
    EXPECT_EQ(GetOSXMidiPortChangedStatus(1), 1);
    EXPECT_EQ(GetOSXMidiPortChangedStatus(1), 0);

    // Writes: to a destination; not to an input-only entry or past the table.
    DATAPACKET cc = Packet({0xB0, 7, 127});
    EXPECT_EQ(WriteOSXMidi(2, &cc), 1);
    EXPECT_EQ(midi::loopback::TakeSent(dst = two.entities[0].destinations[1].uniqueId),
              std::vector<uint8_t>({0xB0, 7, 127}));
    EXPECT_EQ(WriteOSXMidi(3, &cc), 0);
    EXPECT_EQ(WriteOSXMidi(4, &cc), 0);
    EXPECT_EQ(WriteOSXMidi(-1, &cc), 0);
}

TEST_F(MidiPorts, BindingsFollowTheUniqueIdAcrossARescan) {
    midi::MidiDeviceInfo a = midi::loopback::AddDevice(Device("Alpha", {"A"}, {"A"}));
    midi::MidiDeviceInfo b = midi::loopback::AddDevice(Device("Beta", {"B"}, {"B"}));
    int32_t alpha = a.entities[0].destinations[0].uniqueId;
    EXPECT_EQ(CheckForOSXMidiUniqueOutputID(alpha), 1);
    char name0[256];
    // Alpha goes away: its place is kept, offline, for the bindings that name it; it comes back
    // with the same ids to the same place, and a new device takes the next free place.
    midi::loopback::RemoveDevice(a.uniqueId);
    EXPECT_EQ(CheckForOSXMidiUniqueOutputID(alpha), 1);
    getOSXMidiDevicesIndexed(1, name0);
    EXPECT_STREQ(name0, "Maker Alpha M1 A  --- Offline");
    midi::loopback::AddDevice(Device("Gamma", {"G"}, {}));
    midi::loopback::AddDevice(a);
    EXPECT_EQ(CheckForOSXMidiUniqueOutputID(alpha), 1);
    EXPECT_EQ(GetOSXMidiPortUniqueID(1), alpha);
    EXPECT_EQ(CheckForOSXMidiUniqueOutputID(b.entities[0].destinations[0].uniqueId), 2);
    getOSXMidiDevicesIndexed(3, name0);
    EXPECT_STREQ(name0, "Maker Gamma M1 G ");

    EXPECT_EQ(FindMidiPortIDFromPartialName("alpha m1"), alpha);
    EXPECT_EQ(FindMidiPortIDFromPartialName("BETA"), b.entities[0].destinations[0].uniqueId);
    EXPECT_EQ(FindMidiPortIDFromPartialName(""), 0);
    EXPECT_EQ(FindMidiPortIDFromPartialName(nullptr), 0);
    EXPECT_EQ(FindMidiPortIDFromPartialName("delta"), 0);
    char name[256];
    GetPortNameForOSXMidiUniqueID(alpha, name);
    EXPECT_STREQ(name, "Maker Alpha M1 A");
    GetPortNameForOSXMidiUniqueID(12345, name);
    EXPECT_STREQ(name, "OFF");

    midi::loopback::SetOffline(alpha, true);
    ScanForAllInputsAndOutputsByDevicesEntity();
    getOSXMidiDevicesIndexed(1, name);
    EXPECT_STREQ(name, "Maker Alpha M1 A  --- Offline");
}

// A source that goes away and comes back (a time code generator restarted) reaches the binding
// that listened to it again: its entry keeps its place, and it is connected again.
TEST_F(MidiPorts, ASourceThatComesBackReachesItsBindingAgain) {
    RegisterDeviceFramework();
    midi::MidiDeviceInfo gen = midi::loopback::AddDevice(Device("Generator", {}, {"MTC"}));
    midi::loopback::AddDevice(Device("Other", {"O"}, {"O"}));
    const int32_t source = gen.entities[0].sources[0].uniqueId;
    SERIALDEVICE in{};
    in.InputOutputType = kPortMidi;
    in.uniqueID = source;
    CheckForCTBDeviceName(&in, nullptr);
    ASSERT_EQ(in.InputOutputType, kPortMidi);
    const short bound = in.UseSerialPort;
    const uint8_t qf[] = {0xF1, 0x01};
    auto arrives = [&] {
        TakeCapturedBytes();
        if (!midi::loopback::Inject(source, qf, sizeof qf)) return false;
        const auto got = TakeCapturedBytes();
        return got.size() == 2 && got[0].port == in.UseSerialPort;
    };
    EXPECT_TRUE(arrives());
    midi::loopback::RemoveDevice(gen.uniqueId);
    midi::loopback::AddDevice(Device("Late", {"L"}, {"L"}));  // another device comes meanwhile
    midi::loopback::AddDevice(gen);
    EXPECT_EQ(in.UseSerialPort, bound);
    EXPECT_TRUE(arrives()) << "the binding's entry is the generator's again";
}

TEST_F(MidiPorts, AtMostFiftyEntries) {
    std::vector<const char*> many(60, "P");
    midi::loopback::AddDevice(Device("Big", many, {}));
    EXPECT_EQ(getNumOSXMidiDevices(), kMaxMidiPorts);
}

// The whole road: a binding of kind 7 by unique id, the port layer's MIDI send, the built-in
// bus back into the input distribution.
TEST_F(MidiPorts, SendAndReceiveThroughThePortLayer) {
    RegisterDeviceFramework();
    SERIALDEVICE out{};
    out.InputOutputType = kPortMidi;
    out.uniqueID = midi::loopback::BuiltInDestination();
    out.MidiChannel = 10;
    CheckForCTBDeviceName(&out, nullptr);
    ASSERT_EQ(out.InputOutputType, kPortMidi);
    ASSERT_EQ(out.UseSerialPort, 0);
    uint8_t msg[] = {0x90, 64, 90};
    MidiDataOutpDevice(msg, msg, 3, &out);
    auto got = TakeCapturedBytes();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].value, 0x99);
    EXPECT_EQ(got[0].kind, 4);
    EXPECT_EQ(got[0].port, 0);

    // A binding to an endpoint that is gone is switched off.
    SERIALDEVICE gone{};
    gone.InputOutputType = kPortMidi;
    gone.uniqueID = 424242;
    CheckForCTBDeviceName(&gone, nullptr);
    EXPECT_EQ(gone.InputOutputType, kPortOff);
}

TEST(MidiPortsOff, WithoutAClientNothingIsListedOrWritten) {
    ShutDownOSXCoreMidi();
    EXPECT_FALSE(haveCoreMidi());
    EXPECT_EQ(getNumOSXMidiDevices(), 0);
    DATAPACKET p{};
    p.length = 1;
    EXPECT_EQ(WriteOSXMidi(0, &p), 0);
    char text[256] = "x";
    getOSXMidiDevicesIndexed(0, text);
    EXPECT_STREQ(text, "");
}

// The same road over a real MIDI system: a JACK server with the dummy driver, started here,
// and a second client's virtual ports standing for a device.
TEST(MidiPortsPeer, RtMidiEndpointsSendAndReceive) {
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "ALSA sequencer present; this test covers JACK";
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    {
        // Whatever happens below, MIDI and the tables are put back before the server stops.
        struct Restore {
            ~Restore() {
                ShutDownOSXCoreMidi();
                CaptureServices().Reset();
            }
        } restore;
        orvtest::InstallByteCapture();
        RegisterDeviceFramework();
        RtMidiOut deviceOut(RtMidi::UNIX_JACK, "devout");
        deviceOut.openVirtualPort("out");
        RtMidiIn deviceIn(RtMidi::UNIX_JACK, "devin");
        deviceIn.openVirtualPort("in");
        InitOSXCoreMidiWith(midi::MidiBackendKind::RtMidi);
        ASSERT_TRUE(haveCoreMidi());
        // The server makes the new connections within its next cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(GetMidiBackendKind(), midi::MidiBackendKind::RtMidi);
        long inId = FindMidiPortIDFromPartialName("devin in");
        ASSERT_NE(inId, 0);
        short outIndex = -1;
        for (short i = 0; i < getNumOSXMidiDevices(); ++i) {
            char text[256];
            getOSXMidiDevicesIndexed(i, text);
            if (std::string(text).find("devout out") != std::string::npos) outIndex = i;
        }
        ASSERT_GE(outIndex, 0);

        SERIALDEVICE out{};
        out.InputOutputType = kPortMidi;
        out.uniqueID = static_cast<int32_t>(inId);
        out.MidiChannel = 2;
        CheckForCTBDeviceName(&out, nullptr);
        ASSERT_EQ(out.InputOutputType, kPortMidi);
        uint8_t msg[] = {0xB0, 7, 100};
        std::vector<unsigned char> got;
        // A loaded server may make the connection later than its next cycles: a message sent
        // before it exists is lost, so the same message goes again every 200 ms until one arrives.
        for (int i = 0; i < 250 && got.empty(); ++i) {
            if (i % 10 == 0) MidiDataOutpDevice(msg, msg, 3, &out);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            deviceIn.getMessage(&got);
        }
        EXPECT_EQ(got, std::vector<unsigned char>({0xB1, 7, 100}));

        const unsigned char note[] = {0x90, 60, 1};
        std::vector<Byte> in;
        for (int i = 0; i < 250 && in.size() < 3; ++i) {
            if (i % 10 == 0 && in.empty()) deviceOut.sendMessage(note, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            auto more = TakeCapturedBytes();
            in.insert(in.end(), more.begin(), more.end());
        }
        ASSERT_GE(in.size(), 3u);
        EXPECT_EQ(in[0].kind, 4);
        EXPECT_EQ(in[0].port, outIndex);
        EXPECT_EQ(in[0].value, 0x90);
    }
}

// A time code generator that quits and starts again, over JACK: its port goes away and comes
// back under the same name; the program lists it again at the same place and connects to it,
// without being restarted.
TEST(MidiPortsPeer, ARestartedSourceIsFoundAndConnectedAgain) {
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "ALSA sequencer present; this test covers JACK";
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    {
        struct Restore {
            ~Restore() {
                ShutDownOSXCoreMidi();
                CaptureServices().Reset();
            }
        } restore;
        orvtest::InstallByteCapture();
        RegisterDeviceFramework();
        auto generator = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "mtcgen");
        generator->openVirtualPort("out");
        InitOSXCoreMidiWith(midi::MidiBackendKind::RtMidi);
        ASSERT_TRUE(haveCoreMidi());
        auto entry = [](const char* text) {
            for (short i = 0; i < getNumOSXMidiDevices(); ++i) {
                char name[256];
                getOSXMidiDevicesIndexed(i, name);
                if (std::string(name).find(text) != std::string::npos) return i;
            }
            return short{-1};
        };
        short index = -1;
        for (int i = 0; i < 50 && (index = entry("mtcgen out")) < 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ScanForAllInputsAndOutputsByDevicesEntity();
        }
        ASSERT_GE(index, 0);
        // Quarter frames from the generator until they arrive on its entry (the server connects
        // within its next cycles; a loaded one later).
        auto arrives = [&](RtMidiOut& out) {
            const unsigned char qf[] = {0xF1, 0x21};
            TakeCapturedBytes();
            for (int i = 0; i < 250; ++i) {
                if (i % 10 == 0) out.sendMessage(qf, 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                for (const Byte& b : TakeCapturedBytes())
                    if (b.kind == 4 && b.port == index && b.value == 0xF1) return true;
            }
            return false;
        };
        ASSERT_TRUE(arrives(*generator));

        generator.reset();  // the generator quits: its entry stays, offline
        bool offline = false;
        for (int i = 0; i < 100 && !offline; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            char name[256];
            getOSXMidiDevicesIndexed(index, name);
            offline = std::string(name).find("Offline") != std::string::npos;
        }
        EXPECT_TRUE(offline) << "the program saw the port go";

        generator = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "mtcgen");
        generator->openVirtualPort("out");
        EXPECT_TRUE(arrives(*generator)) << "the restarted generator reaches its entry again";
        EXPECT_EQ(entry("mtcgen out"), index);
    }
}

namespace {

// MIDI through a JACK server of the test's own, opened as the program opens it.
class MidiPortsOnJackPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "ALSA sequencer present; this test covers JACK";
        if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "jackd not installed";
        jack_ = std::make_unique<orvtest::MidiJackServer>();
        if (!jack_->up()) GTEST_SKIP() << "JACK server did not start";
        InitOSXCoreMidiWith(midi::MidiBackendKind::RtMidi);
        ASSERT_TRUE(haveCoreMidi());
    }
    void TearDown() override { ShutDownOSXCoreMidi(); }
    std::unique_ptr<orvtest::MidiJackServer> jack_;
};

}  // namespace

// The server goes away: the log says MIDI through JACK is off until it runs again. When JACK's
// client library is found stuck afterwards (by the sound, say), the log takes that back, once.
TEST_F(MidiPortsOnJackPeer, JackFoundStuckAfterTheServerWentAwayIsToldOnce) {
    constexpr const char* kOff = "MIDI through JACK is off until it runs again";
    constexpr const char* kStays = "MIDI through JACK stays off";
    const size_t offBefore = orvtest::StartupLogLinesWith(kOff).size();
    jack_->Stop();
    ASSERT_TRUE(orvtest::Eventually(10, [&] { return orvtest::StartupLogLinesWith(kOff).size() > offBefore; })) << "the loss was not told";
    EXPECT_EQ(orvtest::StartupLogLinesWith(kStays).size(), 0u);

    orv::platform::jack::MarkClientLibraryStuck();
    EXPECT_TRUE(orvtest::Eventually(5, [] { return orvtest::StartupLogLinesWith(kStays).size() > 0; })) << "the stuck library was not told";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a few more looks of the watch
    EXPECT_EQ(orvtest::StartupLogLinesWith(kStays).size(), 1u);
}

// The server goes away while libjack cannot close the MIDI client's JACK clients (shown by a server
// frozen with its socket file removed: the closing waits on it for ever). The loss is told, then,
// three seconds later, that MIDI through JACK stays off for the run; nothing is opened beside the
// stuck clients when a server runs again.
TEST_F(MidiPortsOnJackPeer, AServerGoneWhileItsClientsCannotBeClosedLeavesJackOffForTheRun) {
    constexpr const char* kOff = "MIDI through JACK is off until it runs again";
    constexpr const char* kStays = "MIDI through JACK stays off";
    const std::string socket = orv::platform::jack::ServerSocketPath();
    ASSERT_TRUE(orv::platform::jack::ServerSocketPresent(socket)) << socket;
    jack_->Pause();
    std::filesystem::remove(socket);
    ASSERT_TRUE(orvtest::Eventually(10, [&] { return orvtest::StartupLogLinesWith(kOff).size() > 0; })) << "the loss was not told";
    EXPECT_TRUE(orvtest::Eventually(10, [] { return orvtest::StartupLogLinesWith(kStays).size() > 0; })) << "the stuck closing was not told";
    EXPECT_TRUE(orv::platform::jack::ClientLibraryStuck());

    jack_->Kill();
    jack_->Start();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(orvtest::StartupLogLinesWith("MIDI through JACK is on again").size(), 0u);
    EXPECT_EQ(orvtest::StartupLogLinesWith(kStays).size(), 1u);
}
