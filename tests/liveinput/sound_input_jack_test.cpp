// Sound input over a real JACK server (dummy driver, a peer the tests start): a metronome client playing 1 kHz is
// connected to the input; the levels rise and, over a second, the spectrum peaks at 1 kHz.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/jack/jack_probe.h"
#include "shell/eventloop.h"
#include "sound_world.h"
#include "support/jack_server.h"
#include "support/startup_log.h"

namespace orv {
namespace {

// The program's sound input set to JACK, under a client name of its own.
void UseJackInput(const char* client) {
    platform::audio::AudioInputSource source;
    source.kind = platform::audio::AudioInputKind::RtAudio;
    source.clientName = client;
    SetSoundInputSource(source);
}

bool RunQuietly(const std::vector<std::string>& args) {
    std::string out;
    return orvtest::RunProgram(args, 5, &out) == 0;
}

TEST(SoundInputJackPeer, MetronomeToneRaisesLevelsAndPeaksAtItsBin) {
    if (!orvtest::HaveProgram("jackd") || !orvtest::HaveProgram("jack_metro") || !orvtest::HaveProgram("jack_connect"))
        GTEST_SKIP() << "JACK's programs are not installed";
    orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
    ASSERT_TRUE(server.up());
    orvtest::SoundWorld world;
    UseJackInput("orvsoundin");
    world.StartPanel();
    OrvaneSoundInputTurnOnOff(0, true);
    ASSERT_EQ(GetSoundInputStatus(0), 0) << SoundInputInfoText();
    ASSERT_NE(GetSoundInputStream(), nullptr);
    const int rate = GetSoundInputStream()->sampleRate();
    ASSERT_GT(rate, 0);

    orvtest::ChildProgram metro({"jack_metro", "-n", "orvmetro", "-f", "1000", "-b", "300", "-D", "180", "-A", "0.8"},
                                "/dev/null");
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i) {
        connected = RunQuietly({"jack_connect", "orvmetro:300_bpm", "orvsoundin:inport 0"});
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(connected);

    float loudest = 0.0f;
    std::vector<float> rowPeak(kSpectrumRows, 0.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        loudest = std::max(loudest, GetSoundChannelLevel(0));
        for (int r = 0; r < kSpectrumRows; ++r) rowPeak[r] = std::max(rowPeak[r], std::fabs(GetSoundSpectrumRow(r)));
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GT(loudest, 0.2f);
    int best = 2;  // the DC rows left out
    for (int r = 2; r < kSpectrumRows; ++r)
        if (rowPeak[r] > rowPeak[best]) best = r;
    const double expectedBin = 1000.0 * 512 / rate;
    EXPECT_LE(std::fabs(best / 2 - expectedBin), 1.0) << "row " << best << " rate " << rate;

    OrvaneSoundInputTurnOnOff(0, false);
    EXPECT_EQ(GetSoundInputStream(), nullptr);
}

// The server going away mid-stream: input stops delivering, switching off and on again is safe.
TEST(SoundInputJackPeer, ServerLostMidStream) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "no jackd";
    orvtest::SoundWorld world;
    UseJackInput("orvsoundlost");
    world.StartPanel();
    {
        orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
        ASSERT_TRUE(server.up());
        OrvaneSoundInputTurnOnOff(0, true);
        ASSERT_EQ(GetSoundInputStatus(0), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    OrvaneSoundInputTurnOnOff(0, false);
    OrvaneSoundInputTurnOnOff(0, true);
    EXPECT_NE(GetSoundInputStatus(0), 0);  // no server: no device
    OrvaneSoundInputTurnOnOff(0, false);
}

// The server stops (or is killed) while the input runs, then a server of the same name starts
// again: the idle pass's check says the input is lost, then opens it again, and its buffers
// reach the registered processing again.
std::atomic<int> gBuffers{0};
void CountBuffers(void*) { gBuffers.fetch_add(1); }

// The panel's JACK input as client `client`, its buffers counted by CountBuffers; answers the
// lost-input check as the program's idle pass runs it.
std::function<void()> UseCountedJackInput(orvtest::SoundWorld& world, const char* client) {
    UseJackInput(client);
    world.StartPanel();
    InstallTheExternalDefaultSoundInputProcessingProc(nullptr, &CountBuffers);
    const IdlePassRow* check = IdlePassRows().Find(IdlePassKey(Subsystem::LiveInput, 2));
    if (check == nullptr) {
        ADD_FAILURE() << "the sound input check is not on the idle pass";
        return [] {};
    }
    return [check] { check->run(0); };
}

// Switches the input on and waits for its first buffers.
void SwitchOnAndHear() {
    OrvaneSoundInputTurnOnOff(0, true);
    ASSERT_EQ(GetSoundInputStatus(0), 0) << SoundInputInfoText();
    ASSERT_TRUE(orvtest::Eventually(5, [] { return gBuffers.load() > 10; })) << "no buffers from the input";
}

class SoundInputComebackPeer : public ::testing::TestWithParam<bool> {};

TEST_P(SoundInputComebackPeer, TheInputComesBackWithItsServer) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "no jackd";
    const bool killed = GetParam();
    orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
    ASSERT_TRUE(server.up());
    orvtest::SoundWorld world;
    const std::function<void()> idle = UseCountedJackInput(world, "orvsoundback");
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndHear());

    if (killed)
        server.Kill();
    else
        server.Stop();
    const bool noticed = orvtest::Eventually(8, [&] {
        idle();
        return IsSoundInputLost();
    });
    if (platform::jack::ClientLibraryStuck() ||
        (!noticed && GetSoundInputStream() != nullptr && GetSoundInputStream()->IsRunning()))
        GTEST_SKIP() << orvtest::kJackClosingHung;
    EXPECT_TRUE(noticed) << "the lost input was not noticed";
    EXPECT_NE(SoundInputInfoText().find("Lost: waiting for JACK"), std::string::npos) << SoundInputInfoText();

    server.Start();
    ASSERT_TRUE(server.up());
    EXPECT_TRUE(orvtest::Eventually(10, [&] {
        idle();
        return !IsSoundInputLost();
    })) << "the input did not come back";
    const int before = gBuffers.load();
    EXPECT_TRUE(orvtest::Eventually(5, [&] { return gBuffers.load() > before + 10; })) << "no buffers after the return";
    EXPECT_EQ(SoundInputInfoText().find("Lost"), std::string::npos) << SoundInputInfoText();
    OrvaneSoundInputTurnOnOff(0, false);
    EXPECT_EQ(GetSoundInputStream(), nullptr);
}

// Switched off at once when the loss is noticed, while the lost stream is still being closed on its
// own thread: the switch waits for that closing, the input opens again on a server that runs again,
// and a second loss hands its stream to a new closing.
TEST(SoundInputJackPeer, ServerEndsAndTheInputIsSwitchedOffWhileItsStreamCloses) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "no jackd";
    orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
    ASSERT_TRUE(server.up());
    orvtest::SoundWorld world;
    const std::function<void()> idle = UseCountedJackInput(world, "orvsoundoff");
    // Whether the loss was noticed; `hung` when libjack left the stream's closing waiting.
    bool hung = false;
    auto loseServer = [&] {
        server.Kill();
        const bool noticed = orvtest::Eventually(8, [&] {
            idle();
            return IsSoundInputLost();
        });
        hung = platform::jack::ClientLibraryStuck() ||
               (!noticed && GetSoundInputStream() != nullptr && GetSoundInputStream()->IsRunning());
        return noticed;
    };

