/*
 * Works out the frame a layer shows next from its play mode, speed value, in and out points and,
 * in the follower modes, an external clock or another layer. Sampling has to come first, because
 * the step reads the values that SampleClockSources leaves behind.
 * CalculateCurrentNextMovieFrame_4_06 then steps a layer and leaves previousFrame and nextFrame on
 * it. For sync layers whose leader is on the same machine nextFrame may be recalculated
 * afterwards, and DoInOutPointPlayModeStuff_4_06 reports movement and copies it into slot 37.
 * SetOrvIIIMovieTimeFromFrame turns a frame number into a movie seek.
 */
#include "engine/play_modes.h"

#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>

#include "core/logs.h"
#include "core/util.h"
#include "devices/framework/timecode.h"
#include "engine/autofade.h"
#include "engine/frame_follow.h"
#include "engine/layer.h"
#include "engine/media_server_device.h"
#include "engine/parameters.h"
#include "engine/render.h"
#include "engine/texture_load.h"

namespace orv {
namespace {

// Must equal the number of add and sep calls in PlayModes: 85 named rows plus 8 separators. The
// rows are written through a running index with no bounds check, so a new row needs this raised
// with it.
constexpr int kNumPlayModes = 93;

const std::array<ONE_VIDEO_PLAY_MODE, kNumPlayModes>& PlayModes() {
    static const std::array<ONE_VIDEO_PLAY_MODE, kNumPlayModes> table = [] {
        std::array<ONE_VIDEO_PLAY_MODE, kNumPlayModes> t{};
        static const char* kSyncNames[40];
        // Static because the rows keep raw pointers to these names for as long as the table lives.
        static char storage[40][16];
        for (int i = 0; i < 40; ++i) {
            std::snprintf(storage[i], sizeof storage[i], "SyncToID %d", i + 1);
            kSyncNames[i] = storage[i];
        }
        int n = 0;
        auto add = [&](const char* name, int mode) { t[static_cast<size_t>(n++)] = {name, static_cast<int16_t>(mode)}; };
        // A separator is a row with a null name and mode 0, so code that walks the rows has to
        // test the name before using it.
        auto sep = [&] { add(nullptr, 0); };
        add("InFrame", 0); add("OutFrame", 1); add("PLLoopFW", 2); add("PLLoopRV", 3); add("PLOnceFW", 4);
        add("PLOnceRV", 5); add("Stop", 6); add("Random", 7); add("PlaySine", 8); add("PlayLoop FW-RW ", 9);
        add("Auto fader", 51); sep();
        add("PLLoopFW Intensity > 0", 10); add("PLLoopRV Intensity > 0", 11); add("PLOnceFW Intensity > 0", 12);
        add("PLOnceRV Intensity > 0", 13); add("Random Intensity > 0", 14); add("PlaySine Intensity > 0", 15);
        add("PlayFW-RW Intensity > 0", 16); sep();
        add("PLLoopFW Retrigger > 0", 40); add("PLLoopRV Retrigger > 0", 41); add("PLOnceFW Retrigger > 0", 42);
        add("PLOnceRV Retrigger > 0", 43); add("PlaySine Retrigger > 0", 44); add("PlayFW-RW Retrigger > 0", 45); sep();
        add("Step Once Loop FW", 60); add("Step Once Loop RV", 61); add("Step Once FW", 62); add("Step Once RV", 63); sep();
        add("Sync To MTC 1", 20); add("Sync To MTC 2", 23); add("Sync To SMPTE L", 25); add("Sync To SMPTE R", 26);
        add("Sync To SMPTE L- autoload timecode offset", 27); add("Sync To SMPTE R- autoload timecode offset", 28); sep();
        add("PLAudio", 70); add("PLAudioLoop", 71); add("PL Audio Int > 0", 72); add("PL AudioLoop Int > 0", 74);
        add("PL Audio Retrigger > 0", 73); add("PL AudioLoop Retrigger > 0", 75); sep();
        // SyncToID 1 is mode 80 and SyncToID 40 is mode 119. Other code here gets the id back as
        // mode - 79, so the two must change together.
        for (int i = 0; i < 40; ++i) add(kSyncNames[i], 80 + i);
        sep();
        add("Sync To Sony 1", 30); add("Sync To Sony 2", 31); add("Sync To Sony 3", 32); add("Sync To Sony 4", 33); sep();
        add("Sound Intensity", 59);
        return t;
    }();
    return table;
}

// Each row maps the values from..to linearly onto speedFrom..speedTo. Value 0 is normal speed and
// 1 is standstill in this and the other tables. Here 254 gives 1.96875, the same as (254 - 2) /
// 128 in GetMoviePlayspeedTimingIncrement.
constexpr ONE_PLAY_SPEED_RANGE kNormal[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 254, 0, 1.96875f}, {255, 255, 2, 2}};
constexpr ONE_PLAY_SPEED_RANGE kHigh[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 255, 0, 5}};
constexpr ONE_PLAY_SPEED_RANGE k30To25[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 2, 0.8333333f, 0.8333333f}, {3, 255, 0.83f, 0.84f}};
// The last row passes through zero into reverse: 129 gives 1, 192 gives 0 and 255 gives -1. The
// stepping code must therefore cope with negative increments.
constexpr ONE_PLAY_SPEED_RANGE kFwdBack[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 128, 0, 1}, {129, 255, 1, -1}};
constexpr ONE_PLAY_SPEED_RANGE kLow[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 255, 0, 0.5f}};
constexpr ONE_PLAY_SPEED_RANGE kSuperLow[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 255, 0, 0.05f}};
constexpr ONE_PLAY_SPEED_RANGE kHyperLow[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 255, 0, 0.01f}};
// Rows are searched in order and the first match wins. Values 6 and 7 take their own rows, and the
// overlapping last row serves 8 to 255, though its slope is still measured from 6.
constexpr ONE_PLAY_SPEED_RANGE k6002[] = {{0, 0, 1, 1},
                                          {1, 1, 0, 0},
                                          {2, 2, 1.0003333f, 1.0003333f},
                                          {3, 3, 0.99966675f, 0.99966675f},
                                          {4, 4, 1.0005833f, 1.0005833f},
                                          {5, 5, 0.999417f, 0.999417f},
                                          {6, 6, 0.99916667f, 0.99916667f},
                                          {7, 7, 1.000834f, 1.000834f},
                                          {6, 255, 1.0005f, 0.998001f}};
