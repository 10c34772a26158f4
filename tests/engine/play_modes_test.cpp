#include <gtest/gtest.h>

#include <vector>

#include "app/wiring.h"
#include "colourfx/options.h"
#include "core/logs.h"
#include "devices/midi/ltc_decoder.h"
#include "devices/midi/mtc_reader.h"
#include "devices/midi/smpte_reader.h"
#include "support/ltc_signal.h"
#include "support/engine_test_support.h"

namespace {

using namespace orv;

void SetP(int p, float v) { GetGLMovie(0)->parameters[static_cast<size_t>(p)].value.store(v); }
float GetP(int p) { return GetGLMovie(0)->parameters[static_cast<size_t>(p)].value.load(); }

class PlayModes : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ResetEngineState(); }

    static std::vector<int> Steps(int mode, float in, float out, int speed, int frames, float start, int count) {
        GetGLMovie(0)->frameCount = frames;
        SetP(16, static_cast<float>(mode));
        SetP(30, in);
        SetP(31, out);
        SetP(1, static_cast<float>(speed));
        SetP(37, start);
        std::vector<int> seq;
        for (int i = 0; i < count; ++i) {
            CalculateCurrentNextMovieFrame_4_06(0);
            seq.push_back(static_cast<int>(GetP(37)));
        }
        return seq;
    }
};

TEST_F(PlayModes, NextFrameSequencesByModeRangeAndSpeed) {
    struct Case {
        const char* name;
        int mode;
        float in, out;
        int speed, frames;
        float start;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"loop forward wraps at the out point", 2, 2, 6, 0, 10, 4, {5, 2, 3, 4, 5, 2}},
        {"once forward stops on the last frame", 4, 2, 6, 0, 10, 4, {5, 5, 5}},
        {"loop reverse wraps to the end", 3, 2, 6, 0, 10, 3, {2, 5, 4, 3}},
        {"once reverse stops on the first frame", 5, 2, 6, 0, 10, 3, {2, 2, 2}},
        {"bounce turns at both ends", 9, 0, 4, 0, 10, 1, {2, 3, 3, 2, 1, 0, 0, 1}},
        {"in equal to out runs to the end of the movie", 2, 7, 7, 0, 10, 7, {8, 9, 7}},
        {"out below in runs to the end of the movie", 2, 7, 3, 0, 10, 8, {9, 7}},
        {"current frame outside the range is brought in", 2, 2, 6, 0, 10, 9, {2, 3}},
        {"half speed moves every other step", 2, 0, 0, 66, 10, 0, {0, 1, 1, 2, 2, 3}},
        {"speed value 1 stands still", 2, 0, 0, 1, 10, 3, {3, 3, 3}},
        {"speed value 255 moves two frames", 2, 0, 0, 255, 10, 3, {5, 7, 9, 0}},
        {"in frame", 0, 3, 8, 0, 10, 5, {3, 3}},
        {"out frame", 1, 3, 8, 0, 10, 5, {8, 8}},
        {"stop holds", 6, 0, 0, 0, 10, 4, {4, 4}},
        {"step once forward moves once", 62, 0, 0, 0, 10, 4, {5, 5, 5}},
        {"step once loop forward wraps", 60, 0, 0, 0, 10, 9, {0, 0}},
        {"step once reverse", 63, 0, 0, 0, 10, 4, {3, 3}},
        {"unknown mode leaves the frame", 999, 0, 0, 0, 10, 4, {4, 4}},
        {"negative mode leaves the frame", -5, 0, 0, 0, 10, 4, {4, 4}},
        {"random over an empty range stays at its start", 7, 10, 0, 0, 10, 10, {10, 10}},
        {"random over a reversed range stays at its start", 7, 12, 0, 0, 10, 12, {12, 12}},
        {"sine at the centre", 8, 0, 10, 0, 10, 0, {5}},
        {"intensity gate holds at intensity 0", 10, 0, 0, 0, 10, 4, {4, 4}},
    };
    for (const Case& c : cases) {
        orvtest::ResetEngineState();
        if (c.mode == 10) SetP(7, 0.0f);
        EXPECT_EQ(Steps(c.mode, c.in, c.out, c.speed, c.frames, c.start, static_cast<int>(c.expected.size())), c.expected)
            << c.name;
    }
}

