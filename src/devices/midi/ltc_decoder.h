// The SMPTE linear timecode (LTC) decoder: two channels, L and R, read the first two channels of
// the sound input and keep the last decoded time, its offset from a zero time, the detected rate
// (25 or 30) and the frame length in samples. Cue lists chase a channel as clock sources 400 to
// 403; the layers' SMPTE play modes read it once a frame. A time is fresh for three output frames
// after the frame it came from.
//
// Threads: ScanSoundForSmpte runs on the sound-input thread; the tick, the render task and the
// main thread read the published time, which is one 64-bit word (read whole), with its stamp.
#pragma once

#include <atomic>
#include <cstdint>

#include "devices/framework/timecode.h"

namespace orv {

struct SMPTEDECODE {
    int32_t channel = 0;  // 0 L, 1 R
    // Sound-input thread state.
    ENCODED_SMPTE_FRAME decodedTime{};
    ENCODED_SMPTE_FRAME rawTime{};
    int32_t frameNumber = 0, previousFrameNumber = 0;
    uint32_t bitCount = 0, syncBitCount = 0;
    uint32_t shiftRegister[3] = {};
    uint32_t lastFrameBits[3] = {};
    int16_t transition = 0, levelHigh = 0, intervalSamples = 0;
    uint8_t dropFrame = 0, colourFrame = 0;
    int32_t userBits[8] = {};
    int32_t bitErrors = 0;
    int32_t halfBitPending = 0;
    int32_t maxFrameThisSecond = 0, maxFrameLastSecond = 0;
    int32_t samplesSinceSync = 0;
    int32_t historyIndex = 0;
    std::atomic<uint32_t> frameLengths[100] = {};  // read by the play modes
    // Published.
    std::atomic<uint64_t> publishedRaw{0};
    std::atomic<uint64_t> publishedOffset{0};
    std::atomic<uint64_t> zeroTime{0};
    std::atomic<int16_t> is30{0};
    std::atomic<uint32_t> freshStamp{0};
    std::atomic<bool> everDecoded{false};
    // Settings (the reader device's; the play modes read them).
    std::atomic<int32_t> lockFlags{0};
    std::atomic<int32_t> slop{0};
    std::atomic<int32_t> speedAdjust{0};
    std::atomic<int32_t> globalFrameOffset{0};
    std::atomic<int32_t> autoLoadOffset{0};
    std::atomic<int16_t> showInputTime{0};
    // What the sound input delivers (the panel shows a rate it cannot decode).
    std::atomic<float> sampleRate{0};
    std::atomic<int32_t> channelCount{0};
    std::atomic<bool> loggedValid{false};
};

// Decodes `frameCount` samples, `stride` floats apart.
void ScanSoundForSmpte(SMPTEDECODE* decoder, const float* samples, unsigned long frameCount, unsigned long stride);
// Channel n (0 or 1; any other n gives channel 0).
SMPTEDECODE* GetSMPTEDecoder(unsigned n);

// The decode switch of the reader (off: the clock sources answer nothing).
void SetSMPTEDecodeOn(bool on);
bool GetSMPTEDecodeOn();
void SetSMPTEZeroTime(unsigned channel, const ENCODED_SMPTE_FRAME& zero);

// Kind 2 the raw time, else the offset time, in 1/120 s ticks; true while fresh.
bool GetSMPTEAudioTime(int16_t kind, int16_t channel, ENCODED_SMPTE_FRAME* out);
// The offset time in frames, the rate and the mean frame length; true while fresh. Logs the
// channel turning valid and ending.
bool GetSMPTEAudioTimeExactFrames(int16_t channel, int* fps, ENCODED_SMPTE_FRAME* out, float* meanSamples);

// Writes the log lines the decoder noted on the sound-input thread (stalls, breaks, the
// once-a-second time), which makes none itself. The tick and the readers of the time call it.
void WriteSMPTELogLines();
// Noted lines not yet written (tests).
uint32_t SMPTELogLinesWaiting();

// The output frame count the freshness is measured in (the render task's; tests set their own).
using OutputFrameCounter = uint32_t (*)();
void SetSMPTEOutputFrameCounter(OutputFrameCounter counter);

// Tests: both channels back to their start.
void ResetSMPTEDecodersForTests();

}  // namespace orv