constexpr ONE_PLAY_SPEED_RANGE k7503[] = {{0, 0, 1, 1},
                                          {1, 1, 0, 0},
                                          {2, 2, 1.0004f, 1.0004f},
                                          {3, 3, 0.9996002f, 0.9996002f},
                                          {4, 4, 1.0002667f, 1.0002667f},
                                          {5, 5, 0.9997334f, 0.9997334f},
                                          {6, 255, 1.0004f, 0.9993338f}};

// The "notes" table: semitone steps around value 14, filled once.
const std::array<ONE_PLAY_SPEED_RANGE, 28>& NotesTable() {
    static const std::array<ONE_PLAY_SPEED_RANGE, 28> t = [] {
        std::array<ONE_PLAY_SPEED_RANGE, 28> r{};
        r[0] = {0, 0, 1, 1};
        r[1] = {1, 1, 0, 0};
        for (int n = 2; n <= 26; ++n) {
            // Twelve steps double the speed: value 2 gives 0.5, 14 gives 1.0 and 26 gives 2.0. The
            // row index equals the value, and one last row covers 27 to 255.
            const float s = static_cast<float>(std::pow(2.0, (n - 14) / 12.0));
            r[static_cast<size_t>(n)] = {n, n, s, s};
        }
        r[27] = {27, 255, 1.0004f, 0.9996002f};
        return r;
    }();
    return t;
}

// Position and code are different things here: position 2 holds code 10. GetPlayspeedOverideIndex
// goes by position, while the speed lookup searches by code. The count in each row must match the
// length of its array, since the lookup trusts it.
const std::array<ONE_PLAY_SPEED_TABLE, 10>& SpeedTables() {
    static const std::array<ONE_PLAY_SPEED_TABLE, 10> t = {{
        {0, "normal", 0, 4, kNormal},
        {1, "high speed 0 -> 500%%", 0, 3, kHigh},
        {10, "30 to 25fps", 0, 4, k30To25},
        {2, "fwd back audio", 0, 4, kFwdBack},
        {20, "low speed 0 -> 50%%", 0, 3, kLow},
        {21, "super low speed 0 -> 5%%", 0, 3, kSuperLow},
        {22, "hyper low speed 0 -> 1%%", 0, 3, kHyperLow},
        {50, "60.02 audio", 0, 9, k6002},
        {60, "75.03 audio", 0, 7, k7503},
        {70, "notes", 0, 28, NotesTable().data()},
    }};
    return t;
}

// Leader frame per follower layer, written by SampleSyncFrameTimesNOW and read when a layer in
// modes 80 to 119 is stepped.
std::array<std::atomic<int32_t>, kMaxLayers> gSampledFrameTimes{};
// The sync-id followers' own steps and the leader frame each took the frame before (render task).
std::array<FollowerStep, kMaxLayers> gFollowerSteps{};
std::array<int32_t, kMaxLayers> gLastSyncTargets{};

// Slots used below: 1 speed value, 7 intensity, 16 play mode, 30 in point, 31 out point, 37
// current frame.
float P(ONEGLMOVIE* m, int n) { return m->parameters[static_cast<size_t>(n)].value.load(); }
void SetP(ONEGLMOVIE* m, int n, float v) { m->parameters[static_cast<size_t>(n)].value.store(v); }

