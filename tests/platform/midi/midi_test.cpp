#include "platform/midi/midi.h"

#include "platform/jack/jack_probe.h"

#include "support/midi_jack_server.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <rtmidi/RtMidi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orv::platform::midi;

namespace {

struct Received {
    std::mutex m;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> blocks;
    std::atomic<int> notifications{0};
    std::atomic<int> systemGone{0};
    std::atomic<int> systemBack{0};
};

void OnRead(void* ctx, int32_t source, const uint8_t* bytes, size_t n) {
    auto* r = static_cast<Received*>(ctx);
    std::lock_guard lock(r->m);
    r->blocks.emplace_back(source, std::vector<uint8_t>(bytes, bytes + n));
}

void OnNotify(void* ctx, int id) {
    if (id == 1) ++static_cast<Received*>(ctx)->notifications;
    if (id == 2) ++static_cast<Received*>(ctx)->systemGone;
    if (id == 3) ++static_cast<Received*>(ctx)->systemBack;
}

// The id the client lists for a device's port (a source or a destination), 0 when not listed.
int32_t ListedId(MidiClient& client, const std::string& device, const std::string& port, bool source) {
    for (const auto& d : client.Devices()) {
        for (const auto& e : d.entities) {
            for (const auto& x : source ? e.sources : e.destinations)
                if (d.name == device && x.name == port) return x.uniqueId;
        }
    }
    return 0;
}

// Other programs on the JACK server, standing for devices: jack_midiseq plays a note (90 40 40)
// on "devout:out" every quarter second, and jack_midi_dump prints what reaches
// "midi-monitor:input".
struct JackMidiDevices {
    explicit JackMidiDevices(const std::filesystem::path& dir)
        : made(std::filesystem::create_directories(dir)),
          dumpLog((dir / "dump.log").string()),
          sequencer({"jack_midiseq", "devout", "12000", "0", "64", "6000"}, (dir / "midiseq.log").string()),
          dump({"jack_midi_dump"}, dumpLog) {}
    bool Up() const { return orvtest::WaitForJackPort("devout:out") && orvtest::WaitForJackPort("midi-monitor:input"); }
    bool made;
    std::string dumpLog;
    orvtest::ChildProgram sequencer;
    orvtest::ChildProgram dump;
};

// As the program does: the source connected, the destination's output opened, then a note (90 40
// 5a) sent every half second until the listener printed it and the source's notes arrived.
void ExpectMidiBothWays(MidiClient& client, Received& r, const JackMidiDevices& devices) {
    const int32_t src = ListedId(client, "devout", "out", true);
    const int32_t dst = ListedId(client, "midi-monitor", "input", false);
    ASSERT_NE(src, 0);
    ASSERT_NE(dst, 0);
    ASSERT_TRUE(client.ConnectSource(src));
    std::string why;
    ASSERT_TRUE(client.PrepareDestination(dst, &why)) << why;
    {
        std::lock_guard lock(r.m);
        r.blocks.clear();
    }
    const unsigned char note[] = {0x90, 64, 90};
    int tries = 0;
    const bool both = orvtest::Eventually(10, [&] {
        if (tries++ % 10 == 0) client.Send(dst, note, 3);
        std::lock_guard lock(r.m);
        return !r.blocks.empty() && orvtest::ReadFile(devices.dumpLog).find("90 40 5a") != std::string::npos;
    });
    std::lock_guard lock(r.m);
    EXPECT_TRUE(both) << "heard from the source: " << r.blocks.size()
                      << " messages; the listener printed: " << orvtest::ReadFile(devices.dumpLog);
    ASSERT_FALSE(r.blocks.empty());
    EXPECT_EQ(r.blocks[0].first, src);
}

class LoopbackMidi : public ::testing::Test {
protected:
    void SetUp() override { loopback::Reset(); }
    void TearDown() override { loopback::Reset(); }
};

}  // namespace

TEST_F(LoopbackMidi, BuiltInBusEchoesWhatIsSent) {
    Received r;
    std::string why;
    auto client = CreateMidiClient(MidiBackendKind::Loopback, "test", OnRead, OnNotify, &r, &why);
    ASSERT_TRUE(client);
    auto devices = client->Devices();
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_TRUE(client->ConnectSource(loopback::BuiltInSource()));
    EXPECT_TRUE(client->IsDestination(loopback::BuiltInDestination()));
    EXPECT_FALSE(client->IsDestination(loopback::BuiltInSource()));
    const uint8_t note[] = {0x90, 60, 100};
    ASSERT_TRUE(client->Send(loopback::BuiltInDestination(), note, 3));
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].first, loopback::BuiltInSource());
    EXPECT_EQ(r.blocks[0].second, std::vector<uint8_t>(note, note + 3));
}