    OrvaneSoundInputTurnOnOff(0, true);
    ASSERT_EQ(GetSoundInputStatus(0), 0) << SoundInputInfoText();
    loseServer();
    if (hung) GTEST_SKIP() << orvtest::kJackClosingHung;
    ASSERT_TRUE(IsSoundInputLost()) << "the lost input was not noticed";
    OrvaneSoundInputTurnOnOff(0, false);
    EXPECT_FALSE(IsSoundInputLost());
    EXPECT_FALSE(platform::jack::ClientLibraryStuck());

    server.Start();
    ASSERT_TRUE(server.up());
    OrvaneSoundInputTurnOnOff(0, true);
    ASSERT_EQ(GetSoundInputStatus(0), 0) << SoundInputInfoText();
    const int before = gBuffers.load();
    EXPECT_TRUE(orvtest::Eventually(5, [&] { return gBuffers.load() > before + 10; })) << "no buffers after switching on";

    loseServer();
    if (hung) GTEST_SKIP() << orvtest::kJackClosingHung;
    ASSERT_TRUE(IsSoundInputLost()) << "the second loss was not noticed";
    server.Start();
    ASSERT_TRUE(server.up());
    EXPECT_TRUE(orvtest::Eventually(10, [&] {
        idle();
        return !IsSoundInputLost();
    })) << "the input did not come back after the second loss";
    OrvaneSoundInputTurnOnOff(0, false);
    EXPECT_EQ(GetSoundInputStream(), nullptr);
}

// A server gone while libjack leaves RtAudio's closing of the stream waiting (shown by a frozen
// server whose socket file is removed: the callbacks stop and RtAudio is told nothing): the loss is
// still seen, the log and the panel say to restart the program, and no new input is opened.
TEST(SoundInputJackPeer, AServerGoneWhileTheStreamStillSaysItRunsIsToldAndNotOpenedAgain) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "no jackd";
    orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
    ASSERT_TRUE(server.up());
    orvtest::SoundWorld world;
    const std::function<void()> idle = UseCountedJackInput(world, "orvsoundstuck");
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndHear());

    server.Pause();
    std::filesystem::remove(platform::jack::ServerSocketPath());
    EXPECT_TRUE(orvtest::Eventually(10, [&] {
        idle();
        return IsSoundInputLost();
    })) << "the lost input was not noticed";
    EXPECT_TRUE(platform::jack::ClientLibraryStuck());
    EXPECT_EQ(SoundInputInfoText(), "Lost: restart program");
    EXPECT_EQ(orvtest::StartupLogLinesWith("CA Input --- the sound input from", platform::jack::kClientLibraryStuckText).size(), 1u);

    server.Kill();
    server.Start();
    for (int i = 0; i < 6; ++i) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(IsSoundInputLost()) << "an input was opened beside the stuck one";
    OrvaneSoundInputTurnOnOff(0, false);
}