// Float to int truncation toward zero, safe for values past the 32-bit range.
int32_t Trunc(double f) {
    // NaN is the one value that differs from itself; it becomes 0. The two tests after it pin
    // large values to the ends of the 32-bit range, where a plain cast would be undefined.
    if (!(f == f)) return 0;
    if (f >= 2147483647.0) return 2147483647;
    if (f <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(f);
}

// The result keeps the sign of f: Mod(-3, 100) is -3, not 97. Callers therefore raise negative
// frames to 0 themselves. A count of zero gives 0 instead of a division by zero.
int32_t Mod(int32_t f, int32_t count) { return count != 0 ? f % count : 0; }

// Hours are left out: 1 minute, 2 seconds, 3 frames at 25 is 1500 + 50 + 3 = 1553. StepSMPTE adds
// the hours separately where it wants them.
int32_t ClockFrame(const ORV_CLOCK_TIME& t, int32_t rate) { return t.minutes * rate * 60 + t.seconds * rate + t.frames; }

// Turns the sampled clock into a movie frame, then chooses between jumping to it and running on
// from the previous frame. Lock flag 1 forces the jump, 2 scales by the play speed, 4 applies a
// fixed stretch, and 8 clamps to the clip instead of wrapping.
int32_t StepMTC(ONEGLMOVIE* m, int32_t source, float prev, float S) {
    const EngineClockSeam& clocks = EngineClocks();
    ORV_CLOCK_TIME time;
    int32_t rate = 25;
    clocks.GetMTCSampledTimeNoConvert(&time, source, &rate);
    // Any other rate would give frame numbers that fit neither 25 nor 30, so it falls back to 25.
    if (rate != 25 && rate != 30) rate = 25;
    const int32_t L = clocks.GetMTCLockFlags(source);
    int32_t f = ClockFrame(time, rate);
    bool exact = true;
    if (L & 2) {
        f = Trunc(f * static_cast<double>(S));
        exact = false;
    }
    if (L & 4) f = Trunc(f * 1.00035);
    // The in point is subtracted and the out point added, so in the clock modes slot 31 works as
    // an offset into the clip and not as an end.
    f = f - Trunc(P(m, 30)) + Trunc(P(m, 31));
    const int32_t count = m->frameCount.load();
    if (!(L & 8)) f = Mod(f, count);
    const int32_t d = f - Trunc(prev);
    // The published copy is cut to 16 bits; the window tests below use the full difference.
    m->timecodeError.store(static_cast<int16_t>(d));
    int32_t next = f;
    if (clocks.GetIsMTCValid(source) && !(L & 1)) {
        // A small lag is not jumped over, so playback stays smooth while the clock jitters. With
        // prev 100, a clock frame of 103 gives 101, while 104 is 4 ahead and is taken at once. A
        // clock behind prev is also taken at once.
        if (exact && d >= 0 && d <= 3) next = Trunc(prev + 1.0f);
        else if (!exact && d >= 0 && d <= 5) next = Trunc(prev + S);
    }
    if (L & 8) next = LimitClamp(next, 0, count - 1);
    return next < 0 ? 0 : next;
}

// Works like StepMTC for the two audio timecode inputs, but with a configurable window, a global
// frame offset and, in modes 27 and 28, a start timecode taken from the clip.
int32_t StepSMPTE(ONEGLMOVIE* m, int32_t mode, float prev, float S) {
    const EngineClockSeam& clocks = EngineClocks();
    const int32_t s = (mode == 25 || mode == 27) ? 0 : 1;
    const int32_t L = clocks.GetSMPTELockFlags(s);
    const int32_t slop = clocks.GetSMPTEPlaySlopTime(s);
    const double adj = clocks.GetSMPTEPlaySpeedAdjust(s);
    for (auto& v : m->syncTimecode) v = 0;
    int32_t rate = 25;
    ORV_CLOCK_TIME time;
    const bool valid = clocks.GetSMPTEAudioTimeExactFrames(s, &rate, &time);
    if (rate != 25 && rate != 30) rate = 25;
    int32_t h = 0;
    if (mode == 27 || mode == 28) {
        // An override timecode takes precedence over the clip's own one. With neither, the clock
        // counts as zero and the frame comes from the offsets alone.
        const uint8_t* base = m->hasOverrideTimecode ? m->overrideTimecode : m->hasTimecode ? m->startTimecode : nullptr;
        if (base) {
            for (int i = 0; i < 4; ++i) m->syncTimecode[i] = base[i];
            ENCODED_SMPTE_FRAME a{time.hours, time.minutes, time.seconds, time.frames};
            ENCODED_SMPTE_FRAME b{base[0], base[1], base[2], base[3]};
            ENCODED_SMPTE_FRAME r;
            nSubtractSmpteTime(&r, &a, &b, static_cast<int16_t>(rate), 1);
            time = {r.hours, r.mins, r.secs, r.frames};
            // Hours count only in modes 27 and 28, after the start code has been applied. Modes 25
            // and 26 ignore them.
            h = time.hours * rate * 3600;
        } else {
            time = ORV_CLOCK_TIME{};
        }
    }
    // Without a valid signal the layer holds its frame. The resync mark makes the first valid
    // reading jump straight to the clock, even when it lies inside the window.
    if (!valid) {
        m->timecodeResync = 1;
        int32_t next = Trunc(prev);
        if (L & 8) next = LimitClamp(next, 0, m->frameCount.load() - 1);
        return next < 0 ? 0 : next;
    }
    const int32_t in = Trunc(P(m, 30));
    int32_t out = Trunc(P(m, 31));
    // With no in point set, an out point is taken as a timecode position that starts at hour one.
    // At 25 frames an out of 90500 becomes 90500 - 90000 = 500.
    if (in == 0 && out != 0) out -= rate * 3600;
    int32_t f = h + ClockFrame(time, rate) - in + out + clocks.GetSMPTEGlobalFrameOffset(s);
    bool exact = true;
    if (L & 2) {
        f = Trunc(f * static_cast<double>(S));
        exact = false;
    }
    if (adj != 0.0) f = Trunc(f * adj);
    const int32_t count = m->frameCount.load();
    if (!(L & 8)) f = Mod(f, count);
    const int32_t d = f - Trunc(prev);
    m->timecodeError.store(static_cast<int16_t>(d));
    const bool w = m->timecodeResync != 0;
    m->timecodeResync = 0;
    int32_t next = f;
    // A window of zero turns smoothing off, so the clock frame is taken as it is.
    if (slop != 0) {
        if (exact) {
            // The window is centred on the clock: a slop of 10 accepts differences from -5 to 5
            // and steps by one frame. Anything wider, or a pending resync, jumps and is logged.
            if (d >= -(slop / 2) && d <= slop / 2 && !w) {
                next = Trunc(prev + 1.0f);
            } else {
                printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s  resync( %d ) -  %d : %d : %d : %d ", s == 1 ? "R" : "L",
                           static_cast<int>(m->timecodeError.load()), time.hours, time.minutes, time.seconds, time.frames);
            }
        } else if (d >= 0 && d <= 5 && !w) {
            next = Trunc(prev + S);
        }
    }
    if (L & 8) next = LimitClamp(next, 0, count - 1);
    return next < 0 ? 0 : next;
}