TEST_F(LoopbackMidi, ScriptedDevicesKeepTheirIdsAndNotifyClients) {
    Received r;
    auto client = CreateMidiClient(MidiBackendKind::Loopback, "test", OnRead, OnNotify, &r, nullptr);
    MidiDeviceInfo d;
    d.name = "Uno";
    d.manufacturer = "Maker";
    d.model = "M1";
    d.entities.resize(1);
    d.entities[0].destinations = {{0, "Port 1", false}, {0, "Port 2", false}};
    d.entities[0].sources = {{0, "Port 1", false}};
    MidiDeviceInfo added = loopback::AddDevice(d);
    EXPECT_EQ(r.notifications.load(), 1);
    int32_t dest2 = added.entities[0].destinations[1].uniqueId;
    int32_t src = added.entities[0].sources[0].uniqueId;
    EXPECT_NE(dest2, 0);
    // A rescan lists the same ids.
    auto again = client->Devices();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].entities[0].destinations[1].uniqueId, dest2);

    const uint8_t cc[] = {0xB0, 7, 127};
    ASSERT_TRUE(client->Send(dest2, cc, 3));
    EXPECT_EQ(loopback::TakeSent(dest2), std::vector<uint8_t>(cc, cc + 3));
    EXPECT_TRUE(loopback::TakeSent(dest2).empty());

    // Bytes from a source reach only clients connected to it.
    const uint8_t clock[] = {0xF8};
    EXPECT_TRUE(loopback::Inject(src, clock, 1));
    EXPECT_TRUE(r.blocks.empty());
    ASSERT_TRUE(client->ConnectSource(src));
    std::thread t([&] { loopback::Inject(src, clock, 1); });
    t.join();
    ASSERT_EQ(r.blocks.size(), 1u);

    loopback::RemoveDevice(added.uniqueId);
    EXPECT_EQ(r.notifications.load(), 2);
    EXPECT_FALSE(client->Send(dest2, cc, 3));
    EXPECT_FALSE(client->ConnectSource(src));
    EXPECT_FALSE(loopback::Inject(src, clock, 1));
}

TEST(MidiBackends, NamesAndUnavailableSystemIsReported) {
    MidiBackendKind k;
    EXPECT_TRUE(ParseMidiBackendName("LoopBack", &k));
    EXPECT_EQ(k, MidiBackendKind::Loopback);
    EXPECT_TRUE(ParseMidiBackendName("rtmidi", &k));
    EXPECT_EQ(k, MidiBackendKind::RtMidi);
    EXPECT_FALSE(ParseMidiBackendName("coremidi", &k));
    std::string why;
    if (!RtMidiUsable(&why)) {
        // Never crashes without a MIDI system: the client is simply not made.
        auto c = CreateMidiClient(MidiBackendKind::RtMidi, "test", OnRead, nullptr, nullptr, &why);
        EXPECT_FALSE(c);
        EXPECT_FALSE(why.empty());
    }
}

// Real ports on a JACK server with the dummy driver, started by the test.
TEST(RtMidiPeer, JackVirtualPortsSendAndReceive) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    if (!orvtest::HaveProgram("jack_midiseq")) GTEST_SKIP() << "jack_midiseq not installed";
    std::string why;
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    {
        // Other programs' ports stand for a device: jack_midiseq plays a note (90 40 40) on
        // "devout:out" every quarter second, and a virtual input listens on "devin:in".
        orvtest::TempDir dir;
        orvtest::ChildProgram deviceOut({"jack_midiseq", "devout", "12000", "0", "64", "6000"},
                                        (dir.path() / "midiseq.log").string());
        ASSERT_TRUE(orvtest::WaitForJackPort("devout:out"));
        RtMidiIn deviceIn(RtMidi::UNIX_JACK, "devin");
        deviceIn.openVirtualPort("in");
        Received r;
        auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, nullptr, &r, &why);
        ASSERT_TRUE(client) << why;
        int32_t src = 0, dst = 0;
        for (const auto& d : client->Devices()) {
            for (const auto& e : d.entities) {
                for (const auto& x : e.sources) {
                    if (d.name == "devout" && x.name == "out") src = x.uniqueId;
                }
                for (const auto& x : e.destinations) {
                    if (d.name == "devin" && x.name == "in") dst = x.uniqueId;
                }
            }
        }
        ASSERT_NE(src, 0);
        ASSERT_NE(dst, 0);
        // Ids survive a rescan.
        int32_t srcAgain = 0;
        for (const auto& d : client->Devices()) {
            for (const auto& e : d.entities) {
                for (const auto& x : e.sources) {
                    if (x.uniqueId == src) srcAgain = src;
                }
            }
        }
        EXPECT_EQ(srcAgain, src);
        // As the program does: the source connected and the destination's output opened ahead of
        // the first message (a JACK connection is live a moment after it is asked for).
        ASSERT_TRUE(client->ConnectSource(src));
        ASSERT_TRUE(client->PrepareDestination(dst));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const unsigned char note[] = {0x90, 64, 90};
        std::vector<unsigned char> got;
        // The note goes again every half second until it is heard: on a loaded machine the
        // server (not real-time here) runs late, and JACK drops what a late client wrote.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            if (got.empty() && i % 25 == 0) {
                ASSERT_TRUE(client->Send(dst, note, 3));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (got.empty()) deviceIn.getMessage(&got);
            std::lock_guard lock(r.m);
            if (!r.blocks.empty() && !got.empty()) break;
        }
        EXPECT_EQ(got, std::vector<unsigned char>(note, note + 3));
        std::lock_guard lock(r.m);
        ASSERT_FALSE(r.blocks.empty());
        EXPECT_EQ(r.blocks[0].first, src);
        const std::vector<uint8_t> on{0x90, 0x40, 0x40}, off{0x80, 0x40, 0x40};
        EXPECT_TRUE(r.blocks[0].second == on || r.blocks[0].second == off) << r.blocks[0].second.size();
    }
}