// A server that stops is told as a loss the input comes back from; when JACK's client library is
// found stuck afterwards (by another part of the program, or by the old stream's closing), the log
// and the panel take that back, once, and no input is opened when a server runs again.
TEST(SoundInputJackPeer, JackFoundStuckAfterTheLossIsToldOnceAndTheInputStaysOff) {
    if (!orvtest::HaveProgram("jackd")) GTEST_SKIP() << "no jackd";
    orvtest::JackServer server([] { return platform::jack::ServerRuns(); });
    ASSERT_TRUE(server.up());
    orvtest::SoundWorld world;
    const std::function<void()> idle = UseCountedJackInput(world, "orvsoundlater");
    ASSERT_NO_FATAL_FAILURE(SwitchOnAndHear());

    server.Stop();
    const bool noticed = orvtest::Eventually(8, [&] {
        idle();
        return IsSoundInputLost();
    });
    if (platform::jack::ClientLibraryStuck()) GTEST_SKIP() << orvtest::kJackClosingHung;
    ASSERT_TRUE(noticed) << "the lost input was not noticed";
    EXPECT_EQ(orvtest::StartupLogLinesWith("CA Input --- the sound input from", "it starts again when the server runs").size(), 1u);

    server.Start();
    ASSERT_TRUE(server.up());
    platform::jack::MarkClientLibraryStuck();
    for (int i = 0; i < 8; ++i) {
        idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(orvtest::StartupLogLinesWith("CA Input --- the sound input from", "stays off").size(), 1u);
    EXPECT_EQ(orvtest::StartupLogLinesWith("stays off", platform::jack::kClientLibraryStuckText).size(), 1u);
    EXPECT_TRUE(IsSoundInputLost()) << "an input was opened beside the stuck client";
    EXPECT_EQ(SoundInputInfoText(), "Lost: restart program");
    OrvaneSoundInputTurnOnOff(0, false);
}

INSTANTIATE_TEST_SUITE_P(ServerEnds, SoundInputComebackPeer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IsKilled" : "Stops"; });

}  // namespace
}  // namespace orv