// Follows a deck in the same way: while it plays and is 0 to 3 frames ahead, the layer steps by
// one. A stopped or distant deck is followed directly, so jogging shows at once.
int32_t StepSony(ONEGLMOVIE* m, int32_t deck, float prev) {
    const EngineClockSeam& clocks = EngineClocks();
    ORV_CLOCK_TIME time;
    int32_t rate = 25;
    clocks.GetSampledSonyTimeWithFrameRate(deck, &time, &rate);
    if (rate != 25 && rate != 30) rate = 25;
    int32_t f = ClockFrame(time, rate) - Trunc(P(m, 30)) + Trunc(P(m, 31));
    f = Mod(f, m->frameCount.load());
    const int32_t d = f - Trunc(prev);
    m->timecodeError.store(static_cast<int16_t>(d));
    int32_t next = (clocks.GetIsSonyPlaying(deck) && d >= 0 && d <= 3) ? Trunc(prev + 1.0f) : f;
    return next < 0 ? 0 : next;
}

}  // namespace

int32_t GetNumVideoPlayModes() { return kNumPlayModes; }

int16_t GetVideoPlayModeFromIndex(int32_t row) {
    if (row < 0 || row >= kNumPlayModes) return 0;
    return PlayModes()[static_cast<size_t>(row)].mode;
}

const char* GetPlayModeStringForIndex(int32_t row) {
    if (row < 0 || row >= kNumPlayModes) return nullptr;
    return PlayModes()[static_cast<size_t>(row)].name;
}

// Separators also carry mode 0, but row 0 comes before them, so mode 0 finds the named row. A mode
// with no row, such as 24 or 50, returns 0 as well.
int32_t FindCurrentVideoPlayModeIndex(int32_t mode) {
    for (int i = 0; i < kNumPlayModes; ++i)
        if (PlayModes()[static_cast<size_t>(i)].mode == mode) return i;
    return 0;
}

const char* FindCurrentVideoPlayModeNameFromPlayMode(int32_t mode) {
    for (const auto& row : PlayModes())
        if (row.name && row.mode == mode) return row.name;
    return nullptr;
}

float GetPlayModeForLayer(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    return m ? P(m, 16) : 0.0f;
}