TEST_F(PlayModes, RandomStaysInsideItsRange) {
    const auto seq = Steps(7, 2, 6, 0, 10, 3, 50);
    for (int f : seq) {
        EXPECT_GE(f, 2);
        EXPECT_LT(f, 6);
    }
}

TEST_F(PlayModes, RetriggerWaitsAtTheStartAndRestartsWhenIntensityRises) {
    SetP(7, 0.002f);  // below 1/300: written back as 0, the layer waits at its restart frame
    auto seq = Steps(40, 2, 6, 0, 10, 4, 2);
    EXPECT_EQ(seq, (std::vector<int>{2, 2}));
    EXPECT_EQ(GetP(7), 0.0f);
    SetP(7, 1.0f);
    for (int expected : {2, 3, 4, 5, 2}) {
        CalculateCurrentNextMovieFrame_4_06(0);
        EXPECT_EQ(static_cast<int>(GetP(37)), expected);
    }
}

TEST_F(PlayModes, StepModeStepsAgainOnlyAfterLeavingIt) {
    Steps(62, 0, 0, 0, 10, 4, 3);
    EXPECT_EQ(GetP(37), 5.0f);
    SetP(16, 6);
    CalculateCurrentNextMovieFrame_4_06(0);
    SetP(16, 62);
    CalculateCurrentNextMovieFrame_4_06(0);
    EXPECT_EQ(GetP(37), 6.0f);
}

TEST_F(PlayModes, PlayModeTableAndSpeeds) {
    EXPECT_EQ(GetNumVideoPlayModes(), 93);
    EXPECT_EQ(FindCurrentVideoPlayModeIndex(33), 90);
    EXPECT_EQ(FindCurrentVideoPlayModeIndex(24), 0);
    EXPECT_EQ(FindCurrentVideoPlayModeNameFromPlayMode(24), nullptr);
    EXPECT_STREQ(FindCurrentVideoPlayModeNameFromPlayMode(0), "InFrame");
    EXPECT_STREQ(FindCurrentVideoPlayModeNameFromPlayMode(9), "PlayLoop FW-RW ");
    EXPECT_STREQ(FindCurrentVideoPlayModeNameFromPlayMode(119), "SyncToID 40");
    EXPECT_STREQ(GetPlayModeStringForIndex(92), "Sound Intensity");
    EXPECT_EQ(GetPlayModeStringForIndex(11), nullptr);
    EXPECT_EQ(GetPlayModeStringForIndex(93), nullptr);
    EXPECT_FLOAT_EQ(GetMoviePlayspeedTimingIncrement(0), 1.0f);
    EXPECT_FLOAT_EQ(GetMoviePlayspeedTimingIncrement(1), 0.0f);
    EXPECT_FLOAT_EQ(GetMoviePlayspeedTimingIncrement(130), 1.0f);
    EXPECT_FLOAT_EQ(GetMoviePlayspeedTimingIncrement(255), 2.0f);
    EXPECT_STREQ(GetPlayspeedOverideIndex(1)->name, "high speed 0 -> 500%%");
    EXPECT_EQ(GetPlayspeedOverideIndex(10), nullptr);
    // Per-layer table codes as the layer's options menu sets them, through the program's wiring.
    WireProgram(WiringOptions{.startWindowToolkit = false});
    struct Case {
        int code, value;
        float speed;
    };
    const Case cases[] = {{70, 14, 1.0f}, {70, 2, 0.5f}, {70, 26, 2.0f}, {1, 255, 5.0f}, {2, 192, 0.0f},
                          {50, 6, 0.99916667f}, {50, 255, 0.998001f}, {99, 130, 1.0f}, {10, 2, 0.8333333f}};
    for (const Case& c : cases) {
        DoLayerOptionsMenuChoice(0, 3000 + c.code);
        ASSERT_EQ(GetLayerPlaySpeedOveride(0), c.code);
        EXPECT_NEAR(GetMoviePlayspeedTimingIncrementUserDefinable(0, c.value), c.speed, 1e-5) << c.code << "/" << c.value;
    }
    ResetLayerOptions();
    ResetAllSeams();
}

