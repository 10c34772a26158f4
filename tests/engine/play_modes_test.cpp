#include <gtest/gtest.h>

#include <vector>

#include "app/wiring.h"
#include "colourfx/options.h"
#include "core/logs.h"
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

// ---- External clocks through their seams ----------------------------------------------------

struct FakeClock {
    ORV_CLOCK_TIME time;
    int32_t rate = 25;
    bool valid = true;
    int32_t flags = 0;
    int32_t slop = 0;
};
FakeClock gClock;

// The timecode, deck and audio clock devices are parts the program does not have yet: stand-ins.
void RegisterFakeClocks() {
    const SeamFiller sFill(Subsystem::Test);
    sFill(EngineClocks().GetMTCSampledTimeNoConvert, [](ORV_CLOCK_TIME* t, int32_t, int32_t* rate) {
        *t = gClock.time;
        *rate = gClock.rate;
        return true;
    });
    sFill(EngineClocks().GetMTCLockFlags, [](int32_t) { return gClock.flags; });
    sFill(EngineClocks().GetIsMTCValid, [](int32_t) { return gClock.valid; });
    sFill(EngineClocks().GetSMPTEAudioTimeExactFrames, [](int32_t, int32_t* rate, ORV_CLOCK_TIME* t) {
        *t = gClock.time;
        *rate = gClock.rate;
        return gClock.valid;
    });
    sFill(EngineClocks().GetSMPTELockFlags, [](int32_t) { return gClock.flags; });
    sFill(EngineClocks().GetSMPTEPlaySlopTime, [](int32_t) { return gClock.slop; });
}

ORV_CLOCK_TIME Frames(int f) { return ORV_CLOCK_TIME{0, static_cast<int16_t>(f / 1500), static_cast<int16_t>((f / 25) % 60), static_cast<int16_t>(f % 25)}; }

TEST_F(PlayModes, MidiTimecodeCreepsWhenCloseAndJumpsOtherwise) {
    RegisterFakeClocks();
    gClock = FakeClock{};
    struct Case {
        int clock, current, expected;
    };
    const Case cases[] = {{102, 100, 101}, {100, 100, 101}, {103, 100, 101}, {107, 100, 107}, {90, 100, 90}, {1010, 100, 10}};
    for (const Case& c : cases) {
        gClock.time = Frames(c.clock);
        EXPECT_EQ(Steps(20, 0, 0, 0, 1000, static_cast<float>(c.current), 1)[0], c.expected) << c.clock;
    }
    gClock.valid = false;  // not valid: always the clock frame
    gClock.time = Frames(102);
    EXPECT_EQ(Steps(20, 0, 0, 0, 1000, 100, 1)[0], 102);
    // The in point acts as a clock offset and the out point as a movie offset.
    gClock.valid = true;
    gClock.time = Frames(500);
    EXPECT_EQ(Steps(20, 400, 30, 0, 1000, 0, 1)[0], 130);
}

TEST_F(PlayModes, SmpteWithSlopCreepsInsideTheWindowAndLogsResyncs) {
    RegisterFakeClocks();
    gClock = FakeClock{};
    gClock.slop = 5;
    for (int d = -4; d <= 4; ++d) {
        gClock.time = Frames(200 + d);
        const bool creep = d >= -2 && d <= 2;
        EXPECT_EQ(Steps(25, 0, 0, 0, 1000, 200, 1)[0], creep ? 201 : 200 + d) << d;
    }
    const ONE_LOG* log = findLog(kLogSMPTE);
    ASSERT_NE(log, nullptr);
    bool sawResync = false;
    for (const auto& line : CopyLogLines(log)) sawResync |= line.find("tc L  resync(") != std::string::npos;
    EXPECT_TRUE(sawResync);
    // Invalid timecode holds the frame and arms a resync: the next valid frame jumps.
    gClock.valid = false;
    EXPECT_EQ(Steps(25, 0, 0, 0, 1000, 300, 1)[0], 300);
    gClock.valid = true;
    gClock.time = Frames(301);
    CalculateCurrentNextMovieFrame_4_06(0);
    EXPECT_EQ(static_cast<int>(GetP(37)), 301);
}

TEST_F(PlayModes, SmpteAutoloadSubtractsTheMovieStartTimecode) {
    RegisterFakeClocks();
    gClock = FakeClock{};
    ONEGLMOVIE* m = GetGLMovie(0);
    m->hasTimecode = 1;
    m->startTimecode[0] = 1;
    m->startTimecode[1] = m->startTimecode[2] = m->startTimecode[3] = 0;
    gClock.time = ORV_CLOCK_TIME{1, 0, 0, 0};
    EXPECT_EQ(Steps(27, 0, 0, 0, 1000, 50, 1)[0], 0);
    gClock.time = ORV_CLOCK_TIME{0, 59, 59, 10};  // before the start: clamps to zero
    EXPECT_EQ(Steps(27, 0, 0, 0, 1000, 50, 1)[0], 0);
    gClock.time = ORV_CLOCK_TIME{1, 0, 2, 5};
    EXPECT_EQ(Steps(27, 0, 0, 0, 1000, 0, 1)[0], 55);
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
