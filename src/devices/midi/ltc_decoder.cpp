/*
 * Decodes linear SMPTE timecode from the sound input, one decoder for the left and one for the
 * right channel. ScanSoundForSmpte turns threshold crossings into bits and shifts them into a
 * 96-bit register; when a sync word stands at both ends, DecodeFrame reads the time, publishes it
 * in atomics and hands a cue to the sequencer's capture. Other threads read the published times
 * through the two GetSMPTEAudioTime functions, which also write out the waiting log lines. A time
 * counts as fresh only relative to the output frame counter; until one is set, a decoded time
 * never goes stale.
 */
#include "devices/midi/ltc_decoder.h"

#include <array>
#include <mutex>
#include <new>

#include "core/logs.h"
#include "devices/midi/mtc_reader.h"
#include "sequencer/framework_glue.h"

namespace orv {
namespace {

// The level must pass +0.015 to count as high and -0.015 to count as low again, so noise between
// the two makes no transitions.
constexpr float kThreshold = 0.015f;
// The LTC sync pattern 0011 1111 1111 1101 in order of arrival, with the earliest bit at bit 0.
constexpr uint32_t kSyncWord = 0xBFFC;

struct Readers {
    SMPTEDECODE channels[2];
    // The channel number selects the log ring, the letter in the log and the cue's DeviceID, so
    // the second decoder must not keep 0.
    Readers() { channels[1].channel = 1; }
};
Readers gReaders;
SMPTEDECODE* TheSMPTEReader = gReaders.channels;
std::atomic<bool> gDecodeOn{false};
std::atomic<OutputFrameCounter> gFrameCounter{nullptr};

uint32_t OutputFrames() {
    const OutputFrameCounter counter = gFrameCounter.load();
    return counter != nullptr ? counter() : 0;
}


const char* Letter(const SMPTEDECODE* d) { return d->channel == 0 ? "L" : "R"; }

// The decoder's log lines are made on the sound-input thread, which must neither allocate nor
// wait for a lock: it only puts what happened into a fixed ring of its channel; the tick (or any
// reader of the time) writes the lines. A full ring drops the event and counts it.
enum class TcEvent : uint8_t { stall, jump, second };
struct TcLogEntry {
    TcEvent kind = TcEvent::second;
    ENCODED_SMPTE_FRAME time{};
};
constexpr uint32_t kLogRing = 64;
// One ring per channel with a single producer. Both counters run on without being reset at 64;
// since 64 divides 2^32, the slot index stays right when they wrap.
struct TcLogRing {
    std::array<TcLogEntry, kLogRing> entries{};
    std::atomic<uint32_t> written{0};  // the sound-input thread's
    std::atomic<uint32_t> read{0};     // the writers' of the lines, under gLogLinesLock
    std::atomic<uint32_t> dropped{0};
};
TcLogRing gLogRings[2];
std::mutex gLogLinesLock;

void Note(const SMPTEDECODE* d, TcEvent kind, const ENCODED_SMPTE_FRAME& time) {
    TcLogRing& ring = gLogRings[d->channel == 1 ? 1 : 0];
    const uint32_t w = ring.written.load(std::memory_order_relaxed);
    // Unsigned subtraction gives the fill level even across a wrap: written 2 and read 0xFFFFFFFE
    // make 4.
    if (w - ring.read.load(std::memory_order_acquire) >= kLogRing) {
        ring.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring.entries[w % kLogRing] = TcLogEntry{kind, time};
    // Published only after the entry is filled; the release pairs with the acquire in
    // WriteSMPTELogLines, so a reader never sees a half-written entry.
    ring.written.store(w + 1, std::memory_order_release);
}

// A new bit enters at the top of word 2 and older bits move down towards bit 0 of word 0. The 96
// bits hold one 80-bit frame and the sync word of the frame before it.
void ShiftIn(SMPTEDECODE* d, uint32_t bit) {
    d->shiftRegister[0] = (d->shiftRegister[0] >> 1) | (d->shiftRegister[1] << 31);
    d->shiftRegister[1] = (d->shiftRegister[1] >> 1) | (d->shiftRegister[2] << 31);
    d->shiftRegister[2] = (d->shiftRegister[2] >> 1) | (bit << 31);
    ++d->bitCount;
}

// The 16 newest bits, earliest first, and the 16 oldest (80 bits further back).
bool FramedBySyncWords(const uint32_t reg[3]) {
    const uint32_t newest = reg[2] >> 16;  // bits 80..95 of the register, earliest at bit 0
    const uint32_t oldest = reg[0] & 0xFFFF;
    // Asking for both words, exactly 80 bits apart, rejects a sync pattern that turns up in the
    // data and a frame that lost a bit. It also means the first frame is read only after a second
    // sync word.
    return newest == kSyncWord && oldest == kSyncWord;
}

void DecodeFrame(SMPTEDECODE* d) {
    for (int i = 0; i < 3; ++i) d->lastFrameBits[i] = d->shiftRegister[i];
    // Remembers where this frame ended, so the scanner does not decode it again at a transition
    // that adds no bit.
    d->syncBitCount = d->bitCount;
    // Slot 0 holds the latest frame length in samples, slots 1 to 99 the history. When the index
    // wraps to 0, the write below just repeats the same value.
    d->frameLengths[0].store(static_cast<uint32_t>(d->samplesSinceSync));
    d->historyIndex = d->historyIndex >= 99 ? 0 : d->historyIndex + 1;
    d->frameLengths[d->historyIndex].store(static_cast<uint32_t>(d->samplesSinceSync));
    d->samplesSinceSync = 0;

    // The data bits lie between the two sync words: frame bit 0 is 16 bits above the oldest.
    const uint32_t* frame = d->shiftRegister;
    auto bits = [&](int from, int count) {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            // Skips the older sync word. The hours' units start at frame bit 48, which is position
            // 64, or bit 0 of word 2.
            const int position = 16 + from + i;
            v |= static_cast<int>((frame[position / 32] >> (position % 32)) & 1u) << i;
        }
        return v;
    };
    // The time is stored as decimal digits, units and tens apart: frame 24 has units 4 and tens 2.
    const int frames = bits(0, 4) + 10 * bits(8, 2);
    const int seconds = bits(16, 4) + 10 * bits(24, 3);
    const int minutes = bits(32, 4) + 10 * bits(40, 3);
    const int hours = bits(48, 4) + 10 * bits(56, 2);
    static constexpr int kUserBitStarts[8] = {4, 12, 20, 28, 36, 44, 52, 60};
    for (int g = 0; g < 8; ++g) d->userBits[g] = bits(kUserBitStarts[g], 4);
    d->dropFrame = static_cast<uint8_t>(bits(10, 1));
    d->colourFrame = static_cast<uint8_t>(bits(11, 1));

    // Finds the rate from the highest frame number reached before the count starts again. After 29
    // the next second is taken as 30 fps, after 24 as 25 fps. A count that never reaches 24 leaves
    // the earlier finding in place.
    if (frames < 24) {
        if (d->maxFrameThisSecond >= 24) d->maxFrameLastSecond = d->maxFrameThisSecond;
        d->maxFrameThisSecond = 0;
    } else {
        d->maxFrameThisSecond = frames;
    }
    const int16_t is30 = d->maxFrameLastSecond > 24 ? 1 : 0;
    d->is30.store(is30);
    const int16_t fps = is30 ? 30 : 25;

    d->decodedTime = ENCODED_SMPTE_FRAME{static_cast<int16_t>(hours), static_cast<int16_t>(minutes),
                                         static_cast<int16_t>(seconds), static_cast<int16_t>(frames)};
    d->rawTime = d->decodedTime;
    d->frameNumber = static_cast<int32_t>(TimeToFrames(&d->rawTime, fps));
    const int32_t step = d->frameNumber - d->previousFrameNumber;
    const ENCODED_SMPTE_FRAME& r = d->rawTime;
    // The first decoded frame has no predecessor, so it must not be logged as a jump. After that a
    // step of 1 is normal.
    if (d->everDecoded.load()) {
        if (step == 0)
            Note(d, TcEvent::stall, r);
        else if (step != 1)
            Note(d, TcEvent::jump, r);
    }
    d->previousFrameNumber = d->frameNumber;

    ENCODED_SMPTE_FRAME offset{};
    // The zero time is kept in ticks like every cue time: in frames before it is subtracted.
    const ENCODED_SMPTE_FRAME zero = ZeroTimeInFrames(UnpackTime(d->zeroTime.load()), fps);
    nOpcodeSubtractSmpteTime(&offset, &r, &zero, fps);  // a time before the zero time gives zero

    // Each time is packed into one atomic value, so a reader never gets hours from one frame and
    // seconds from another. everDecoded is set last, so Fresh cannot see it true before the first
    // stamp is stored.
    d->publishedRaw.store(PackTime(d->rawTime));
    d->publishedOffset.store(PackTime(offset));
    d->freshStamp.store(OutputFrames());
    d->everDecoded.store(true);

    THE_SEQ_CUE cue{};
    cue.DeviceType = 48;
    cue.DeviceID = static_cast<int16_t>(d->channel);
    cue.Command = 1;
    // The capture gets the time as read from the tape, without the zero time taken off.
    cue.CueEnd = d->rawTime;
    cue.ScratchValue = static_cast<int32_t>(d->frameLengths[0].load());
    SeqCaptureDecodedCue(&cue);
    if (r.frames == 0) Note(d, TcEvent::second, r);
}

// Fresh while the output counter has moved on by fewer than 3: a frame stamped at 100 still counts
// at 102 but not at 103.
bool Fresh(const SMPTEDECODE* d) { return d->everDecoded.load() && d->freshStamp.load() + 3 > OutputFrames(); }

}  // namespace

// All state between samples is kept in the decoder, so a bit or a frame may span two calls and
// buffers may have any length. The stride lets one channel be picked out of interleaved samples.
void ScanSoundForSmpte(SMPTEDECODE* d, const float* samples, unsigned long frameCount, unsigned long stride) {
    if (d == nullptr || samples == nullptr) return;
    if (stride == 0) stride = 1;
    for (unsigned long i = 0; i < frameCount; ++i, samples += stride) {
        const float v = *samples;
        if (d->levelHigh) {
            if (v < -kThreshold) {
                d->levelHigh = 0;
                d->transition = 1;
            }
        } else if (v > kThreshold) {
            d->levelHigh = 1;
            d->transition = 1;
        }
        if (d->transition) {
            d->transition = 0;
            const int n = d->intervalSamples;
            // A 0 has no transition within its bit, a 1 has one in the middle. At 48 kHz and 25
            // fps a bit lasts 24 samples and a half 12; at 30 fps, 20 and 10. So a long interval
            // is a 0 and two short ones make a 1.
            if (n >= 15 && n <= 27) {
                ShiftIn(d, 0);
            } else if (n >= 5 && n <= 14) {
                if (d->halfBitPending) {
                    ShiftIn(d, 1);
                    d->halfBitPending = 0;
                } else {
                    d->halfBitPending = 1;
                }
            } else {
                // Nothing is shifted in for an interval outside both ranges; the sync check then
                // rejects the incomplete frame.
                ++d->bitErrors;
            }
            d->intervalSamples = 0;
            if (d->bitCount > d->syncBitCount && FramedBySyncWords(d->shiftRegister)) DecodeFrame(d);
        }
        ++d->intervalSamples;
        ++d->samplesSinceSync;
    }
}

// Must not be called on the sound-input thread, as it takes a lock and logs. Events that arrive
// while it runs wait for the next call.
void WriteSMPTELogLines() {
    std::lock_guard lock(gLogLinesLock);
    for (int c = 0; c < 2; ++c) {
        TcLogRing& ring = gLogRings[c];
        const char* letter = c == 0 ? "L" : "R";
        uint32_t r = ring.read.load(std::memory_order_relaxed);
        const uint32_t w = ring.written.load(std::memory_order_acquire);
        for (; r != w; ++r) {
            const TcLogEntry e = ring.entries[r % kLogRing];
            const ENCODED_SMPTE_FRAME& t = e.time;
            switch (e.kind) {
                case TcEvent::stall:
                    printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s stall %d : %d : %d : %d ", letter, t.hours, t.mins, t.secs, t.frames);
                    break;
                case TcEvent::jump:
                    printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s break %d : %d : %d : %d ", letter, t.hours, t.mins, t.secs, t.frames);
                    break;
                case TcEvent::second:
                    printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s  -  %d : %d : %d : %d ", letter, t.hours, t.mins, t.secs, t.frames);
                    break;
            }
        }
        // The slots are handed back only after their entries were copied, so the sound-input
        // thread cannot overwrite one still being read.
        ring.read.store(r, std::memory_order_release);
        // Reading and clearing in one step keeps a drop counted at the same moment from being
        // missed.
        if (const uint32_t lost = ring.dropped.exchange(0, std::memory_order_relaxed); lost != 0)
            printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s %u log lines lost (the log was not read in time)", letter, lost);
    }
}

uint32_t SMPTELogLinesWaiting() {
    uint32_t n = 0;
    for (const TcLogRing& ring : gLogRings) n += ring.written.load() - ring.read.load();
    return n;
}

// Any number other than 1 gives the left decoder, so the result is never null or out of bounds.
SMPTEDECODE* GetSMPTEDecoder(unsigned n) { return &TheSMPTEReader[n == 1 ? 1 : 0]; }

void SetSMPTEDecodeOn(bool on) { gDecodeOn.store(on); }
bool GetSMPTEDecodeOn() { return gDecodeOn.load(); }

// Applies from the next decoded frame on; the offset time already published is not recalculated.
void SetSMPTEZeroTime(unsigned channel, const ENCODED_SMPTE_FRAME& zero) {
    GetSMPTEDecoder(channel)->zeroTime.store(PackTime(zero));
}

// Kind 2 asks for the raw time, other kinds for the time less the zero time. The time is filled in
// even when it is stale, so the return value must be checked; with decoding switched off, out is
// left untouched.
bool GetSMPTEAudioTime(int16_t kind, int16_t channel, ENCODED_SMPTE_FRAME* out) {
    if (!gDecodeOn.load()) return false;
    WriteSMPTELogLines();
    const SMPTEDECODE* d = GetSMPTEDecoder(static_cast<unsigned>(channel));
    if (out != nullptr) {
        *out = UnpackTime(kind == 2 ? d->publishedRaw.load() : d->publishedOffset.load());
        // A frame number of 25 or more is 30 fps even before the rate is detected (that takes a
        // second boundary): the 25 fps table would clamp it to frame 24.
        const bool thirty = d->is30.load() != 0 || out->frames >= 25;
        // Turns the frame number into the ticks used by cue times: at 30 fps, frame 29 becomes
        // 116.
        out->frames = thirty ? static_cast<int16_t>(out->frames * 4) : xxConvertFrameForTimeEditing(3, out->frames);
    }
    return Fresh(d);
}

// Unlike GetSMPTEAudioTime it leaves the frames as decoded, with the rate in fps, and does not
// look at the decode switch.
bool GetSMPTEAudioTimeExactFrames(int16_t channel, int* fps, ENCODED_SMPTE_FRAME* out, float* meanSamples) {
    SMPTEDECODE* d = GetSMPTEDecoder(static_cast<unsigned>(channel));
    WriteSMPTELogLines();
    if (fps != nullptr) *fps = d->is30.load() ? 30 : 25;
    if (out != nullptr) *out = UnpackTime(d->publishedOffset.load());
    if (meanSamples != nullptr) {
        // The history is written on the sound thread; a mean of slightly older lengths is fine.
        double sum = 0;
        int count = 0;
        // Slot 0 is left out because it repeats the latest length, and zeros are slots not filled
        // yet.
        for (int i = 1; i < 100; ++i)
            if (const uint32_t v = d->frameLengths[i]; v != 0) {
                sum += v;
                ++count;
            }
        *meanSamples = count > 0 ? static_cast<float>(sum / count) : 0.0f;
    }
    const bool fresh = Fresh(d);
    const ENCODED_SMPTE_FRAME r = UnpackTime(d->publishedRaw.load());
    // The exchange makes the line appear once per change between valid and ended, however often
    // the time is asked for.
    if (fresh && !d->loggedValid.exchange(true))
        printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s valid %d : %d : %d : %d ", Letter(d), r.hours, r.mins, r.secs, r.frames);
    else if (!fresh && d->loggedValid.exchange(false))
        printToLog(kLogWrite, kLogSMPTE, 0, 0, "tc %s end %d : %d : %d : %d ", Letter(d), r.hours, r.mins, r.secs, r.frames);
    return fresh;
}

void SetSMPTEOutputFrameCounter(OutputFrameCounter counter) { gFrameCounter.store(counter); }

void ResetSMPTEDecodersForTests() {
    for (int c = 0; c < 2; ++c) {
        SMPTEDECODE& d = TheSMPTEReader[c];
        // Rebuilt in place, so TheSMPTEReader and pointers from GetSMPTEDecoder stay valid; the
        // channel number has to be set again. No scan may be running meanwhile.
        d.~SMPTEDECODE();
        new (&d) SMPTEDECODE();
        d.channel = c;
    }
    gDecodeOn.store(false);
    std::lock_guard lock(gLogLinesLock);
    for (TcLogRing& ring : gLogRings) {
        // Empties the ring by moving the read position up to the written one.
        ring.read.store(ring.written.load());
        ring.dropped.store(0);
    }
}

}  // namespace orv
