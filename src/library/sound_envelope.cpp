/*
 * Boils a movie's sound down to pairs of loudest and quietest level, working through it one second
 * at a time. LoadMovieEnvelope opens the movie and passes it to GetSoundFromMovie, which extracts
 * each second as a sound resource and has GetSoundEnvelopeFromRsrc turn it into entries. The
 * running index goes in and comes back with each call, so every second continues where the one
 * before stopped. The work is done in a local array that reaches the caller only on success.
 */
#include "library/sound_envelope.h"

#include <algorithm>
#include <new>

#include "core/logs.h"
#include "platform/media/sound_resource.h"
#include "shell/keyboard.h"
#include "shell/message_window.h"
#include "shell/window/Alerts.h"

namespace orv {

namespace {

constexpr int kEntriesPerSecond = 120;

// Resource fields are big-endian; putting them together byte by byte makes host byte order and
// alignment irrelevant.
uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Writes one entry; the index stops at n (the spare takes what comes once the array is full).
bool Put(MINMAX* envelope, long n, long* index, int max, int min) {
    // The write comes before the test, so index n must be a real element: the array needs n + 1
    // entries. Once the index is n, each further call overwrites that entry and answers false.
    envelope[*index] = MINMAX{static_cast<uint8_t>(max), static_cast<uint8_t>(min)};
    if (*index < n) {
        ++*index;
        return true;
    }
    return false;
}

}  // namespace

long GetSoundEnvelopeFromRsrc(const uint8_t* sound, size_t size, MINMAX* envelope, long n, long index) {
    using namespace platform;
    // An index equal to n is accepted, since it points at the spare. Bad input answers the index
    // unchanged, so the caller's position is kept.
    if (sound == nullptr || envelope == nullptr || n < 0 || index < 0 || index > n) return index;
    if (size < kSndHeaderAt + kSndHeaderStdSamples) return index;
    const uint8_t* h = sound + kSndHeaderAt;
    const size_t headerRoom = size - kSndHeaderAt;
    const uint8_t encode = h[kSndHeaderEncode];
    if (encode == kSndEncodeStandard) {
        // One channel of unsigned 8-bit samples; `length` bytes of them.
        const uint32_t length = Get32(h + kSndHeaderNumChannels);
        const size_t have = headerRoom - kSndHeaderStdSamples;
        // The declared length is cut to the bytes really present, and the division drops the
        // remainder: 22050 samples give 183 per entry and the last 90 go unused. Under 120 samples
        // the stretch is 0 and the entries stay at 128.
        const size_t stretch = std::min<size_t>(length, have) / kEntriesPerSecond;
        const uint8_t* s = h + kSndHeaderStdSamples;
        for (int e = 0; e < kEntriesPerSecond; ++e) {
            // Both start on the zero line, so a stretch holding only 140 to 150 gives max 150 and
            // min 128.
            int max = 128, min = 128;
            for (size_t i = 0; i < stretch; ++i, ++s) {
                max = std::max<int>(max, *s);
                min = std::min<int>(min, *s);
            }
            if (!Put(envelope, n, &index, max, min)) break;
        }
        return index;
    }
    if (encode != kSndEncodeExtended && encode != kSndEncodeCompressed) return index;
    if (headerRoom < kSndHeaderExtSamples) return index;
    // At least 1 because the count divides below; at most 64 keeps the step between frames small.
    const uint32_t channels = std::max<uint32_t>(1, std::min<uint32_t>(Get32(h + kSndHeaderNumChannels), 64));
    const uint32_t frames = Get32(h + kSndHeaderNumFrames);
    const uint16_t bits = Get16(h + kSndHeaderSampleSize);
    const uint8_t* s = h + kSndHeaderExtSamples;
    const size_t bytes = headerRoom - kSndHeaderExtSamples;
    if (bits == 8) {
        const size_t have = std::min<size_t>(frames, bytes / channels);
        const size_t stretch = have / kEntriesPerSecond;
        for (int e = 0; e < kEntriesPerSecond; ++e) {
            int max = 128, min = 128;
            // Stepping by the channel count reads the first channel only.
            for (size_t i = 0; i < stretch; ++i, s += channels) {
                max = std::max<int>(max, *s);
                min = std::min<int>(min, *s);
            }
            if (!Put(envelope, n, &index, max, min)) break;
        }
        return index;
    }
    if (bits == 16) {
        const size_t have = std::min<size_t>(frames, bytes / (2 * channels));
        const auto stretch = static_cast<uint16_t>(have / kEntriesPerSecond);
        for (int e = 0; e < kEntriesPerSecond; ++e) {
            int max = 0, min = 32767;
            for (size_t i = 0; i < stretch; ++i, s += 2 * channels) {
                const int v = static_cast<int16_t>(Get16(s));
                max = std::max(max, v);
                min = std::min(min, v);
            }
            // Brings signed 16-bit values to the 8-bit scale: 16384 becomes 64 + 128 = 192, and
            // -16384 becomes -64 + 128 = 64.
            if (!Put(envelope, n, &index, (max >> 8) + 128, (min >> 8) + 128)) break;
        }
    }
    return index;
}

EnvelopeResult GetSoundFromMovie(platform::MovieSoundExtractor& movie, std::vector<MINMAX>* envelope, long* length) {
    if (envelope == nullptr || length == nullptr) return EnvelopeResult::Failed;
    envelope->clear();
    *length = 0;
    const int64_t scale = movie.rate();
    const int64_t duration = movie.duration();
    // Whole seconds only: duration 6300 at scale 600 is 10 seconds, so 1200 entries. The odd half
    // second ends up in the spare.
    const long n = static_cast<long>(std::min<int64_t>(scale > 0 ? duration / scale * kEntriesPerSecond : 0,
                                                       kMostEnvelopeEntries));
    std::vector<MINMAX> array;
    try {
        array.assign(static_cast<size_t>(n) + 1, MINMAX{0, 0});
    } catch (const std::bad_alloc&) {
        VaAlert(0, "Not enough Application memory to create CD envelope. Need %ld bytes", (n + 1) * 2);
        return EnvelopeResult::Failed;
    }
    WaitMessage(2, "Creating Sound Envelope...\r");
    std::vector<uint8_t> handle;
    long index = 0;
    int seconds = 0, lastError = 0;
    bool converted = false, aborted = false;
    // The bound: a day of sound, and the spare second after it.
    const int64_t last = std::min<int64_t>(duration, (kMostEnvelopeEntries / kEntriesPerSecond) * scale);
    for (int64_t t = 0; t <= last; t += scale) {
        const int err = movie.Extract(t, scale, scale, &handle);
        // Such a second adds no entries and is no error. If all of them answer this, converted
        // stays false and the result is NoSound.
        if (err == platform::kSoundInvalidDuration) continue;
        if (err != 0) {
            lastError = err;
            break;
        }
        index = GetSoundEnvelopeFromRsrc(handle.data(), handle.size(), array.data(), n, index);
        converted = true;
        // Progress and the abort check come once per six converted seconds; skipped seconds do not
        // count.
        if (++seconds % 6 == 0) {
            WaitMessage(5, nullptr, index, n);
            if (CheckAbort(0) != 0) {
                aborted = true;
                break;
            }
        }
    }
    // Reached on every way out of the loop, and before the error alert.
    WaitMessage(6, nullptr);
    if (lastError != 0) {
        VaAlert(0, "Loading Movie Sound Error %d", lastError);
        return EnvelopeResult::Failed;
    }
    if (aborted) return EnvelopeResult::Aborted;
    if (!converted) return EnvelopeResult::NoSound;
    *envelope = std::move(array);
    *length = n;
    return EnvelopeResult::Made;
}

bool LoadMovieEnvelope(const std::string& path, std::vector<MINMAX>* envelope, long* length) {
    bool noSound = false;
    std::string why;
    auto movie = platform::MovieSoundExtractor::Open(path, &noSound, &why);
    if (movie == nullptr) {
        // A movie without sound opens but gives nothing: no envelope and no alert, as a movie
        // whose every second is empty.
        if (noSound) return false;
        // The specific reason goes to the log only; the alert shows a fixed number.
        printToLog(kLogWrite, kLogStartup, 0, 0, "Sound envelope: %s: %s", path.c_str(), why.c_str());
        VaAlert(0, "Could load movie for Envelope %d", -43);
        return false;
    }
    return GetSoundFromMovie(*movie, envelope, length) == EnvelopeResult::Made;
}

}  // namespace orv
