/*
 * Converts, formats and calculates show times held as hours, minutes, seconds and ticks of 1/120
 * s. One shared display mode sets the frame rate at which ticks are shown; the stored times do not
 * depend on it. MTC times keep frames in the last field and a rate code in the upper hour bits,
 * and ConvertMTCToInternal turns them into ticks. Sums and differences share two helpers that work
 * below the hours, while each caller forms the hours itself, since that is where the sign or the
 * rate code lives.
 */
#include "devices/framework/timecode.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "devices/framework/services.h"

namespace orv {

// Each entry is frame x 4.8 rounded up: frame 1 starts at tick 5 (4.8) and frame 24 at tick 116
// (115.2). Rounding up makes Lookup120to25Frames return the same frame for that tick.
const std::array<std::uint8_t, 25> Lookup25fps = {0,  5,  10, 15, 20, 24,  29,  34,  39,  44,  48,  53, 58,
                                                  63, 68, 72, 77, 82, 87, 92, 96, 101, 106, 111, 116};

namespace {

// The display mode is read by the tick, port tasks and the interface: one atomic value, and
// the tables are computed from it rather than rebuilt under the readers' feet.
std::atomic<std::int16_t> gCurrentFrameMode{3};
// Records that a mode has been requested once, which turns operation 0 of DisplayTimeFrameMode
// into a no-op. No table is built.
std::atomic<bool> gTablesBuilt{false};

// A result of 0 marks an unknown mode; DisplayTimeFrameMode relies on this to refuse it.
constexpr std::int16_t FpsOfMode(std::int16_t mode) {
    switch (mode) {
        case 1: return 10;
        case 2: return 24;
        case 3: return 25;
        case 4: return 30;
        case 5: return 120;
        default: return 0;
    }
}

// The upper bound is inclusive, so pass the last valid index and not the size.
template <typename T>
T ClampIndex(T v, T high) {
    return v < 0 ? 0 : (v > high ? high : v);
}

// Keeps the low 16 bits, so 32768 becomes -32768.
std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

void Format(char* buffer, std::size_t size, const char* format, int a, int b, int c, int d) {
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, format, a, b, c, d);
}

// Frames, seconds and minutes of a sum or difference, and what carries (or borrows) into the
// hours, which each caller forms in its own way.
struct BelowHours {
    // The carry is 0 or 1; the caller adds it to the hours or takes it off.
    int frames, secs, mins, carry;
};

// Adds field by field, carrying at `frameBase` frames, 60 seconds and 60 minutes.
BelowHours AddBelowHours(const ENCODED_SMPTE_FRAME& a, const ENCODED_SMPTE_FRAME& b, int frameBase) {
    // Each field carries at most once, so both operands should be within their ranges. At 120
    // ticks, 0:59:59:100 plus 0:0:0:30 gives 130 -> 10 ticks, 60 -> 0 seconds, 60 -> 0 minutes and
    // a carry of 1.
    int frames = a.frames + b.frames, secs = a.secs + b.secs, mins = a.mins + b.mins;
    int carry = 0;
    if (frames >= frameBase) frames -= frameBase, carry = 1;
    secs += carry, carry = 0;
    if (secs >= 60) secs -= 60, carry = 1;
    mins += carry, carry = 0;
    if (mins >= 60) mins -= 60, carry = 1;
    return {frames, secs, mins, carry};
}

// Subtracts field by field, borrowing `frameBase` frames, 60 seconds and 60 minutes.
BelowHours SubtractBelowHours(const ENCODED_SMPTE_FRAME& a, const ENCODED_SMPTE_FRAME& b, int frameBase) {
    // At 120 ticks, 1:0:0:0 minus 0:0:0:1 gives -1 -> 119 ticks, -1 -> 59 seconds, -1 -> 59
    // minutes and a borrow of 1, so the hours end at 0.
    int frames = a.frames - b.frames, secs = a.secs - b.secs, mins = a.mins - b.mins;
    int borrow = 0;
    if (frames < 0) frames += frameBase, borrow = 1;
    secs -= borrow, borrow = 0;
    if (secs < 0) secs += 60, borrow = 1;
    mins -= borrow, borrow = 0;
    if (mins < 0) mins += 60, borrow = 1;
    return {frames, secs, mins, borrow};
}

}  // namespace

