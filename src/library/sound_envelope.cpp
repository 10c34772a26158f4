#include "library/sound_envelope.h"

#include <algorithm>
#include <cmath>

#include "platform/media/audio_decode.h"

namespace orv {

namespace {

constexpr int kTicksPerSecond = 120;
constexpr int kSamplesPerTick = 100;  // decoded at 12 kHz, one channel
// Long enough for any show (a day of ticks); longer sound is cut there.
constexpr int64_t kMostTicks = int64_t{24} * 60 * 60 * kTicksPerSecond;

uint8_t Level(float sample) {
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(128.0f + clamped * 127.0f));
}

}  // namespace

bool MovieSoundEnvelope(const std::string& path, std::vector<uint8_t>* pairs, std::string* error) {
    if (pairs == nullptr) return false;
    pairs->clear();
    platform::MovieSoundDecoder::OpenResult result{};
    std::string why;
    auto decoder = platform::MovieSoundDecoder::Open(path, kTicksPerSecond * kSamplesPerTick, 1, &result, &why);
    if (decoder == nullptr) {
        if (error != nullptr)
            *error = result == platform::MovieSoundDecoder::OpenResult::NoSoundTrack ? "the movie has no sound" : why;
        return false;
    }
    std::vector<float> samples(static_cast<size_t>(kSamplesPerTick) * kTicksPerSecond);
    int64_t ticks = 0;
    for (;;) {
        const size_t got = decoder->Read(samples.data(), samples.size());
        for (size_t at = 0; at < got && ticks < kMostTicks; at += kSamplesPerTick, ++ticks) {
            const size_t end = std::min(got, at + kSamplesPerTick);
            const auto [low, high] = std::minmax_element(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                         samples.begin() + static_cast<std::ptrdiff_t>(end));
            pairs->push_back(Level(*high));
            pairs->push_back(Level(*low));
        }
        if (got < samples.size() || ticks >= kMostTicks) break;
    }
    if (pairs->empty()) {
        if (error != nullptr) *error = "the movie's sound is empty";
        return false;
    }
    return true;
}

}  // namespace orv
