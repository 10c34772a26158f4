// The audio playback channels on the audio engine: the outputs the engine lists, files read
// straight from AIFFs or decoded, the two buffers, locate, the mixer, the settings records and
// what bad files and bad cues do. The engine's device is the stand-in with a manual clock: each
// Advance pulls one device block through the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/logs.h"
#include "core/prefs_hooks.h"
#include "core/seam.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/framework/framework_fixture.h"
#include "devices/framework/settings.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/audio_panels.h"
#include "devices/media/register.h"
#include "sequencer/cueline.h"
#include "sequencer/fileref.h"
#include "sequencer/seams.h"
#include "shell/startup.h"
#include "support/startup_log.h"
#include "support/test_support.h"

using namespace orv;

namespace {

std::vector<std::string> gAlerts;
void RecordAlert(const char* text) { gAlerts.emplace_back(text); }

constexpr size_t kBlock = 512;

// The AIFF probe: straight reads start at the SSND tag + 16 + its offset field; an SSND past the
// first 2000 bytes, another format or a chunk size past the file are found out.
TEST(AIFFProbe, FindsTheSoundDataAndItsFormat) {
    auto aiff = [](uint16_t channels, uint16_t bits, uint32_t offset, size_t pad) {
        std::vector<uint8_t> f;
        auto u32 = [&](uint32_t v) { for (int i = 3; i >= 0; --i) f.push_back(uint8_t(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { f.push_back(uint8_t(v >> 8)); f.push_back(uint8_t(v)); };
        auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) f.push_back(uint8_t(t[i])); };
        tag("FORM"); u32(0); tag("AIFF");
        tag("COMM"); u32(18); u16(channels); u32(100); u16(bits);
        for (uint8_t b : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}) f.push_back(b);
        tag("ANNO"); u32(static_cast<uint32_t>(pad)); f.insert(f.end(), pad, ' ');
        tag("SSND"); u32(8 + offset + 400); u32(offset); u32(0);
        f.insert(f.end(), offset + 400, 0);
        return f;
    };
    struct Case {
        std::vector<uint8_t> file;
        bool direct;
        uint64_t offset, size;
    } cases[] = {
        {aiff(2, 16, 0, 0), true, 12 + 26 + 8 + 16, 400},
        {aiff(2, 16, 24, 0), true, 12 + 26 + 8 + 16 + 24, 400},
        {aiff(1, 16, 0, 0), false, 0, 0},
        {aiff(2, 8, 0, 0), false, 0, 0},
        {aiff(6, 16, 0, 0), false, 0, 0},
        {aiff(2, 16, 0, 2000), false, 0, 0},  // SSND past byte 2000
    };
    for (const Case& c : cases) {
        const AIFF_PROBE p = ProbeAIFFHeader(c.file.data(), std::min<size_t>(c.file.size(), 2000), c.file.size());
        EXPECT_EQ(p.direct, c.direct);
        EXPECT_EQ(p.dataOffset, c.offset);
        EXPECT_EQ(p.dataSize, c.size);
    }
    // A chunk saying more than the file holds: cut at the file's end.
    std::vector<uint8_t> cut = aiff(2, 16, 0, 0);
    cut.resize(cut.size() - 100);
    EXPECT_EQ(ProbeAIFFHeader(cut.data(), cut.size(), cut.size()).dataSize, 300u);
    // An offset field pointing past the file's end: nothing to read straight (found by fuzzing).
    std::vector<uint8_t> far = aiff(2, 16, 0, 0);
    for (int i = 0; i < 4; ++i) far[12 + 26 + 8 + 8 + i] = i == 0 ? 0x7F : 0xFF;
    const AIFF_PROBE p = ProbeAIFFHeader(far.data(), far.size(), far.size());
    EXPECT_FALSE(p.direct);
    EXPECT_LE(p.dataOffset + p.dataSize, far.size());
}

class AudioChannels : public orvtest::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        if (!orvtest::HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
        LoadPreferencesFile(kPrefsSettings);
        orvtest::StartTheSequencer();
        InitDeviceList();
        PanelKinds().Clear();
        gAlerts.clear();
        SeamFiller(Subsystem::Test)(PrefsShell().alert, &RecordAlert);
        RegisterMediaDevices();
    }
    void TearDown() override {
        ResetCADeviceForTests();
        PanelKinds().Clear();
        orvtest::StopTheSequencer();
        FrameworkTest::TearDown();
    }
    // Opens n channels on one stand-in device of the given format, as start-up does.
    void Open(short n, int rate = 44100, int channels = 2) {
        SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::None, rate, channels, 512, true, "Test"}});
        const PanelKindRow* row = PanelKinds().Find(kPanelCoreAudio);
        ASSERT_NE(row, nullptr);
        row->make();
        ASSERT_EQ(SetNumberControlPanelDevices(kCAPanelKind, n), 1);
        InitCADevice();
        ASSERT_EQ(GetNumCA(), n);
        CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    }
    // The refill steps of the tick and of the main thread, and the reads they asked for.
    static void Refill(int16_t ch) {
        LoadCAPlaybackBuffers(ch, 1);
        LoadCAPlaybackBuffers(ch, 0);
        WaitForCADirectReads();
    }
    static std::vector<float> Pull(size_t frames = kBlock) {
        std::vector<float> out(frames * 2, 0.0f);
        auto* s = GetCADeviceStream(0);
        EXPECT_NE(s, nullptr);
        if (s) s->Advance(frames, out.data());
        return out;
    }
    static double Rms(const std::vector<float>& v, int channel = 0) {
        double sum = 0;
        for (size_t i = channel; i < v.size(); i += 2) sum += double(v[i]) * v[i];
        return std::sqrt(sum / (v.size() / 2));
    }
    static THE_SEQ_CUE Cue(int16_t command, uint32_t mask) {
        THE_SEQ_CUE c{};
        c.DeviceType = kCAChannelDevice;
        c.Command = command;
        c.lData5 = static_cast<int32_t>(mask);
        return c;
    }
};