void SetCurrentFrameForMovie(int32_t layer, int32_t frame, const char*) {
    if (ONEGLMOVIE* m = GetGLMovie(layer)) SetP(m, 37, static_cast<float>(frame));
}

float GetMoviePlayspeedTimingIncrement(int32_t v) {
    if (v == 0) return 1.0f;
    if (v == 1) return 0.0f;
    if (v == 255) return 2.0f;
    // 130 gives 1.0 and 66 gives 0.5. The formula would give about 1.98 at 255, which is why the
    // top value is handled separately to reach exactly 2.
    return static_cast<float>(v - 2) / 128.0f;
}

float GetMoviePlayspeedTimingIncrementUserDefinable(int32_t layer, int32_t v) {
    const int32_t code = EngineLayerOptions().GetLayerPlaySpeedOveride(layer);
    // Code 0 uses the formula directly and does not go through the table. A code with no table
    // falls back to it too.
    if (code == 0) return GetMoviePlayspeedTimingIncrement(v);
    for (const auto& table : SpeedTables()) {
        if (table.code != code) continue;
        for (int32_t i = 0; i < table.count; ++i) {
            const ONE_PLAY_SPEED_RANGE& e = table.entries[i];
            if (e.from <= v && v <= e.to) {
                // Also keeps single-value rows, where from equals to, away from a rescale over a
                // range of zero width.
                if (e.speedFrom == e.speedTo) return e.speedFrom;
                return fRescale(static_cast<float>(v), static_cast<float>(e.from), static_cast<float>(e.to), e.speedFrom,
                                e.speedTo);
            }
        }
        // The table exists but none of its rows covers the value, so the layer stands still.
        return 0.0f;
    }
    return GetMoviePlayspeedTimingIncrement(v);
}

const ONE_PLAY_SPEED_TABLE* GetPlayspeedOverideIndex(int32_t index) {
    if (index < 0 || index > 9) return nullptr;
    return &SpeedTables()[static_cast<size_t>(index)];
}

void SetMoviePlayLoopStartStop(int32_t layer, float start, float stop) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return;
    m->loopStart.store(start);
    m->loopEnd.store(stop);
}

bool SetMoviePlayLoopCurrentFrame(int32_t layer, float frame) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m || P(m, 37) == frame) return false;
    SetCurrentFrameForMovie(layer, m->nextFrame.load(), "SetMoviePlayLoopCurrentFrame");
    return true;
}

// Sets the loop range for the current mode and returns whether slot 37 changed on the way. Modes 0
// and 1 get the whole clip, the others the in and out points.
bool SetCurrentInOutPoints(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return false;
    const float cur = P(m, 37), in = P(m, 30), out = P(m, 31);
    const int32_t mode = Trunc(P(m, 16));
    const float count = static_cast<float>(m->frameCount.load());
    auto otherwise = [&] {
        const float s = m->loopStart.load(), e = m->loopEnd.load();
        if (cur < s) SetMoviePlayLoopCurrentFrame(layer, s);
        else if (cur > e) SetMoviePlayLoopCurrentFrame(layer, e);
        // The end is exclusive. In 10 and out 50 play frames 10 to 49; an out point at or below
        // the in point extends the range to the end of the clip.
        SetMoviePlayLoopStartStop(layer, in, in < out ? out : count);
    };
    m->inPointFrame = in;
    // The first pass therefore checks the current frame against the whole clip, and the second
    // against the in and out points that the first has set.
    SetMoviePlayLoopStartStop(layer, 0.0f, count);
    if (mode == 0 || mode == 80) SetMoviePlayLoopStartStop(layer, 0.0f, count);
    else if (mode != 1) otherwise();
    m->outPointFrame = out;
    if (mode == 1) SetMoviePlayLoopStartStop(layer, 0.0f, count);
    else if (mode != 0) otherwise();
    return P(m, 37) != cur;
}