TEST_F(PlayModes, MovieTimeFromFrameWrapsAndSkipsRepeats) {
    ONEGLMOVIE* m = GetGLMovie(0);
    static const int64_t times[10] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    ORV_MOVIE movie;  // no file: the seek only asks the layer's movie for the frame
    m->frameCount = 10;
    m->frameTimes = times;
    m->movie = &movie;
    m->requestedFrame = -1;
    EXPECT_TRUE(SetOrvIIIMovieTimeFromFrame(0, 13));
    EXPECT_EQ(movie.requestedTime, 300);
    EXPECT_EQ(movie.requestedIndex, 3);
    EXPECT_TRUE(movie.drawPending);
    movie.drawPending = false;
    EXPECT_FALSE(SetOrvIIIMovieTimeFromFrame(0, 3));
    EXPECT_FALSE(movie.drawPending);  // the same frame again: no second seek
    m->movie = nullptr;
    m->frameTimes = nullptr;
    m->frameCount = 0;
    EXPECT_FALSE(SetOrvIIIMovieTimeFromFrame(0, 3));
}

// ---- External clocks of the program's wiring: the MIDI time code and audio timecode readers ----

// The frame of the MIDI time code reader's last sample, as the layers read it.
int SampledMidiTimecodeFrame() {
    ORV_CLOCK_TIME t;
    int32_t rate = 0;
    EXPECT_TRUE(EngineClocks().GetMTCSampledTimeNoConvert(&t, 0, &rate));
    EXPECT_EQ(rate, 25);
    return (t.minutes * 60 + t.seconds) * 25 + t.frames;
}

// The MIDI time code reader of the program's wiring, fed the quarter-frame bytes its input port
// hands on: a source running at 25 frames per second from `frame` until it locks, then sampled as
// the render frame samples it. Answers the clock frame the layers read.
int RunMidiTimecodeTo(int frame) {
    ResetMTCReadersForTests(1);
    for (int c = 0; c < 8; ++c, frame += 2) {
        const int hours = (frame / 90000) | (1 << 5);  // rate code 1: 25 frames per second
        const int mins = (frame / 1500) % 60, secs = (frame / 25) % 60, frames = frame % 25;
        for (const int b : {0x00 | (frames & 15), 0x10 | (frames >> 4), 0x20 | (secs & 15), 0x30 | (secs >> 4),
                            0x40 | (mins & 15), 0x50 | (mins >> 4), 0x60 | (hours & 15), 0x70 | (hours >> 4)})
            NewParseMTC(0, static_cast<uint8_t>(b));
    }
    SampleCurrentMTCTimesNOW();
    EXPECT_TRUE(GetIsMTCValid(0));
    return SampledMidiTimecodeFrame();
}

// A source that stops: the same time again and again, until the reader calls it not valid.
void StopMidiTimecode() {
    ENCODED_SMPTE_FRAME t{};
    short fps = 0;
    GetMTCTimeNoConvert(&t, 0, &fps);
    const int hours = (t.hours & 0x1F) | (1 << 5);
    for (int i = 0; i < 4; ++i)
        for (const int b : {0x00 | (t.frames & 15), 0x10 | (t.frames >> 4), 0x20 | (t.secs & 15), 0x30 | (t.secs >> 4),
                            0x40 | (t.mins & 15), 0x50 | (t.mins >> 4), 0x60 | (hours & 15), 0x70 | (hours >> 4)})
            NewParseMTC(0, static_cast<uint8_t>(b));
    for (int frame = 0; frame < 5; ++frame) SampleCurrentMTCTimesNOW();
}