std::int16_t LookupFrames(std::int16_t rateCode) {
    static constexpr std::int16_t kFps[4] = {24, 25, 30, 30};
    // The mask keeps the index inside the table, so callers may pass hours >> 5 with higher bits
    // still set.
    return kFps[rateCode & 3];
}

// ---- Display rate --------------------------------------------------------------------------

std::int16_t DisplayTimeFrameMode(std::int16_t operation, std::int16_t mode) {
    switch (operation) {
        case 0:
            // Acts as a default: the first caller's mode is applied through operation 2, and later
            // calls change nothing.
            if (!gTablesBuilt.load()) return DisplayTimeFrameMode(2, mode);
            return 0;
        case 2:
        case 3:
            // A stored mode outside the known ones (an old or damaged settings file) would
            // give a rate of 0 and divide by it: keep the current mode instead.
            if (FpsOfMode(mode) != 0) gCurrentFrameMode.store(mode);
            // Set even when the mode was refused, so a later operation 0 will not replace the mode
            // that was kept. The menu is likewise marked from the stored mode, not the requested
            // one.
            gTablesBuilt.store(true);
            DeviceMenus().MarkDisplayTimeMenu(gCurrentFrameMode.load());
            return 0;
        case 1:
        case 4:
            return gCurrentFrameMode.load();
        default:
            return 0;
    }
}

// Never 0, because only known modes are stored; GetCurrentFrameIncrement divides by it.
std::int16_t GetCurrentFrames() { return FpsOfMode(gCurrentFrameMode.load()); }

// Whole ticks only: 24 fps gives 5, while 25 fps gives 4 from 4.8. Exact 25 fps positions come
// from Lookup25fps.
std::int16_t GetCurrentFrameIncrement() { return S16(kTicksPerSecond / GetCurrentFrames()); }

// The product is formed as a long before dividing. At 25 fps tick 119 gives 2975 / 120 = 24, the
// last frame.
std::int16_t FramesLookup(std::int16_t tick) { return S16(long{GetCurrentFrames()} * tick / kTicksPerSecond); }

// The factors are 120 divided by the rate, so frame 3 at 24 fps is tick 15. Only 25 fps needs the
// table, and only that case clamps the frame.
std::int16_t xxConvertFrameForTimeEditing(std::int16_t mode, std::int16_t frame) {
    switch (mode) {
        case 1: return S16(frame * 12);
        case 2: return S16(frame * 5);
        case 3: return Lookup25to120Frames(frame);
        case 4: return S16(frame * 4);
        case 5: return frame;
        default: return 0;
    }
}

std::int16_t ConvertFramesForTimeEditing(std::int16_t frame) {
    return xxConvertFrameForTimeEditing(gCurrentFrameMode.load(), frame);
}

std::int16_t Lookup120to25Frames(std::int16_t tick) {
    // Scales by 25/120 and rounds down: tick 4 gives 1000 / 1200 = 0, tick 5 gives 1250 / 1200 =
    // 1.
    return S16(ClampIndex<int>(tick, kTicksPerSecond - 1) * 250 / 1200);
}

std::int16_t Lookup25to120Frames(std::int16_t frame) { return Lookup25fps[ClampIndex<int>(frame, 24)]; }

// ---- Formatting ----------------------------------------------------------------------------

void ConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    // If no mode was ever requested, the first text formatted switches the display to mode 5, so
    // ticks are shown as they are. A mode requested earlier stays.
    DisplayTimeFrameMode(0, 5);
    if (!time) return;
    Format(buffer, size, "%3d:%2d:%2d:%3d", time->hours, time->mins, time->secs, FramesLookup(time->frames));
}

void ConvertTickCountToTimeCodeStringBlankHoursMins(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    // The blanking relies on this layout: hours in columns 0 to 2, a colon at 3, minutes at 4 and
    // 5, a colon at 6. At 25 fps 0:5:7 with 60 ticks changes from "  0: 5: 7: 12" to "   + 5: 7:
    // 12".
    ConvertTickCountToTimeCodeString(time, buffer, size);
    if (!time || !buffer || size == 0) return;
    const std::size_t len = std::strlen(buffer);
    // Writes only inside the existing text, so the terminator survives when a small buffer cut it
    // short.
    auto put = [&](std::size_t i, char c) {
        if (i < len) buffer[i] = c;
    };
    if (time->hours != 0) return;
    put(0, ' '), put(1, ' '), put(2, ' '), put(3, '+');
    if (time->mins != 0) return;
    put(3, ' '), put(4, ' '), put(5, ' '), put(6, '+');
    // With the seconds zero as well the plus sign goes too, though the seconds and frames remain.
    if (time->secs == 0) put(6, ' ');
}

void bConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    DisplayTimeFrameMode(0, 5);
    if (!time) return;
    // The hours alone carry the sign, so one second before zero is stored as -1:59:59:0.
    // Subtracting it from zero gives 0:0:1:0, printed behind a minus sign.
    if (time->hours < 0) {
        const ENCODED_SMPTE_FRAME zero{};
        ENCODED_SMPTE_FRAME magnitude;
        SubtractSmpteTime(&magnitude, &zero, time);
        Format(buffer, size, "-%2d:%2d:%2d:%3d", magnitude.hours, magnitude.mins, magnitude.secs,
               FramesLookup(magnitude.frames));
        return;
    }
    Format(buffer, size, "%3d:%2d:%2d:%3d", time->hours, time->mins, time->secs, FramesLookup(time->frames));
}

void nnConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    DisplayTimeFrameMode(0, 5);
    if (!time) return;
    // The last field is printed as stored, without conversion to the display rate.
    Format(buffer, size, "%3d:%2d:%2d:%3d", time->hours, time->mins, time->secs, time->frames);
}

void nConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    DisplayTimeFrameMode(0, 5);
    if (!time) return;
    Format(buffer, size, "%d:%d:%d:%d", time->hours, time->mins, time->secs, time->frames);
}

void pConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    DisplayTimeFrameMode(0, 5);
    if (!time) return;
    // The mask drops the rate code: stored hours of 0x21 print as 01.
    Format(buffer, size, "%.2d:%.2d:%.2d:%.2d", time->hours & 0x1F, time->mins, time->secs, time->frames);
}

void ConvertMTCRawToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size) {
    DisplayTimeFrameMode(0, 5);
    if (!time || !buffer || size == 0) return;
    // Hours of 0x21 split into hour 1 and rate code 1, shown as 25 fps.
    std::snprintf(buffer, size, "%3d:%2d:%2d.%3d (%d fps)", time->hours & 0x1F, time->mins, time->secs, time->frames,
                  LookupFrames(static_cast<std::int16_t>(time->hours >> 5)));
}

void FramesToTimeString(char* buffer, std::size_t size, long frames, std::int16_t fps) {
    ENCODED_SMPTE_FRAME t;
    FramesToTime(frames, &t, fps);
    // At most 257 bytes are used, however large the caller says the buffer is.
    Format(buffer, size < 257 ? size : 257, "%2d:%2d:%2d:%3d", t.hours, t.mins, t.secs, t.frames);
}

// ---- Arithmetic on internal times ----------------------------------------------------------

void AddSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b) {
    if (!result || !a || !b) return;
    const BelowHours f = AddBelowHours(*a, *b, kTicksPerSecond);
    // The sum is complete before the result is written, so the result may be one of the operands.
    const int hours = a->hours + b->hours + f.carry;
    *result = ENCODED_SMPTE_FRAME{S16(hours), S16(f.mins), S16(f.secs), S16(f.frames)};
}

void nSubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b,
                        std::int16_t frameBase, std::uint8_t clamp) {
    if (!result || !a || !b) return;
    const BelowHours f = SubtractBelowHours(*a, *b, frameBase);
    // A negative difference shows only in the hours: 0:0:1:0 minus 0:0:2:0 gives -1:59:59:0, or
    // all zeros with clamp set.
    const int hours = a->hours - b->hours - f.carry;
    if (clamp && hours < 0) {
        *result = ENCODED_SMPTE_FRAME{};
        return;
    }
    *result = ENCODED_SMPTE_FRAME{S16(hours), S16(f.mins), S16(f.secs), S16(f.frames)};
}

void SubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b) {
    nSubtractSmpteTime(result, a, b, kTicksPerSecond, 0);
}

void FramesToTime(long frames, ENCODED_SMPTE_FRAME* result, std::int16_t fps) {
    if (!result) return;
    if (fps <= 0) {
        *result = ENCODED_SMPTE_FRAME{};
        return;
    }
    // At 25 fps 91530 frames leave 5 frames and 3661 seconds, which become 1 second and 61
    // minutes, so 1:1:1:5.
    result->frames = S16(frames % fps);
    const long s = frames / fps;
    result->secs = S16(s % 60);
    const std::int16_t m = S16(s / 60);  // kept in 16 bits
    result->mins = S16(m % 60);
    result->hours = S16(m / 60);
}