// Advances one layer by one step: range, speed, mode, intensity gate, automatic fade. The return
// value says whether the frame moved.
bool DoInOutPointPlayModeStuff(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return false;
    // Has to run before slot 37 and the loop range are read, because it can change both.
    SetCurrentInOutPoints(layer);
    float prev = P(m, 37);
    float next = prev;
    const float S = GetMoviePlayspeedTimingIncrementUserDefinable(m->layerIndex, Trunc(P(m, 1)));
    const int32_t mode = Trunc(P(m, 16));
    const bool entered = mode != m->previousPlayMode;
    // Starting from zero at normal speed or on a new mode keeps an old fraction from producing an
    // extra or missing frame.
    if (S == 1.0f || entered) m->frameAccumulator = 0.0f;
    // Whole frames due in this step. At speed 0.5 the sum goes 0, 0.5, 1.0, so the result is 0,
    // then 1: one frame every second call. At 1.5 it alternates between 1 and 2.
    const float A = static_cast<float>(Trunc(m->frameAccumulator + S) - Trunc(m->frameAccumulator));
    m->frameAccumulator += S;
    // Taking off a whole number leaves the fraction alone and keeps the sum small enough for a
    // float to hold it.
    if (m->frameAccumulator > 65535.0f) m->frameAccumulator -= 65535.0f;
    const float ls = m->loopStart.load(), le = m->loopEnd.load();
    const int32_t R = Trunc(le - ls);
    bool gated = false;
    switch (mode) {
        case 0: next = P(m, 30); break;
        case 1: next = P(m, 31); break;
        // The gated variants share the movement of the plain mode; whether the result is used is
        // decided after the switch.
        case 10: case 40: gated = true; [[fallthrough]];
        case 2:
            next += A;
            if (next < ls || next >= le) next = ls;
            break;
        case 11: case 41: gated = true; [[fallthrough]];
        case 3:
            next -= A;
            if (next < ls) next = le - 1.0f;
            break;
        case 12: case 42: gated = true; [[fallthrough]];
        case 4:
            next += A;
            if (next < ls) next = ls;
            if (next >= le - 1.0f) next = le - 1.0f;
            break;
        case 13: case 43: gated = true; [[fallthrough]];
        case 5:
            next -= A;
            if (next < ls) next = ls;
            break;
        // The frame does not change. Zeroing prev makes the layer report movement unless it stands
        // on frame 0.
        case 6: case 51: case 59: prev = 0.0f; break;
        case 14: gated = true; [[fallthrough]];
        case 7:
            // Speed sets how often a new frame is drawn: at 0.5 it changes on every second call,
            // and at 0 it stays.
            if (A != 0.0f) {
                // An empty play range has only its start to offer.
                const int32_t r = R > 0 ? static_cast<int32_t>(((Rand1(0) % R) + R) % R) : 0;
                next = ls + static_cast<float>(r);
            }
            break;
        case 15: case 44: gated = true; [[fallthrough]];
        case 8: {
            if (entered) m->sinePhase = 0.0f;
            // Swings around the middle of the range: with frames 0 to 100 the phase 0 gives 50. At
            // normal speed the phase grows by 0.025 per call, so a full swing takes about 251
            // calls.
            const double half = R / 2.0;
            next = static_cast<float>(std::nearbyint(half * std::sin(static_cast<double>(m->sinePhase)) + ls + half));
            m->sinePhase += 0.025f * S;
            break;
        }
        case 16: case 45: gated = true; [[fallthrough]];
        case 9:
            if (entered) m->bounceBackwards = 0;
            if (!m->bounceBackwards) {
                next += A;
                if (next < ls) next = ls;
                // The end frame is shown twice when turning at normal speed: with a range of 0 to
                // 10 the frames run 8, 9, 9, 8.
                if (next > le - 1.0f) {
                    next = le - 1.0f;
                    m->bounceBackwards = 1;
                }
            } else {
                next -= A;
                if (next < ls) {
                    next = ls;
                    m->bounceBackwards = 0;
                }
                if (next > le - 1.0f) next = le - 1.0f;
            }
            break;
        case 60:
            // Steps once when the mode is entered and then holds. The layer must pass through
            // another mode before it steps again.
            if (entered) {
                next += 1.0f;
                if (next < ls) next = ls;
                if (next > le - 1.0f) next = ls;
            }
            break;
        case 61:
            if (entered) {
                next -= 1.0f;
                if (next > le - 1.0f) next = le - 1.0f;
                if (next < ls) next = le - 1.0f;
            }
            break;
        case 62:
            if (entered) {
                next += 1.0f;
                if (next < ls) next = ls;
                if (next > le - 1.0f) next = le - 1.0f;
            }
            break;
        case 63:
            if (entered) {
                next -= 1.0f;
                if (next > le - 1.0f) next = le - 1.0f;
                if (next < ls) next = ls;
            }
            break;
        case 20: next = static_cast<float>(StepMTC(m, 0, prev, S)); break;
        case 23: next = static_cast<float>(StepMTC(m, 1, prev, S)); break;
        case 24: next = static_cast<float>(StepMTC(m, 2, prev, S)); break;
        case 25: case 26: case 27: case 28: next = static_cast<float>(StepSMPTE(m, mode, prev, S)); break;
        // Mode 33 ("Sync To Sony 4") follows the fourth deck, as its menu name says.
        case 30: case 31: case 32: case 33: next = static_cast<float>(StepSony(m, mode - 30, prev)); break;
        case 50: {
            ORV_CLOCK_TIME t;
            // The clock's frames are 120ths of a second and are converted to 25 per second: 60
            // becomes 12. If the clock gives no time, the frame stays.
            if (EngineClocks().GetCATime(0, &t)) next = static_cast<float>(t.frames * 25 / 120 + t.seconds * 25 + t.minutes * 1500);
            break;
        }
        default:
            if (mode >= 80 && mode <= 119) {
                // The mask keeps the index within 0 to 31.
                const size_t at = static_cast<size_t>(m->layerIndex & 31);
                int32_t f = gSampledFrameTimes[at].load();
                const int32_t count = m->frameCount.load();
                f = Mod(f - Trunc(P(m, 30)) + Trunc(P(m, 31)), count);
                if (f < 0) f = 0;
                // Small differences are taken up at the follower's own pace; larger ones at once.
                const int32_t advance = f != gLastSyncTargets[at] ? 1 : 0;
                gLastSyncTargets[at] = f;
                next = static_cast<float>(gFollowerSteps[at].Next(entered ? -1 : Trunc(prev), f, advance, count));
            }
            break;
    }
    // The movement has already been worked out here, so the sine phase goes on advancing while a
    // gate holds the frame.
    if (gated) {
        if (mode >= 10 && mode <= 16) {
            if (P(m, 7) > 0.0f) SetP(m, 37, next);
            else next = prev;
        } else {
            // Restart frame: the last frame for the two reverse modes, 0 for sine, and the range
            // start for the rest.
            const float r = (mode == 41 || mode == 43) ? le - 1.0f : mode == 44 ? 0.0f : ls;
            float I = P(m, 7);
            constexpr float kThreshold = 0.0033333333333333335f;
            // Intensity below 1/300 counts as off. The slot is set to a clean 0 and the layer
            // waits on its restart frame.
            if (I < kThreshold) {
                SetP(m, 7, 0.0f);
                I = 0.0f;
                next = r;
                SetP(m, 37, r);
            } else if (I > kThreshold) {
                // Already lit on the last step means play on. Rising from zero shows the restart
                // frame first: with a range from 10, the step that lights up shows 10 and the next
                // one 11.
                if (m->previousIntensity > 0.0f) {
                    SetP(m, 37, next);
                } else {
                    if (mode == 44) m->sinePhase = 0.0f;
                    next = r;
                    SetP(m, 37, r);
                }
            }
            m->previousIntensity = I;
        }
    } else {
        SetP(m, 37, next);
    }
    // Derives the intensity from the position in the loop, so it must come after slot 37 has its
    // new value. fadeSeconds is the fade-in time and fadeOption the fade-out time.
    if (m->parameters[7].fadeEntry.fadeType == kFadeAuto) {
        const ONE_PARAMETER& slot = m->parameters[7];
        const uint32_t a = static_cast<uint32_t>(Trunc(ls));
        const uint32_t b = static_cast<uint32_t>(Trunc(le - 1.0f));
        const uint32_t c = static_cast<uint32_t>(Trunc(P(m, 37)));
        const float rate = getGLUpdateFramesPerSecond();
        const uint32_t fi = static_cast<uint32_t>(Trunc(slot.fadeSeconds * rate));
        const uint32_t fo = static_cast<uint32_t>(Trunc(slot.fadeOption * rate));
        float v = P(m, 7);
        if (c >= b) v = 0.0f;
        // Fading in over 10 frames from frame 0, frame 5 gives 0.5. A fade of zero frames makes
        // the condition empty, so there is no division by zero. Between the fades the slot keeps
        // its value.
        if (a < c && c <= a + fi) v = static_cast<float>(c - a) / static_cast<float>(fi);
        // Tested after the fade-in, so the fade-out wins where they overlap. With the last frame
        // at 100 and 20 frames of fade, frame 90 gives 0.5.
        if (b - fo <= c && c < b) v = static_cast<float>(b - c) / static_cast<float>(fo);
        if (c <= a) v = 0.0f;
        SetP(m, 7, v);
    }
    m->previousPlayMode = mode;
    m->previousFrame.store(Trunc(prev));
    m->nextFrame.store(Trunc(next));
    return prev != next;
}