TEST_F(PlayModes, MidiTimecodeCreepsWhenCloseAndJumpsOtherwise) {
    WireProgram(WiringOptions{.startWindowToolkit = false});
    // The layer's frame against the clock's: up to 3 frames behind it creeps one frame on, further
    // away (or ahead) it jumps to the clock's frame, taken modulo the movie's length.
    struct Case {
        int clock, behind;  // the layer this many frames behind the clock
        bool creeps;
    };
    const Case cases[] = {{102, 2, true}, {100, 0, true}, {103, 3, true}, {107, 7, false}, {90, -10, false}, {1010, 0, false}};  // the last: past the movie's end, from frame 100
    for (const Case& c : cases) {
        const int clock = RunMidiTimecodeTo(c.clock);
        const int current = c.clock < 1000 ? clock - c.behind : 100;
        const int expected = c.clock < 1000 && c.creeps ? current + 1 : clock % 1000;
        EXPECT_EQ(Steps(20, 0, 0, 0, 1000, static_cast<float>(current), 1)[0], expected) << c.clock;
    }
    // Not valid (the source stopped): always the clock frame.
    RunMidiTimecodeTo(102);
    StopMidiTimecode();
    ASSERT_FALSE(GetIsMTCValid(0));
    const int clock = SampledMidiTimecodeFrame();
    EXPECT_EQ(Steps(20, 0, 0, 0, 1000, static_cast<float>(clock - 2), 1)[0], clock);
    // The in point acts as a clock offset and the out point as a movie offset.
    const int late = RunMidiTimecodeTo(500);
    EXPECT_EQ(Steps(20, 400, 30, 0, 1000, 0, 1)[0], late - 400 + 30);
    ResetMTCReadersForTests(0);
    ResetAllSeams();
}

// The audio timecode reader's channel L (the program's wiring), fed `frames` LTC frames from
// h:m:s:f at 25 frames per second as its sound input hands them over. Answers the time the layers
// read, in frames of the hour.
int ReadLtcFrom(int h, int m, int s, int f, int frames = 12) {
    const std::vector<float> signal = orvtest::LtcSignal(48000, 25, h, m, s, f, frames);
    ScanSoundForSmpte(GetSMPTEDecoder(0), signal.data(), signal.size(), 1);
    ORV_CLOCK_TIME t;
    int32_t rate = 0;
    EXPECT_TRUE(EngineClocks().GetSMPTEAudioTimeExactFrames(0, &rate, &t));
    EXPECT_EQ(rate, 25);
    return (t.minutes * 60 + t.seconds) * 25 + t.frames;
}

class SmptePlayModes : public PlayModes {
protected:
    void SetUp() override {
        PlayModes::SetUp();
        WireProgram(WiringOptions{.startWindowToolkit = false});
        ResetSMPTEDecodersForTests();
        SetSMPTEDecodeOn(true);
    }
    void TearDown() override {
        ResetSMPTEDecodersForTests();
        ResetAllSeams();
    }
};

TEST_F(SmptePlayModes, SlopCreepsInsideTheWindowAndLogsResyncs) {
    // A slop window of 5 frames (the reader's option): within 2 frames the layer creeps on.
    for (int d = -4; d <= 4; ++d) {
        ResetSMPTEDecodersForTests();
        SetSMPTEDecodeOn(true);
        SetSMPTEPlaySlopTime(0, 5);
        const int clock = ReadLtcFrom(0, 0, 8, 0);
        const bool creep = d >= -2 && d <= 2;
        EXPECT_EQ(Steps(25, 0, 0, 0, 1000, static_cast<float>(clock - d), 1)[0], creep ? clock - d + 1 : clock) << d;
    }
    const ONE_LOG* log = findLog(kLogSMPTE);
    ASSERT_NE(log, nullptr);
    bool sawResync = false;
    for (const auto& line : CopyLogLines(log)) sawResync |= line.find("tc L  resync(") != std::string::npos;
    EXPECT_TRUE(sawResync);
    // No timecode for three output frames holds the frame and arms a resync: the next valid
    // frame jumps, even inside the window.
    GetGLOutput(0)->frameCounter.fetch_add(3);
    EXPECT_EQ(Steps(25, 0, 0, 0, 1000, 300, 1)[0], 300);
    const int clock = ReadLtcFrom(0, 0, 12, 0);
    SetP(37, static_cast<float>(clock - 1));
    CalculateCurrentNextMovieFrame_4_06(0);
    EXPECT_EQ(static_cast<int>(GetP(37)), clock);
}