long TimeToFrames(const ENCODED_SMPTE_FRAME* time, std::int16_t fps) {
    if (!time) return 0;
    long frames = time->frames;
    // Seconds, minutes and hours count only when positive; the frames are added whatever their
    // sign.
    if (time->secs > 0) frames += long{time->secs} * fps;
    if (time->mins > 0) frames += long{time->mins} * fps * 60;
    if (time->hours > 0) frames += long{time->hours} * fps * 3600;
    return frames;
}

// ---- Arithmetic on MTC times ---------------------------------------------------------------

void ConvertMTCToInternal(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc) {
    if (!result || !mtc) return;
    // The rate has to be read here, as the next step clears those bits from the hours.
    const std::int16_t rate = static_cast<std::int16_t>((mtc->hours >> 5) & 3);
    ENCODED_SMPTE_FRAME t{S16(mtc->hours & 0xFF1F), S16(mtc->mins & 0xFF3F), S16(mtc->secs & 0xFF3F),
                          S16(mtc->frames & 0xFF1F)};
    // Adding 0 still carries a frame number at or above the rate into the seconds, before the
    // frames are scaled to ticks.
    AdjustMTC(&t, LookupFrames(rate), 0);
    switch (rate) {
        case 0: t.frames = S16(t.frames * 5); break;
        // 25 frames do not divide 120 ticks: each frame starts at its own first tick, so that
        // frame 24 is tick 116 (0.96 s) and not tick 96 (0.8 s).
        case 1: t.frames = Lookup25to120Frames(t.frames); break;
        default: t.frames = S16(t.frames * 4); break;
    }
    *result = t;
}

void AdjustMTC(ENCODED_SMPTE_FRAME* time, std::int16_t fps, std::int16_t add) {
    if (!time) return;
    time->frames = S16(time->frames + add);
    if (time->frames < fps) return;
    // The rate is taken off once only, so frames plus add should stay below twice the rate.
    time->frames = S16(time->frames - fps);
    if (time->secs < 59) {
        ++time->secs;
        return;
    }
    time->secs = 0;
    if (time->mins < 59) {
        ++time->mins;
        return;
    }
    time->mins = 0;
    // The hours stop at 300 while minutes and seconds wrap to 0.
    time->hours = time->hours >= 300 ? 300 : S16(time->hours + 1);
}

void nAdjustMTC(ENCODED_SMPTE_FRAME* time, std::int16_t fps, std::int16_t add) {
    if (!time) return;
    time->frames = S16(time->frames + add);
    if (time->frames >= fps) {
        time->frames = S16(time->frames - fps);
        ++time->secs;
    }
    // Seconds and minutes are checked even when the frames did not carry, unlike in AdjustMTC.
    if (time->secs >= 60) time->secs = S16(time->secs - 60), ++time->mins;
    if (time->mins >= 60) time->mins = S16(time->mins - 60), ++time->hours;
    if (time->hours >= 300) time->hours = 299;
}

void AddMTCTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc, const ENCODED_SMPTE_FRAME* b) {
    if (!result || !mtc || !b) return;
    const int fps = LookupFrames(static_cast<std::int16_t>(mtc->hours >> 5));
    const BelowHours f = AddBelowHours(*mtc, *b, fps);
    // The hours are added with the rate code still in them: 0x21 plus 2 hours gives 0x23, still 25
    // fps. This holds while b has no rate bits and the hours stay below 32.
    const int hours = mtc->hours + b->hours + f.carry;
    *result = ENCODED_SMPTE_FRAME{S16(hours), S16(f.mins), S16(f.secs), S16(f.frames)};
}

void SubtractMTC(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc, const ENCODED_SMPTE_FRAME* b) {
    if (!result || !mtc || !b) return;
    const int fps = LookupFrames(static_cast<std::int16_t>(mtc->hours >> 5));
    const BelowHours f = SubtractBelowHours(*mtc, *b, fps);
    // Both rate codes are masked off, so the result holds plain hours, negative when b is the
    // later time.
    const int hours = (mtc->hours & 0x1F) - (b->hours & 0x1F) - f.carry;
    *result = ENCODED_SMPTE_FRAME{S16(hours), S16(f.mins), S16(f.secs), S16(f.frames)};
}

}  // namespace orv