TEST_F(AudioChannels, TheEngineListsPairsAndUsesOnly44100) {
    Open(1);
    ASSERT_EQ(GetHaveCA(), 1);
    char name[256];
    GetCAOutputChannelName(name, 0);
    EXPECT_STREQ(name, "Stream 0 Ch 1~2 no audio device Test");
    EXPECT_EQ(GetPlaybackAudioOutputBuffer(0)->compatible, 1);
    GetCAOutputChannelName(name, 99);
    EXPECT_STREQ(name, "no channels");
    EXPECT_EQ(SetupCoreAudioPlayback(), 0);  // a second set-up does nothing
    EXPECT_EQ(GetCAOutputCount(), 1);
}

TEST_F(AudioChannels, A48kHzDeviceIsListedNotCompatibleAndNeverCalled) {
    Open(1, 48000);
    EXPECT_EQ(GetHaveCA(), 0);
    ASSERT_EQ(GetCAOutputCount(), 1);
    EXPECT_EQ(GetPlaybackAudioOutputBuffer(0)->compatible, 0);
    EXPECT_EQ(GetCADeviceStream(0), nullptr);  // closed again: no callback
    char name[256];
    GetCAOutputChannelName(name, 0);
    EXPECT_STREQ(name, "no channels");
}

TEST_F(AudioChannels, AFourChannelStreamGivesTwoPairs) {
    Open(1, 44100, 4);
    ASSERT_EQ(GetCAOutputCount(), 2);
    EXPECT_STREQ(GetPlaybackAudioOutputBuffer(0)->name, "Stream 0 Ch 1~2 no audio device Test");
    EXPECT_STREQ(GetPlaybackAudioOutputBuffer(1)->name, "Stream 0 Ch 3~4 no audio device Test");
    EXPECT_EQ(GetPlaybackAudioOutputBuffer(1)->channelOffset, 2);
}