// Clips of one frame or none are not stepped, so their previousFrame and nextFrame stay as they
// are.
void CalculateCurrentNextMovieFrame_4_06(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (m && m->frameCount.load() > 1) DoInOutPointPlayModeStuff(layer);
}

bool DoInOutPointPlayModeStuff_4_06(int32_t layer) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return false;
    const int32_t next = m->nextFrame.load();
    // Compared before previousFrame is overwritten below; otherwise a sync layer would never
    // report movement.
    const bool moved = m->previousFrame.load() != next;
    const int32_t mode = Trunc(P(m, 16));
    // For sync layers nextFrame may have been replaced since the step, so slot 37 has to be
    // brought into line with it.
    if (mode >= 80 && mode <= 120) {
        m->previousFrame.store(next);
        SetCurrentFrameForMovie(layer, next, "DoInOutPointPlayModeStuff_4_06");
    }
    return moved;
}

bool SetOrvIIIMovieTimeFromFrame(int32_t layer, int32_t frame) {
    ONEGLMOVIE* m = GetGLMovie(layer);
    if (!m) return false;
    const int32_t count = m->frameCount.load();
    if (count <= 0) return false;
    // Wraps into the clip in both directions: with 100 frames, 100 becomes 0 and -1 becomes 99.
    frame %= count;
    if (frame < 0) frame += count;
    if (frame == m->requestedFrame) return false;
    // Recorded before the movie checks, so layers that load frames directly also keep track of the
    // request although nothing is sought. Asking for the same frame again returns false.
    m->requestedFrame = frame;
    if (!m->movie) return false;
    if (m->directFrameLoading || !m->frameTimes) return false;
    m->playedFrames.fetch_add(1);
    m->movieTime.value = m->frameTimes[frame];
    SeekLayerMovie(layer, frame, m->movieTime.value);
    return true;
}

