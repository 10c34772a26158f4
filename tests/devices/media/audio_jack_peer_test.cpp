// The audio channels through a real JACK server (dummy driver at 44.1 kHz, 512-frame periods):
// a full-scale 1 kHz sine played at volume 512 and at 256, recorded by jack_rec from the
// program's JACK ports and measured by sox. A movie player's sound track the same way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/framework/framework_fixture.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/movie_device.h"
#include "devices/media/register.h"
#include "platform/audio/audio.h"
#include "platform/jack/jack_probe.h"
#include "shell/startup.h"
#include "support/jack_recording.h"
#include "support/jack_server.h"
#include "support/startup_log.h"
#include "support/test_support.h"

using namespace orv;

namespace {

class AudioJackPeer : public orvtest::FrameworkTest {
protected:
    // The sequencer and the media devices registered as the program registers them, their sound
    // going to the JACK server at 44.1 kHz in 512-frame periods.
    static void RegisterMediaDevicesOnJack() {
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        InitDeviceList();
        PanelKinds().Clear();
        RegisterMediaDevices();
        SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::RtAudio, 44100, 2, 512, false, "Test"}});
    }
    // The sound channels' panel with one channel, started on the JACK server as the program
    // starts it, with `file` loaded into it.
    void StartOneSoundChannel(const std::string& file) {
        RegisterMediaDevicesOnJack();
        PanelKinds().Find(kPanelCoreAudio)->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kCAPanelKind, 1), 1);
        InitCADevice();
        CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
        ASSERT_EQ(GetHaveCA(), 1);
        ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    }
    // A minute of a full-scale 1 kHz sine playing at volume 512 on one channel, as above.
    void PlayASineOnOneChannel() {
        const std::string file = (dir_.path() / "sine.aiff").string();
        ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 60 sine 1000 norm 2>/dev/null").c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(StartOneSoundChannel(file));
        GetCAChannel(0)->volume.store(512);
        CARealTime();
        WaitForCADirectReads();
        StartPlayback(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The channels' idle step, as the program runs it.
    static void IdleStep() {
        CARealTime();
        LoadCAPlaybackBuffers(0, 0);
        CheckCoreAudioDevices();
    }
};

TEST_F(AudioJackPeer, ASineAtFullAndHalfVolumeRecordsAtItsLevel) {
    if (const std::string why = orvtest::WhyNoJackPlayback({"jackd", "jack_rec", "jack_lsp", "sox"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(orvtest::ProgramAudioReachesJack, "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    const std::string file = (dir_.path() / "sine.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 20 sine 1000 norm 2>/dev/null").c_str()), 0);

    ASSERT_NO_FATAL_FAILURE(StartOneSoundChannel(file));
    char name[256];
    GetCAOutputChannelName(name, 0);
    EXPECT_EQ(std::string(name).find("Stream 0 Ch 1~2 JACK"), 0u) << name;

    // The program's two output ports.
    const std::vector<std::string> ports = orvtest::ProgramJackOutputPorts();
    ASSERT_EQ(ports.size(), 2u) << orvtest::ShellOutput("jack_lsp 2>&1");

    std::atomic<bool> stop{false};
    // The tick's and the main thread's refill steps.
    std::thread tick([&] {
        while (!stop.load()) {
            CARealTime();
            LoadCAPlaybackBuffers(0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    auto record = [&](int volume) {
        GetCAChannel(0)->volume.store(volume);
        StartPlayback(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return orvtest::RecordJackPorts((dir_.path() / ("rec" + std::to_string(volume) + ".wav")).string(), ports);
    };
    const std::string full = record(512);
    const std::string half = record(256);
    stop = true;
    tick.join();
    StopPlayback(0);
    const double rmsFull = orvtest::SoxStatValue(full, "RMS     amplitude");
    const double rmsHalf = orvtest::SoxStatValue(half, "RMS     amplitude");
    EXPECT_NEAR(rmsFull, 0.707, 0.01) << full;
    EXPECT_NEAR(orvtest::SoxStatValue(full, "Rough   frequency"), 1000, 20) << full;
    EXPECT_NEAR(20 * std::log10(rmsHalf / rmsFull), -6.02, 0.1) << half;
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

}  // namespace

namespace {

// The JACK server goes away under a playing channel (stopped, or killed: its socket left behind):
// one log line, the device marked not started, nothing else happens (no crash, the real-time
// operation goes on). When a server of that name runs again the device is opened again and the
// channel is heard again at its level, without a restart.
class AudioJackComebackPeer : public AudioJackPeer, public ::testing::WithParamInterface<bool> {};

TEST_P(AudioJackComebackPeer, ALostServerLeavesOneLogLineAndTheSoundComesBackWithIt) {
    if (const std::string why = orvtest::WhyNoJackPlayback({"jackd", "jack_rec", "jack_lsp", "sox"}); !why.empty())
        GTEST_SKIP() << why;
    const bool killed = GetParam();
    orvtest::JackServer jack(orvtest::ProgramAudioReachesJack, "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    ASSERT_NO_FATAL_FAILURE(PlayASineOnOneChannel());
    if (killed)
        jack.Kill();
    else
        jack.Stop();
    // Lines of the start-up log, written since this test started.
    constexpr const char* kLost = "stopped taking sound";
    constexpr const char* kBack = "is back; its audio channels play again";
    const size_t lostBefore = orvtest::StartupLogLinesWith(kLost).size(), backBefore = orvtest::StartupLogLinesWith(kBack).size();
    auto losses = [&] { return orvtest::StartupLogLinesWith(kLost).size() - lostBefore; };
    auto returns = [&] { return orvtest::StartupLogLinesWith(kBack).size() - backBefore; };
    for (int i = 0; i < 100 && losses() == 0; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (platform::jack::ClientLibraryStuck() ||
        (losses() == 0 && GetCADeviceStream(0) != nullptr && GetCADeviceStream(0)->IsRunning()))
        GTEST_SKIP() << orvtest::kJackClosingHung;
    for (int i = 0; i < 10; ++i) IdleStep();
    EXPECT_EQ(losses(), 1u);
    EXPECT_EQ(GetCADevice(0)->started.load(), 0);

    jack.Start();
    ASSERT_TRUE(jack.up()) << "JACK server did not start again";
    for (int i = 0; i < 200 && returns() == 0; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(returns(), 1u);
    EXPECT_EQ(GetCADevice(0)->started.load(), 1);
    const std::vector<std::string> ports = orvtest::ProgramJackOutputPorts();
    ASSERT_EQ(ports.size(), 2u) << orvtest::ShellOutput("jack_lsp 2>&1");
    std::atomic<bool> stop{false};
    std::thread tick([&] {
        while (!stop.load()) {
            IdleStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string back = orvtest::RecordJackPorts((dir_.path() / "back.wav").string(), ports);
    stop = true;
    tick.join();
    StopPlayback(0);
    EXPECT_NEAR(orvtest::SoxStatValue(back, "RMS     amplitude"), 0.707, 0.01) << back;
    EXPECT_NEAR(orvtest::SoxStatValue(back, "Rough   frequency"), 1000, 20) << back;
    EXPECT_EQ(losses(), 1u);
    EXPECT_EQ(returns(), 1u);
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

// libjack now and then leaves RtAudio's closing of a stream whose server went away waiting for
// ever, and the stream still says it runs. Shown here by a server frozen with its socket file
// removed: the callbacks stop, RtAudio is told nothing, and the server does not answer. The loss
// is still seen, within a few seconds: one log line that says to restart the program, JACK marked
// unusable for this run (no new client is opened beside the stuck one), and the stream left alone.
TEST_F(AudioJackPeer, AServerGoneWhileItsStreamStillSaysItRunsIsToldAndNotOpenedAgain) {
    if (const std::string why = orvtest::WhyNoJackPlayback({"jackd", "sox"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(orvtest::ProgramAudioReachesJack, "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    ASSERT_NO_FATAL_FAILURE(PlayASineOnOneChannel());
    const std::string socket = platform::jack::ServerSocketPath();
    ASSERT_TRUE(platform::jack::ServerSocketPresent(socket)) << socket;

    jack.Pause();
    std::filesystem::remove(socket);
    const size_t lostBefore = orvtest::StartupLogLinesWith("stopped taking sound").size();
    for (int i = 0; i < 200 && orvtest::StartupLogLinesWith("stopped taking sound").size() == lostBefore; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<std::string> lost = orvtest::StartupLogLinesWith("stopped taking sound");
    ASSERT_EQ(lost.size(), lostBefore + 1) << "the loss was not seen";
    EXPECT_NE(lost.back().find(platform::jack::kClientLibraryStuckText), std::string::npos) << lost.back();
    EXPECT_TRUE(platform::jack::ClientLibraryStuck());
    EXPECT_EQ(GetCADevice(0)->started.load(), 0);
    EXPECT_EQ(GetCADeviceStream(0), nullptr) << "the lost stream was not handed over for closing";

    // Even with a server answering again, nothing is opened beside the stuck client, and the
    // loss is not told again.
    jack.Kill();
    jack.Start();
    for (int i = 0; i < 60; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(orvtest::StartupLogLinesWith("is back").empty());
    EXPECT_EQ(orvtest::StartupLogLinesWith("stopped taking sound").size(), lostBefore + 1);
    EXPECT_TRUE(orvtest::StartupLogLinesWith("stays silent").empty());
    EXPECT_EQ(GetCADevice(0)->started.load(), 0);
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

// A server that stops is told as a loss until it runs again; when JACK's client library is found
// stuck afterwards (by another part of the program, or by the old stream's closing), the log
// takes that back once, and nothing is opened when a server runs again.
TEST_F(AudioJackPeer, JackFoundStuckAfterTheLossIsToldOnceAndTheDeviceStaysSilent) {
    if (const std::string why = orvtest::WhyNoJackPlayback({"jackd", "sox"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(orvtest::ProgramAudioReachesJack, "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    ASSERT_NO_FATAL_FAILURE(PlayASineOnOneChannel());
    jack.Stop();
    const size_t lostBefore = orvtest::StartupLogLinesWith("until its JACK server runs again").size();
    for (int i = 0; i < 100 && orvtest::StartupLogLinesWith("until its JACK server runs again").size() == lostBefore; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (platform::jack::ClientLibraryStuck()) GTEST_SKIP() << orvtest::kJackClosingHung;
    ASSERT_EQ(orvtest::StartupLogLinesWith("until its JACK server runs again").size(), lostBefore + 1) << "the loss was not told";

    jack.Start();
    ASSERT_TRUE(jack.up()) << "JACK server did not start again";
    platform::jack::MarkClientLibraryStuck();
    for (int i = 0; i < 80; ++i) {
        IdleStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::vector<std::string> stays = orvtest::StartupLogLinesWith("stays silent");
    ASSERT_EQ(stays.size(), 1u);
    EXPECT_NE(stays[0].find("CA Device 1"), std::string::npos) << stays[0];
    EXPECT_NE(stays[0].find(platform::jack::kClientLibraryStuckText), std::string::npos) << stays[0];
    EXPECT_TRUE(orvtest::StartupLogLinesWith("is back").empty());
    EXPECT_EQ(GetCADevice(0)->started.load(), 0);
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

INSTANTIATE_TEST_SUITE_P(ServerEnds, AudioJackComebackPeer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IsKilled" : "Stops"; });

}  // namespace

namespace {

// A movie with a 1 kHz sine as its sound track, played by cues on player 1: heard at 1000 Hz,
// 6 dB lower after a Volume cue of 128, silent after Stop.
TEST_F(AudioJackPeer, AMoviesSoundTrackIsHeardAtItsVolume) {
    if (const std::string why = orvtest::WhyNoJackPlayback({"jackd", "jack_rec", "jack_lsp", "sox", "ffmpeg"}); !why.empty()) GTEST_SKIP() << why;
    orvtest::JackServer jack(orvtest::ProgramAudioReachesJack, "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    const std::string movie = (dir_.path() / "sine.mov").string();
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i nullsrc=s=160x120:r=25:d=20 -f lavfi -i "
                           "sine=frequency=1000:sample_rate=44100:duration=20 -c:v qtrle -c:a pcm_s16be '" + movie +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);

    RegisterMediaDevicesOnJack();
    PanelKinds().Find(kPanelMovie)->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kMoviePanelKind, 1), 1);
    InitMoviesDevice();
    ASSERT_EQ(GetHaveCA(), 1);
    ASSERT_EQ(GetCAMovieOutput(), 0);
    const std::vector<std::string> ports = orvtest::ProgramJackOutputPorts();
    ASSERT_EQ(ports.size(), 2u) << orvtest::ShellOutput("jack_lsp 2>&1");

    // The tick (cues, fader steps) and the main thread's pass over the players.
    std::atomic<bool> stop{false};
    std::thread main([&] {
        for (int k = 0; !stop.load(); ++k) {
            MoviesRealTime();
            if (k % 3 == 0) AnyMovieCommands();
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    auto cue = [](short command, int16_t data1 = 0) {
        THE_SEQ_CUE c{};
        c.DeviceType = kMovieDevice;
        c.DeviceID = 0;
        c.Command = command;
        c.Data1 = data1;
        return c;
    };
    THE_SEQ_CUE load = cue(6);
    FILE_SPEC spec = FileSpecFromPath(movie);
    load.SpecialCueData = &spec;
    MoviesRealTimeControlOut(&load);
    THE_SEQ_CUE play = cue(2);
    MoviesRealTimeControlOut(&play);
    auto record = [&](const std::string& name) { return orvtest::RecordJackPorts((dir_.path() / (name + ".wav")).string(), ports); };
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string full = record("full");
    THE_SEQ_CUE volume = cue(8, 128);  // no fade time: the next fader step
    MoviesRealTimeControlOut(&volume);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string half = record("half");
    THE_SEQ_CUE halt = cue(1);
    MoviesRealTimeControlOut(&halt);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string stopped = record("stopped");
    stop = true;
    main.join();

    const double rmsFull = orvtest::SoxStatValue(full, "RMS     amplitude");
    const double rmsHalf = orvtest::SoxStatValue(half, "RMS     amplitude");
    EXPECT_GT(rmsFull, 0.05) << full;
    EXPECT_NEAR(orvtest::SoxStatValue(full, "Rough   frequency"), 1000, 20) << full;
    EXPECT_NEAR(20 * std::log10(rmsHalf / rmsFull), -6.02, 0.2) << half;
    EXPECT_NEAR(orvtest::SoxStatValue(half, "Rough   frequency"), 1000, 20) << half;
    EXPECT_LT(orvtest::SoxStatValue(stopped, "Maximum amplitude"), 0.0001) << stopped;
    ResetMoviesForTests(0);
    ResetCoreAudioForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

}  // namespace