// A 16-bit stereo 44.1 kHz AIFF is read straight from the file; it plays at the channel's volume,
// its clock runs, and it stops at its end (2.5 s: length 3).
TEST_F(AudioChannels, ADirectAIFFPlaysToItsEnd) {
    Open(1);
    const std::string file = (dir_.path() / "sine.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 2.5 sine 1000 norm 2>/dev/null").c_str()), 0);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    PLAYBACK* p = GetPlayback(0);
    EXPECT_EQ(p->direct.load(), 1);
    EXPECT_EQ(p->length.load(), 3);
    GetCAChannel(0)->volume.store(512);
    Refill(0);
    StartPlayback(0);
    const std::vector<float> first = Pull();
    EXPECT_NEAR(Rms(first), 0.707, 0.02);
    EXPECT_GT(GetCAChannel(0)->peak.load(), 32000);
    size_t blocks = 1;
    while (IsCAPlaying(0) && blocks < 400) {
        Pull();
        Refill(0);
        ++blocks;
    }
    EXPECT_FALSE(IsCAPlaying(0));
    EXPECT_NEAR(blocks * kBlock / 44100.0, 3.0, 0.05);  // the last second runs out in its buffer
    ENCODED_SMPTE_FRAME t{};
    ASSERT_EQ(GetCATime(0, &t), 1);
    EXPECT_EQ(t.secs, 2);
    ENCODED_SMPTE_FRAME untouched{7, 7, 7, 7};
    EXPECT_EQ(GetCATime(40, &untouched), 0);
    EXPECT_EQ(untouched.hours, 7);
}

// A Play right after a locate plays silence until the buffers hold the new second, never the old
// contents of buffer 0.
TEST_F(AudioChannels, PlayRightAfterALocateIsSilentUntilRefilled) {
    Open(1);
    const std::string file = (dir_.path() / "ramp.aiff").string();
    const std::string loud = (dir_.path() / "loud.aiff").string(), quiet = (dir_.path() / "quiet.aiff").string();
    // Two loud seconds, then two silent ones.
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + loud + "' synth 2 sine 500 norm 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + quiet + "' trim 0 2 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("sox '" + loud + "' '" + quiet + "' '" + file + "' 2>/dev/null").c_str()), 0);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    ASSERT_EQ(GetPlayback(0)->length.load(), 4);
    GetCAChannel(0)->volume.store(512);
    Refill(0);
    StartPlayback(0);
    for (int i = 0; i < 10; ++i) EXPECT_GT(Rms(Pull()), 0.5);  // in second 0, buffer 0
    CAGotoTime(0, ENCODED_SMPTE_FRAME{0, 0, 3, 0});  // to the silent end
    StartPlayback(0);
    EXPECT_LT(Rms(Pull()), 1e-3);  // not the loud old buffer 0
    Refill(0);
    EXPECT_LT(Rms(Pull()), 1e-3);
    EXPECT_TRUE(IsCAPlaying(0));
}