// Outputs opened and closed again while their messages are still on the way: the closing must
// never race the JACK process cycle that is sending them.
TEST(RtMidiPeer, JackOutputsClosedWhileTheyPlayEndCleanly) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    RtMidiIn deviceIn(RtMidi::UNIX_JACK, "devin");
    deviceIn.openVirtualPort("in");
    std::atomic<int> heard{0};
    deviceIn.setCallback([](double, std::vector<unsigned char>*, void* n) { ++*static_cast<std::atomic<int>*>(n); },
                         &heard);
    int opened = 0;
    for (int round = 0; round < 40; ++round) {
        std::string why;
        auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, nullptr, nullptr, &why);
        ASSERT_TRUE(client) << why;
        int32_t dst = 0;
        for (const auto& d : client->Devices()) {
            for (const auto& e : d.entities) {
                for (const auto& x : e.destinations) {
                    if (d.name == "devin" && x.name == "in") dst = x.uniqueId;
                }
            }
        }
        ASSERT_NE(dst, 0);
        // A loaded server may refuse a client now and then; the program tries again at its
        // next message.
        if (!client->PrepareDestination(dst)) continue;
        ++opened;
        for (int i = 0; i < 200; ++i) {
            const unsigned char note[] = {0x90, static_cast<unsigned char>(i % 128), 90};
            client->Send(dst, note, 3);
            // Two periods of the server after the first half: those notes are played, and the
            // second half is still queued when the client closes.
            if (i == 99) std::this_thread::sleep_for(std::chrono::milliseconds(12));
        }
        client.reset();  // at once, with the second half of the notes still queued
    }
    EXPECT_GT(opened, 30);
    EXPECT_GT(heard.load(), 0);
}

// A destination that went away after it was listed: opening its output fails with a reason the
// program can log, and sends answer false rather than vanish silently.
TEST(RtMidiPeer, AnOutputThatCannotBeOpenedSaysWhy) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    std::string why;
    auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, nullptr, nullptr, &why);
    ASSERT_TRUE(client) << why;
    int32_t dst = 0;
    {
        RtMidiIn deviceIn(RtMidi::UNIX_JACK, "devin");
        deviceIn.openVirtualPort("in");
        for (const auto& d : client->Devices()) {
            for (const auto& e : d.entities) {
                for (const auto& x : e.destinations) {
                    if (d.name == "devin" && x.name == "in") dst = x.uniqueId;
                }
            }
        }
        ASSERT_NE(dst, 0);
    }  // the device leaves before the program's first message to it
    why.clear();
    EXPECT_FALSE(client->PrepareDestination(dst, &why));
    EXPECT_NE(why.find("devin:in"), std::string::npos) << why;
    const unsigned char note[] = {0x90, 64, 90};
    EXPECT_FALSE(client->Send(dst, note, 3));
}

// The JACK server stopping under the client: the owner is told once, so that the operator learns
// why MIDI went quiet; the client still closes. Its clients of the lost server are closed a second
// later: nothing is then left open, and the quit ends as usual.
TEST(RtMidiPeer, AJackServerThatStopsIsReportedOnce) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    Received r;
    std::string why;
    auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, OnNotify, &r, &why);
    ASSERT_TRUE(client) << why;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(r.systemGone.load(), 0) << "told while the server runs";
    jack.Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (r.systemGone.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.systemGone.load(), 1);
    while (client->TakePortsChanged()) {
    }  // the ports that went with the server
    // The closing of the lost clients asks the owner to list again.
    const bool closed = orvtest::Eventually(10, [&] { return client->TakePortsChanged(); });
    EXPECT_TRUE(closed) << "the clients of the lost server were not closed";
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(r.systemGone.load(), 1) << "told more than once";
    const bool leftBefore = orv::platform::jack::ClientsLeftOpenAtQuit();
    client.reset();
    if (closed && !leftBefore && !orv::platform::jack::ClientLibraryStuck()) {
        EXPECT_FALSE(orv::platform::jack::ClientsLeftOpenAtQuit()) << "nothing was left open, yet the quit is told so";
    }
}

