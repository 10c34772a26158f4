// LIBS: orv_devices_midi PkgConfig::LTC
// Samples per second of the audio timecode decoder over ten minutes of 25 fps LTC at 48 kHz, fed
// in 256-sample buffers as the sound input delivers them, next to libltc's own decoder on the
// same signal. Also checks that both read the same frames. Prints the figure, the baseline and
// the ratio (ours / libltc's; above 1.0 is faster).
#include <ltc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "devices/midi/ltc_decoder.h"

namespace {

constexpr double kRate = 48000;
constexpr double kFps = 25;
constexpr int kFrames = 10 * 60 * 25;
constexpr size_t kBuffer = 256;

struct Time {
    int h, m, s, f;
    bool operator==(const Time& o) const { return h == o.h && m == o.m && s == o.s && f == o.f; }
};

std::vector<float> Signal() {
    LTCEncoder* encoder = ltc_encoder_create(kRate, kFps, LTC_TV_625_50, 0);
    SMPTETimecode t{};
    t.hours = 1;
    ltc_encoder_set_timecode(encoder, &t);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(kRate * kFrames / kFps) + 1024);
    std::vector<ltcsnd_sample_t> buffer(static_cast<size_t>(kRate / kFps) + 16);
    for (int i = 0; i < kFrames; ++i) {
        ltc_encoder_encode_frame(encoder);
        const int n = ltc_encoder_copy_buffer(encoder, buffer.data());
        for (int k = 0; k < n; ++k) out.push_back((static_cast<float>(buffer[static_cast<size_t>(k)]) - 128.0f) / 128.0f);
        ltc_encoder_inc_timecode(encoder);
    }
    ltc_encoder_free(encoder);
    return out;
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const std::vector<float> samples = Signal();
    const double seconds = static_cast<double>(samples.size()) / kRate;

    // Ours: one channel, each decoded frame seen as a change of the published time.
    orv::ResetSMPTEDecodersForTests();
    orv::SMPTEDECODE* d = orv::GetSMPTEDecoder(0);
    std::vector<Time> ours;
    ours.reserve(kFrames);
    uint64_t last = d->publishedRaw.load();
    uint32_t lastLength = 0;
    const auto a0 = Clock::now();
    for (size_t at = 0; at < samples.size(); at += kBuffer) {
        const size_t n = std::min(kBuffer, samples.size() - at);
        orv::ScanSoundForSmpte(d, samples.data() + at, n, 1);
        const uint64_t now = d->publishedRaw.load();
        const uint32_t length = d->frameLengths[0].load();
        if (now != last || length != lastLength) {
            const orv::ENCODED_SMPTE_FRAME t = orv::UnpackTime(now);
            ours.push_back({t.hours, t.mins, t.secs, t.frames});
            last = now;
            lastLength = length;
        }
    }
    const double oursSeconds = std::chrono::duration<double>(Clock::now() - a0).count();

    // libltc's decoder on the same float samples and buffers.
    LTCDecoder* decoder = ltc_decoder_create(static_cast<int>(kRate / kFps), 32);
    std::vector<Time> theirs;
    theirs.reserve(kFrames);
    std::vector<float> chunk(kBuffer);
    LTCFrameExt frame;
    const auto b0 = Clock::now();
    for (size_t at = 0; at < samples.size(); at += kBuffer) {
        const size_t n = std::min(kBuffer, samples.size() - at);
        chunk.assign(samples.begin() + static_cast<long>(at), samples.begin() + static_cast<long>(at + n));
        ltc_decoder_write_float(decoder, chunk.data(), n, static_cast<ltc_off_t>(at));
        while (ltc_decoder_read(decoder, &frame)) {
            SMPTETimecode t{};
            ltc_frame_to_time(&t, &frame.ltc, 0);
            theirs.push_back({t.hours, t.mins, t.secs, t.frame});
        }
    }
    const double theirSeconds = std::chrono::duration<double>(Clock::now() - b0).count();
    ltc_decoder_free(decoder);

    // The same frames: ours may miss only the very first (it needs two sync words).
    size_t matched = 0, offset = theirs.size() > ours.size() ? theirs.size() - ours.size() : 0;
    for (size_t i = 0; i < ours.size() && i + offset < theirs.size(); ++i) matched += ours[i] == theirs[i + offset] ? 1 : 0;

    const double oursRate = static_cast<double>(samples.size()) / oursSeconds;
    const double theirRate = static_cast<double>(samples.size()) / theirSeconds;
    std::printf("LTC decode, %.0f s of 25 fps at 48 kHz in %zu-sample buffers\n", seconds, kBuffer);
    std::printf("  frames: ours %zu, libltc %zu, identical %zu\n", ours.size(), theirs.size(), matched);
    std::printf("  figure   (ours):   %.3g samples/s\n", oursRate);
    std::printf("  baseline (libltc): %.3g samples/s\n", theirRate);
    std::printf("  ratio: %.2f (target >= 1.0)\n", oursRate / theirRate);
    return 0;
}