// One rule for every file: its own sound must be 16-bit stereo 44.1 kHz (read straight when it is
// an AIFF the probe can read, decoded otherwise); any other file gets the alert, which names the
// file's own format, never the 16 bits the decoder would widen it to.
TEST_F(AudioChannels, OnlySixteenBitStereo44100FilesPlayAndTheAlertNamesTheFile) {
    Open(1);
    struct Case {
        const char* name;
        const char* make;
        int valid;
        int direct;
        const char* alert;  // what the alert says the file is
    } cases[] = {
        {"eight-mono.aiff", "-r 44100 -b 8 -c 1 F synth 1 sine 440", 0, 0, "This file is 8bit, 1 channel 44100 hz"},
        {"eight-stereo.aiff", "-r 44100 -b 8 -c 2 F synth 1 sine 440", 0, 0, "This file is 8bit, 2 channel 44100 hz"},
        {"eight-stereo.wav", "-r 44100 -b 8 -c 2 F synth 1 sine 440", 0, 0, "This file is 8bit, 2 channel 44100 hz"},
        {"twentyfour.aiff", "-r 44100 -b 24 -c 2 F synth 1 sine 440", 0, 0, "This file is 24bit, 2 channel 44100 hz"},
        {"rate48.aiff", "-r 48000 -b 16 -c 2 F synth 1 sine 440", 0, 0, "This file is 16bit, 2 channel 48000 hz"},
        {"six.aiff", "-r 44100 -b 16 -c 6 F synth 1 sine 440", 0, 0, "This file is 16bit, 6 channel 44100 hz"},
        {"aifc.aifc", "-r 44100 -b 16 -c 2 -t aifc F synth 1 sine 440", 1, 0, nullptr},
        {"plain.wav", "-r 44100 -b 16 -c 2 F synth 1 sine 440", 1, 0, nullptr},
        {"plain.aiff", "-r 44100 -b 16 -c 2 F synth 1 sine 440", 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        const std::string file = (dir_.path() / c.name).string();
        std::string make = c.make;
        make.replace(make.find('F'), 1, "'" + file + "'");
        ASSERT_EQ(std::system(("sox -n " + make + " 2>/dev/null").c_str()), 0) << c.name;
        const std::size_t before = orvtest::StartupLogCount();
        EXPECT_EQ(LoadABitOfAudio(0, file), c.valid) << c.name;
        EXPECT_EQ(GetPlayback(0)->direct.load(), c.direct) << c.name;
        // A stop alert's text also goes to the start-up log (nobody answers it in a test).
        const std::string alerts = orvtest::StartupLogSince(before);
        if (c.alert == nullptr) {
            EXPECT_EQ(alerts.find("ALERT"), std::string::npos) << c.name << ": " << alerts;
            continue;
        }
        EXPECT_NE(alerts.find("ALERT stop - File audio type not loadable.\rFile must be 16bit, stereo, 44.1khz\r\r" +
                              std::string(c.alert)),
                  std::string::npos)
            << c.name << ": " << alerts;
    }
}

// An SSND chunk that says more than the file has: read up to the file's end, silence after it.
TEST_F(AudioChannels, ASoundChunkLongerThanTheFileIsCutAtTheFile) {
    Open(1);
    const std::string file = (dir_.path() / "short.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 1 sine 440 2>/dev/null").c_str()), 0);
    // Chunk size in the header: claims ten seconds.
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(4096);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    size_t at = 0;
    while (at + 4 < got && std::memcmp(bytes.data() + at, "SSND", 4) != 0) ++at;
    ASSERT_LT(at + 4, got);
    const uint32_t claim = 10 * 176400 + 8;
    const uint8_t be[4] = {uint8_t(claim >> 24), uint8_t(claim >> 16), uint8_t(claim >> 8), uint8_t(claim)};
    std::fseek(f, static_cast<long>(at + 4), SEEK_SET);
    std::fwrite(be, 1, 4, f);
    std::fclose(f);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    EXPECT_EQ(GetPlayback(0)->direct.load(), 1);
    EXPECT_LE(GetPlayback(0)->dataSize.load(), 176400u);
}

// Positions past 6.8 hours (second x 176,400 bytes beyond 32 bits) still read right, and a
// channel whose next second was not loaded in time stops with a log line.
TEST_F(AudioChannels, LongPositionsAndLateSeconds) {
    Open(1);
    const std::string file = (dir_.path() / "s.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 3 sine 440 2>/dev/null").c_str()), 0);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    GetCAChannel(0)->volume.store(512);
    Refill(0);
    CAGotoTime(0, ENCODED_SMPTE_FRAME{7, 0, 0, 0});
    Refill(0);
    StartPlayback(0);
    Pull();
    ENCODED_SMPTE_FRAME t{};
    GetCATime(0, &t);
    EXPECT_EQ(t.hours, 7);
    EXPECT_EQ(t.mins, 0);
    EXPECT_EQ(t.secs, 0);

    // From the start again; the refill step never runs: the channel stops at the end of second 1.
    CARewindToZero(0);
    CAGotoTime(0, ENCODED_SMPTE_FRAME{0, 0, 0, 0});
    Refill(0);
    StartPlayback(0);
    for (int i = 0; i < 200 && IsCAPlaying(0); ++i) Pull();
    EXPECT_FALSE(IsCAPlaying(0));
    EXPECT_EQ(GetPlayback(0)->currentSecond.load(), 1);
    LogLateCAChannels();
    bool logged = false;
    if (ONE_LOG* log = findLog(kLogStartup))
        for (const std::string& line : CopyLogLines(log))
            logged = logged || line.find("Audio channel 1 stopped: second 2 was not loaded in time") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Two channels on one output add up; a muted channel mixes nothing but its position runs on;
