// The audio channels through a real JACK server (dummy driver at 44.1 kHz, 512-frame periods):
// a full-scale 1 kHz sine played at volume 512 and at 256, recorded by jack_rec from the
// program's JACK ports and measured by sox.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "devices/framework/framework_fixture.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/register.h"
#include "platform/audio/audio.h"
#include "shell/startup.h"
#include "support/jack_server.h"
#include "support/test_support.h"

using namespace orv;

namespace {

std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        ::pclose(p);
    }
    return out;
}

double StatValue(const std::string& stat, const std::string& name) {
    const size_t at = stat.find(name);
    if (at == std::string::npos) return -1;
    return std::atof(stat.c_str() + stat.find(':', at) + 1);
}

class AudioJackPeer : public orvtest::FrameworkTest {};

TEST_F(AudioJackPeer, ASineAtFullAndHalfVolumeRecordsAtItsLevel) {
    for (const char* p : {"jackd", "jack_rec", "jack_lsp", "sox"})
        if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
    std::string before;
    if (platform::audio::RtAudioUsable(&before) && before != "JACK") GTEST_SKIP() << "this machine plays through " << before;
    orvtest::JackServer jack(
        [] {
            std::string s;
            return platform::audio::RtAudioUsable(&s) && s == "JACK";
        },
        "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    const std::string file = (dir_.path() / "sine.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 20 sine 1000 norm 2>/dev/null").c_str()), 0);

    LoadPreferencesFile(kPrefsSettings);
    orvtest::StartTheSequencer();
    InitDeviceList();
    PanelKinds().Clear();
    RegisterMediaDevices();
    SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::RtAudio, 44100, 2, 512, false, "Test"}});
    PanelKinds().Find(kPanelCoreAudio)->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kCAPanelKind, 1), 1);
    InitCADevice();
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    ASSERT_EQ(GetHaveCA(), 1);
    char name[256];
    GetCAOutputChannelName(name, 0);
    EXPECT_EQ(std::string(name).find("Stream 0 Ch 1~2 JACK"), 0u) << name;
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);

    // The program's two output ports.
    std::vector<std::string> ports;
    std::istringstream lsp(Output("jack_lsp -p 2>/dev/null"));
    std::string line, last;
    for (std::string l; std::getline(lsp, l);) {
        if (l.find("properties:") != std::string::npos) {
            if (l.find("output") != std::string::npos && last.find("OrvaneTZ") != std::string::npos) ports.push_back(last);
        } else {
            last = l;
        }
    }
    ASSERT_EQ(ports.size(), 2u) << Output("jack_lsp 2>&1");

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
        const std::string wav = (dir_.path() / ("rec" + std::to_string(volume) + ".wav")).string();
        Output("jack_rec -f '" + wav + "' -d 2 '" + ports[0] + "' '" + ports[1] + "' >/dev/null 2>&1");
        return Output("sox '" + wav + "' -n remix 1 stat 2>&1");
    };
    const std::string full = record(512);
    const std::string half = record(256);
    stop = true;
    tick.join();
    StopPlayback(0);
    const double rmsFull = StatValue(full, "RMS     amplitude");
    const double rmsHalf = StatValue(half, "RMS     amplitude");
    EXPECT_NEAR(rmsFull, 0.707, 0.01) << full;
    EXPECT_NEAR(StatValue(full, "Rough   frequency"), 1000, 20) << full;
    EXPECT_NEAR(20 * std::log10(rmsHalf / rmsFull), -6.02, 0.1) << half;
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

}  // namespace

namespace {

// The JACK server goes away under a playing channel: one log line, the device marked not started,
// nothing else happens (no crash, the real-time operation goes on).
TEST_F(AudioJackPeer, ALostServerLeavesOneLogLine) {
    for (const char* p : {"jackd", "sox"})
        if (!orvtest::HaveProgram(p)) GTEST_SKIP() << p << " is not installed";
    std::string before;
    if (platform::audio::RtAudioUsable(&before) && before != "JACK") GTEST_SKIP() << "this machine plays through " << before;
    orvtest::JackServer jack(
        [] {
            std::string s;
            return platform::audio::RtAudioUsable(&s) && s == "JACK";
        },
        "44100", "512");
    ASSERT_TRUE(jack.up()) << "JACK server did not start";
    const std::string file = (dir_.path() / "sine.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 5 sine 1000 2>/dev/null").c_str()), 0);
    LoadPreferencesFile(kPrefsSettings);
    orvtest::StartTheSequencer();
    InitDeviceList();
    PanelKinds().Clear();
    RegisterMediaDevices();
    SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::RtAudio, 44100, 2, 512, false, "Test"}});
    PanelKinds().Find(kPanelCoreAudio)->make();
    ASSERT_EQ(SetNumberControlPanelDevices(kCAPanelKind, 1), 1);
    InitCADevice();
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    ASSERT_EQ(GetHaveCA(), 1);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    GetCAChannel(0)->volume.store(512);
    CARealTime();
    WaitForCADirectReads();
    StartPlayback(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    jack.Stop();
    auto count = [] {
        int n = 0;
        if (ONE_LOG* log = findLog(kLogStartup))
            for (const std::string& line : CopyLogLines(log)) n += line.find("stopped taking sound") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 100 && count() == 0; ++i) {
        CARealTime();
        CheckCoreAudioDevices();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < 10; ++i) {
        CARealTime();
        CheckCoreAudioDevices();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(GetCADevice(0)->started.load(), 0);
    ResetCADeviceForTests();
    PanelKinds().Clear();
    orvtest::StopTheSequencer();
}

}  // namespace