// A JACK server that stops answering (frozen here; wedged under load it does the same) while a
// client has an output open: closing the client, as the program's quit does, must not wait for
// the server's reply for ever. The client runs in a child process, which cannot close its own
// device port either and leaves without it.
TEST(RtMidiPeer, AClientWhoseServerStopsAnsweringStillCloses) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    const pid_t child = ::fork();
    if (child == 0) {
        auto* deviceIn = new RtMidiIn(RtMidi::UNIX_JACK, "devin");  // left open: the server is frozen
        deviceIn->openVirtualPort("in");
        std::string why;
        auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, nullptr, nullptr, &why);
        if (!client) ::_exit(2);
        int32_t dst = 0;
        for (const auto& d : client->Devices())
            for (const auto& e : d.entities)
                for (const auto& x : e.destinations)
                    if (d.name == "devin" && x.name == "in") dst = x.uniqueId;
        if (dst == 0 || !client->PrepareDestination(dst)) ::_exit(2);
        const unsigned char note[] = {0x90, 64, 90};
        client->Send(dst, note, 3);
        jack.Pause();
        client.reset();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    jack.Stop();
    ASSERT_TRUE(ended) << "closing the client waited 30 s for a server that does not answer";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the loaded server did not take the client's output";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The JACK server ends under a client that has a source connected and an output open, and a
// server of the same name starts again: the owner is told once that it went away and once that it
// is back, the ports are listed again, and MIDI goes both ways as before. A server that was
// killed leaves its socket file behind and is noticed all the same.
enum class ServerEnd { Stops, IsKilled };

class JackComebackRtMidiPeer : public ::testing::TestWithParam<ServerEnd> {};

TEST_P(JackComebackRtMidiPeer, TheClientComesBackWithTheServer) {
    if (const std::string whyNot = orvtest::WhyNoJackMidiListener(); !whyNot.empty()) GTEST_SKIP() << whyNot;
    if (!orvtest::HaveProgram("jack_midiseq")) GTEST_SKIP() << "jack_midiseq not installed";
    orvtest::MidiJackServer jack;
    if (!jack.up()) GTEST_SKIP() << "JACK server did not start";
    orvtest::TempDir dir;
    Received r;
    std::string why;
    auto client = CreateMidiClient(MidiBackendKind::RtMidi, "orvtest", OnRead, OnNotify, &r, &why);
    ASSERT_TRUE(client) << why;
    {
        JackMidiDevices devices(dir.path() / "first");
        ASSERT_TRUE(devices.Up());
        ExpectMidiBothWays(*client, r, devices);
        if (GetParam() == ServerEnd::Stops)
            jack.Stop();
        else
            jack.Kill();
        EXPECT_TRUE(orvtest::Eventually(6, [&] { return r.systemGone.load() > 0; })) << "not told that the server went away";
    }  // the devices end with their server
    EXPECT_TRUE(orvtest::Eventually(5, [&] { return client->Devices().empty(); })) << "ports of the old server still listed";
    const uint8_t note[] = {0x90, 64, 90};
    EXPECT_FALSE(client->Send(ListedId(*client, "midi-monitor", "input", false), note, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(r.systemGone.load(), 1) << "told more than once";
    EXPECT_EQ(r.systemBack.load(), 0) << "told it is back while no server runs";
    while (client->TakePortsChanged()) {
    }

    jack.Start();
    ASSERT_TRUE(jack.up()) << "the JACK server did not start again";
    ASSERT_TRUE(orvtest::Eventually(5, [&] { return r.systemBack.load() > 0; })) << "not told that the server is back";
    EXPECT_TRUE(orvtest::Eventually(3, [&] { return client->TakePortsChanged(); })) << "the owner is not asked to list again";
    JackMidiDevices devices(dir.path() / "second");
    ASSERT_TRUE(devices.Up());
    ASSERT_TRUE(orvtest::Eventually(5, [&] { return ListedId(*client, "midi-monitor", "input", false) != 0; }));
    ExpectMidiBothWays(*client, r, devices);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(r.systemGone.load(), 1);
    EXPECT_EQ(r.systemBack.load(), 1);
    client.reset();
}

INSTANTIATE_TEST_SUITE_P(ServerEnds, JackComebackRtMidiPeer, ::testing::Values(ServerEnd::Stops, ServerEnd::IsKilled),
                         [](const auto& info) { return info.param == ServerEnd::Stops ? "Stops" : "IsKilled"; });