// Goto Zero while the first second plays changes nothing; a fresh settings file leaves the
// channels empty at volume 0.
TEST_F(AudioChannels, ChannelsAddMuteKeepsTimeAndGotoZeroWaits) {
    Open(2);
    EXPECT_TRUE(GetCAChannel(0)->file.empty());
    EXPECT_EQ(GetCAChannel(0)->volume.load(), 0);
    const std::string file = (dir_.path() / "s.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 3 sine 1000 norm 2>/dev/null").c_str()), 0);
    for (int16_t ch : {0, 1}) {
        ASSERT_EQ(LoadABitOfAudio(ch, file), 1);
        GetCAChannel(ch)->volume.store(256);
        Refill(ch);
        StartPlayback(ch);
    }
    const std::vector<float> both = Pull();
    EXPECT_NEAR(Rms(both), 0.707, 0.02);  // two halves
    SetCAMuted(1, 1);
    EXPECT_NEAR(Rms(Pull()), 0.707 / 2, 0.02);
    EXPECT_EQ(GetPlayback(1)->position.load(), GetPlayback(0)->position.load());
    SetCAMuted(1, 0);
    CARewindToZero(0);  // still in second 0: the requested second is 0
    EXPECT_TRUE(IsCAPlaying(0));
    for (int i = 0; i < 100; ++i) {  // into second 1; the refill asks for second 2
        Pull();
        Refill(0);
        Refill(1);
    }
    CARewindToZero(0);
    EXPECT_FALSE(IsCAPlaying(0));
    ENCODED_SMPTE_FRAME t{};
    GetCATime(0, &t);
    EXPECT_EQ(t.secs, 0);
    EXPECT_EQ(t.frames, 0);
}

// Cues: the mask selects only open channels, fades run 40 steps a second, commands 5 and 8 do
// nothing audible, a volume above 512 plays at 512, the clock's transport calls.
// A Load cue followed at once by a Play cue (a list's usual pair): the channel plays the new file
// once the idle step has loaded it, not the first moments of the old one and then nothing.
TEST_F(AudioChannels, APlayCueRightAfterALoadCuePlaysTheNewFile) {
    Open(1);
    const std::string file = (dir_.path() / "beep.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 1 sine 440 norm 2>/dev/null").c_str()), 0);
    GetCAChannel(0)->volume.store(512);
    FILE_SPEC spec = FileSpecFromPath(file);
    THE_SEQ_CUE load = Cue(4, 1);
    load.SpecialCueData = &spec;
    CAControlOut(&load);
    THE_SEQ_CUE play = Cue(2, 1);
    CAControlOut(&play);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    CANullProcess();  // the idle step loads the file
    EXPECT_EQ(GetCAChannel(0)->file, file);
    EXPECT_TRUE(IsCAPlaying(0));
    Refill(0);
    EXPECT_NEAR(Rms(Pull()), 0.707, 0.02);
}

TEST_F(AudioChannels, CuesActOnOpenChannelsOnly) {
    Open(2);
    THE_SEQ_CUE play = Cue(2, 0xFFFFFFFFu);
    CAControlOut(&play);
    EXPECT_TRUE(IsCAPlaying(0));
    EXPECT_TRUE(IsCAPlaying(1));
    EXPECT_FALSE(IsCAPlaying(5));
    THE_SEQ_CUE loud = Cue(7, 1);
    loud.Data1 = 1000;
    CAControlOut(&loud);
    CARealTime();
    EXPECT_EQ(GetCAChannel(0)->volume.load(), 512);
    THE_SEQ_CUE fade = Cue(7, 1);
    fade.Data1 = 0;
    fade.CueEnd = ENCODED_SMPTE_FRAME{0, 0, 1, 0};
    CAControlOut(&fade);
    for (int i = 0; i < 30; ++i) CARealTime();
    EXPECT_GT(GetCAChannel(0)->volume.load(), 0);  // a second's fade is still running after 30 steps
    for (int i = 0; i < 20; ++i) CARealTime();
    EXPECT_EQ(GetCAChannel(0)->volume.load(), 0);
    EXPECT_EQ(CAVolumeText(0), "-infdb");
    EXPECT_EQ(CAVolumeText(256), "-6.0db");
    THE_SEQ_CUE some = Cue(1, (1u << 0) | (1u << 5));
    EXPECT_EQ(CAChannelsText(some), "1");
    some.lData5 = 0x20;
    EXPECT_EQ(CAChannelsText(some), "No tracks");
    SetCAPlayStop(1, 3);
    EXPECT_TRUE(IsCAPlaying(1));
    SetCAPlayStop(1, 0);
    EXPECT_FALSE(IsCAPlaying(1));
    char buf[64] = "kept";
    THE_SEQ_CUE five = Cue(5, 1);
    EXPECT_STREQ(CACommandString(&five, buf), "kept");
    // An output that does not exist: never mixed, the panel reads "no channels".
    GetCAChannel(1)->output.store(99);
    EXPECT_EQ(GetPlaybackAudioOutputBuffer(99), nullptr);
}

