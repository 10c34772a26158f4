// Times of the show: hours, minutes, seconds and ticks of 1/120 s. 120 divides by 10, 24 and
// 30 frames per second (25 through a lookup), so a time is shown at any of those rates without
// being stored at one. Times read from MIDI time code keep their own form: the last field holds
// frames and bits 5 and 6 of the hours hold the rate code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orv {

// A plain record (it also sits in unions of MIDI messages); zero it with {}.
struct ENCODED_SMPTE_FRAME {
    std::int16_t hours;
    std::int16_t mins;
    std::int16_t secs;
    std::int16_t frames;  // ticks of 1/120 s; frames in an MTC time
    friend bool operator==(const ENCODED_SMPTE_FRAME&, const ENCODED_SMPTE_FRAME&) = default;
};

constexpr std::int16_t kTicksPerSecond = 120;

// MTC rate code (0..3) to frames per second: 24, 25, 30 (drop frame), 30.
std::int16_t LookupFrames(std::int16_t rateCode);

// First tick of every 25 fps frame.
extern const std::array<std::uint8_t, 25> Lookup25fps;

// ---- Display rate --------------------------------------------------------------------------
// Modes: 1 -> 10 fps, 2 -> 24, 3 -> 25, 4 -> 30, 5 -> 120 (ticks shown as they are).

// 0: set `mode` when no mode was ever set; 2, 3: make `mode` current (and check-mark it in
// the display-time menu); 1, 4: answer the current mode; other operations answer 0. A mode
// outside 1..5 is not taken: the current mode stays.
std::int16_t DisplayTimeFrameMode(std::int16_t operation, std::int16_t mode);
std::int16_t GetCurrentFrames();
std::int16_t GetCurrentFrameIncrement();
// Frames of `tick` at the current display rate (fps x tick / 120).
std::int16_t FramesLookup(std::int16_t tick);

// Ticks of a frame number at the current mode, or at a given mode (0 for an unknown mode).
std::int16_t ConvertFramesForTimeEditing(std::int16_t frame);
std::int16_t xxConvertFrameForTimeEditing(std::int16_t mode, std::int16_t frame);
// 25 fps frame of a tick (0..119), and first tick of a 25 fps frame (0..24). Arguments outside
// those ranges are taken as the nearest end.
std::int16_t Lookup120to25Frames(std::int16_t tick);
std::int16_t Lookup25to120Frames(std::int16_t frame);

// Setting the mode check-marks it in the application's display-time menu
// (DeviceMenus().MarkDisplayTimeMenu, services.h); until that is filled nothing is marked.

// ---- Formatting ----------------------------------------------------------------------------
// Every text is cut to the buffer and terminated. Arrays are sized by the compiler.

void ConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void ConvertTickCountToTimeCodeStringBlankHoursMins(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void bConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void nnConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void nConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void pConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void ConvertMTCRawToTimeCodeString(const ENCODED_SMPTE_FRAME* time, char* buffer, std::size_t size);
void FramesToTimeString(char* buffer, std::size_t size, long frames, std::int16_t fps);

template <std::size_t N>
void ConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { ConvertTickCountToTimeCodeString(t, b, N); }
template <std::size_t N>
void ConvertTickCountToTimeCodeStringBlankHoursMins(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) {
    ConvertTickCountToTimeCodeStringBlankHoursMins(t, b, N);
}
template <std::size_t N>
void bConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { bConvertTickCountToTimeCodeString(t, b, N); }
template <std::size_t N>
void nnConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { nnConvertTickCountToTimeCodeString(t, b, N); }
template <std::size_t N>
void nConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { nConvertTickCountToTimeCodeString(t, b, N); }
template <std::size_t N>
void pConvertTickCountToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { pConvertTickCountToTimeCodeString(t, b, N); }
template <std::size_t N>
void ConvertMTCRawToTimeCodeString(const ENCODED_SMPTE_FRAME* t, char (&b)[N]) { ConvertMTCRawToTimeCodeString(t, b, N); }
template <std::size_t N>
void FramesToTimeString(char (&b)[N], long frames, std::int16_t fps) { FramesToTimeString(b, N, frames, fps); }

// ---- Arithmetic on internal times (results may alias an operand) ---------------------------

void AddSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b);
void SubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b);
// As SubtractSmpteTime with the last field borrowing frameBase; with clamp set a negative
// result becomes 0:0:0:0.
void nSubtractSmpteTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* a, const ENCODED_SMPTE_FRAME* b,
                        std::int16_t frameBase, std::uint8_t clamp);
// A frame count as a time at fps (fps of 0 or less gives 0:0:0:0), and back.
void FramesToTime(long frames, ENCODED_SMPTE_FRAME* result, std::int16_t fps);
long TimeToFrames(const ENCODED_SMPTE_FRAME* time, std::int16_t fps);

// A time as one 64-bit word and back: a time shared between threads is published whole.
inline std::uint64_t PackTime(const ENCODED_SMPTE_FRAME& t) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(t.hours)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(t.mins)) << 16 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(t.secs)) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(t.frames)) << 48;
}
inline ENCODED_SMPTE_FRAME UnpackTime(std::uint64_t v) {
    return ENCODED_SMPTE_FRAME{static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>((v >> 16) & 0xFFFF),
                               static_cast<std::int16_t>((v >> 32) & 0xFFFF), static_cast<std::int16_t>((v >> 48) & 0xFFFF)};
}

// ---- Arithmetic on MTC times ---------------------------------------------------------------

// An MTC time as an internal time in ticks.
void ConvertMTCToInternal(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc);
// frames += add with one carry into the seconds when frames reach fps; hours stop at 300.
void AdjustMTC(ENCODED_SMPTE_FRAME* time, std::int16_t fps, std::int16_t add);
// The same with carries of 60 seconds and minutes; hours of 300 or more become 299.
void nAdjustMTC(ENCODED_SMPTE_FRAME* time, std::int16_t fps, std::int16_t add);
void AddMTCTime(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc, const ENCODED_SMPTE_FRAME* b);
void SubtractMTC(ENCODED_SMPTE_FRAME* result, const ENCODED_SMPTE_FRAME* mtc, const ENCODED_SMPTE_FRAME* b);

}  // namespace orv