TEST_F(SmptePlayModes, AutoloadSubtractsTheMovieStartTimecode) {
    ONEGLMOVIE* m = GetGLMovie(0);
    m->hasTimecode = 1;
    m->startTimecode[0] = 1;
    m->startTimecode[1] = m->startTimecode[2] = m->startTimecode[3] = 0;
    // Before the movie's start (00:59:59:xx): clamps to frame zero.
    ReadLtcFrom(0, 59, 59, 5);
    EXPECT_EQ(Steps(27, 0, 0, 0, 1000, 50, 1)[0], 0);
    // 01:00:02:xx: the frames since 01:00:00:00.
    ResetSMPTEDecodersForTests();
    SetSMPTEDecodeOn(true);
    const int clock = ReadLtcFrom(1, 0, 2, 0);
    EXPECT_GT(clock, 50);
    EXPECT_EQ(Steps(27, 0, 0, 0, 1000, 0, 1)[0], clock);
    m->hasTimecode = 0;
}

}  // namespace

namespace {

TEST_F(PlayModes, AutoFadeRampsIntensityAtTheEndsOfThePlayRange) {
    // "Auto Fade" on the intensity: in over 0.2 s (5 frames) after the start, out over 0.2 s before the end.
    ONEORVANEIIICUEPARAMETER e;
    e.parameterNumber = 7;
    e.fadeType = kFadeAuto;
    e.seconds = 0.2f;
    e.option = 0.2f;
    SetOrvIIIParamFromCue(0, &e);
    GetGLMovie(0)->frameCount = 21;
    SetP(16, 4);  // once forward over 0..21: frames 0..20
    SetP(37, 0);
    std::vector<float> ramp;
    for (int i = 0; i < 21; ++i) {
        CalculateCurrentNextMovieFrame_4_06(0);
        ramp.push_back(GetP(7));
    }
    const std::vector<float> expected = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                         1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    ASSERT_EQ(ramp.size(), expected.size());
    for (size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR(ramp[i], expected[i], 1e-6) << "frame " << i + 1;
}

TEST_F(PlayModes, SyncIdLayersFollowALocalLayerWithThatId) {
    ONEGLMOVIE* leader = GetGLMovie(3);
    ONEGLMOVIE* follower = GetGLMovie(5);
    leader->frameCount = 100;
    follower->frameCount = 30;
    SetOrvIIIParamFromController(3, 39, 7);
    leader->nextFrame = 95;
    follower->parameters[16].value = 86;  // "SyncToID 7"
    follower->parameters[31].value = 2;   // out point as a movie offset
    ReCalculateCurrentNextMovieFrameIfAnySyncLayersOnThisComputer_4_06();
    EXPECT_EQ(follower->nextFrame.load(), (95 + 2) % 30);
    follower->previousFrame = 0;
    EXPECT_TRUE(DoInOutPointPlayModeStuff_4_06(5));
    EXPECT_EQ(static_cast<int>(follower->parameters[37].value.load()), 7);
    // Without a layer that carries the id, the frame sampled from other machines (none: 0) is used.
    SetOrvIIIParamFromController(3, 39, 0);
    SampleClockSources();
    int32_t sampled = -1;
    EXPECT_TRUE(DoGetSampledSyncIDInputFrame(5, &sampled));
    EXPECT_EQ(sampled, 0);
    SetMaxOrvLayers(2, 32);
    follower->parameters[37].value = 10;
    CalculateCurrentNextMovieFrame_4_06(5);
    EXPECT_EQ(static_cast<int>(follower->parameters[37].value.load()), 2);  // frame 0 shows movie frame out - in
}

TEST_F(PlayModes, LayerTimeForTheCueListClocks) {
    SetP(37, 3 * 25 * 60 + 25 * 7 + 12);  // 3 min 7 s and 12 frames at 25 frames per second
    ORV_CLOCK_TIME t;
    GetOrvaneLayerTime(0, &t);
    EXPECT_EQ(t.hours, 0);
    EXPECT_EQ(t.minutes, 3);
    EXPECT_EQ(t.seconds, 7);
    EXPECT_EQ(t.frames, 57);  // 12/25 s in ticks of 1/120 s
}

}  // namespace