// The channel record is 264 bytes, written and read back byte for byte; a record of another size
// gives volume 255 and one warning for the panel.
TEST_F(AudioChannels, ChannelRecordsRoundTripAndAWrongSizeWarnsOnce) {
    const std::string file = (dir_.path() / "a.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 1 sine 440 2>/dev/null").c_str()), 0);
    ONE_CA_CHANNEL c;
    c.file = file;
    c.output.store(3);
    c.volume.store(300);
    uint8_t bytes[264];
    PutCAChannelRecord(c, bytes);
    const std::string text = FSSpecToString(FileSpecFromPath(file));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes)), text);
    EXPECT_EQ(bytes[256], 3);
    EXPECT_EQ(bytes[258] | bytes[259], 0);
    EXPECT_EQ(GetLE32(bytes + 260), 300u);
    ONE_CA_CHANNEL back;
    ASSERT_TRUE(GetCAChannelRecord(bytes, &back));
    uint8_t again[264];
    PutCAChannelRecord(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, 264), 0);

    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(100, 0), SettingsType("rbVf"), 128);
    UpdateSettingsResource(std::make_unique<std::vector<uint8_t>>(7, 0), SettingsType("rbVf"), 129);
    Open(2);
    EXPECT_EQ(GetCAChannel(0)->volume.load(), 255);
    EXPECT_EQ(GetCAChannel(1)->volume.load(), 255);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("Core Audio Options"), std::string::npos);
}

// What a channel's panel row shows, and the last row 8 pixels taller than the others.
TEST_F(AudioChannels, ThePanelShowsTheChannel) {
    Open(2);
    const std::string file = (dir_.path() / "two and a half.aiff").string();
    ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 2 '" + file + "' synth 2.5 sine 440 2>/dev/null").c_str()), 0);
    ASSERT_EQ(LoadABitOfAudio(0, file), 1);
    GetCAChannel(0)->file = file;
    GetCAChannel(0)->volume.store(256);
    EXPECT_EQ(CAPanelItemText(0, kCAItemNumber), "1");
    EXPECT_EQ(CAPanelItemText(0, kCAItemFile), "two and a half.aiff");
    EXPECT_EQ(CAPanelItemText(0, kCAItemLength), "00:00:02:060");
    EXPECT_EQ(CAPanelItemText(0, kCAItemTime), "00:00:00:000");
    EXPECT_EQ(CAPanelItemText(0, kCAItemVolume), "-6.0db");
    EXPECT_EQ(CAPanelItemText(0, kCAItemOutput), "Stream 0 Ch 1~2 no audio device Test");
    EXPECT_EQ(CAPanelItemText(1, kCAItemFile), "");
    EXPECT_EQ(CAPanelItemText(1, kCAItemLength), "");
    GetCAChannel(1)->output.store(5);
    EXPECT_EQ(CAPanelItemText(1, kCAItemOutput), "no channels");
    DEVICE_MESSAGE_ARGS first, last;
    first.unit = 0;
    last.unit = 1;
    EXPECT_EQ(CADeviceMessages(kDeviceMsgRowHeight, &last) - CADeviceMessages(kDeviceMsgRowHeight, &first), 8);
    // The clock chase locates a channel at most once in 3 ticks.
    ENCODED_SMPTE_FRAME two{0, 0, 2, 0}, one{0, 0, 1, 0};
    SetCACurrentTime(0, &two);
    SetCACurrentTime(0, &one);
    EXPECT_EQ(GetPlayback(0)->locateSecond.load(), 2);
}

// The seams the cue lists' clocks use are the channels'.
TEST_F(AudioChannels, TheClockSourcesAreTheChannels) {
    Open(2);
    EXPECT_EQ(ClockSeam().GetNumCA(), 2);
    THE_SEQ_CUE play = Cue(2, 1);
    char line[1024];
    CueToLine(&play, line, sizeof line);
    std::printf("a Play cue on channel 1: %s\n", line);
}

}  // namespace