bool DoFindSyncIDInputFrame(int32_t syncId, int32_t* frame) {
    int32_t f = 0;
    const bool found = EngineControl().DoFindSyncIDInputFrame(syncId, &f);
    // An id that is not found yields frame 0, so a caller that ignores the result still gets a
    // defined value.
    if (frame) *frame = found ? f : 0;
    return found;
}

void SampleSyncFrameTimesNOW() {
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* m = GetGLMovie(i);
        const int32_t mode = Trunc(P(m, 16));
        if (mode >= 80 && mode <= 119) {
            int32_t f = 0;
            // Mode 80 looks for id 1. If nobody sends the id, 0 is stored and the follower is
            // steered to its offset position.
            DoFindSyncIDInputFrame(mode - 79, &f);
            gSampledFrameTimes[static_cast<size_t>(i)].store(f);
        }
    }
}

// The result is true in each case. A layer out of range leaves *frame as the caller set it.
bool DoGetSampledSyncIDInputFrame(int32_t layer, int32_t* frame) {
    if (frame && layer >= 0 && layer < kMaxLayers) *frame = gSampledFrameTimes[static_cast<size_t>(layer)].load();
    return true;
}

void SampleClockSources() {
    RunFrameSteps(FramePhase::SampleDeckClocks);
    RunFrameSteps(FramePhase::SampleTimecodeClocks);
    SampleSyncFrameTimesNOW();
}

// Takes a local leader's nextFrame directly instead of the sample taken before the layers were
// stepped, so the follower does not trail behind it. It belongs after the layers are stepped and
// before DoInOutPointPlayModeStuff_4_06, which copies nextFrame to slot 37.
void ReCalculateCurrentNextMovieFrameIfAnySyncLayersOnThisComputer_4_06() {
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        ONEGLMOVIE* L = GetGLMovie(i);
        const int32_t mode = Trunc(P(L, 16));
        if (L->frameCount.load() <= 0 || mode < 80 || mode > 119) continue;
        for (int32_t j = 0; j < layers; ++j) {
            int32_t id = 0;
            // Slot 39 holds the id a layer sends. The first layer with a matching id wins, because
            // the loop stops there.
            if (!GetOrvIIIParamForController(j, 39, &id, nullptr) || id != mode - 79) continue;
            const int32_t count = L->frameCount.load();
            int32_t f = Mod(GetGLMovie(j)->nextFrame.load() - Trunc(P(L, 30)) + Trunc(P(L, 31)), count > 1 ? count : 1);
            L->nextFrame.store(f < 0 ? 0 : f);
            break;
        }
    }
}

// Puts layers in the MTC, SMPTE and sync id modes back to frame 0. The deck modes 30 to 33 keep
// their position.
void ResetPlaybackSMPTEFramesForMultiMachineSync() {
    const int32_t layers = GetNumOrv3Layers();
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t mode = Trunc(P(GetGLMovie(i), 16));
        if ((mode >= 20 && mode <= 28) || (mode >= 80 && mode <= 120)) SetCurrentFrameForMovie(i, 0, "smpte sync reset");
    }
}

// Converts the current frame to a time with 120ths of a second in frames. At 60 updates per
// second, frame 90 is 1.5 seconds: seconds 1, frames 60. Hours stay 0, so minutes can go past 59.
void GetOrvaneLayerTime(int32_t layer, ORV_CLOCK_TIME* time) {
    if (!time) return;
    int32_t f = 0;
    GetOrvIIIParamForController(layer, 37, &f, nullptr);
    const double s = f / static_cast<double>(getGLUpdateFramesPerSecond());
    const double w = std::floor(s);
    time->hours = 0;
    time->frames = static_cast<int16_t>(Trunc((s - w) * 120.0));
    const int32_t whole = Trunc(w);
    time->minutes = static_cast<int16_t>(whole / 60);
    time->seconds = static_cast<int16_t>(whole % 60);
}

}  // namespace orv
