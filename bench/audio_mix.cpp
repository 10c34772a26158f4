// LIBS: orv_devices_media orv_sequencer orv_shell orv_devices_framework orv_core
// Cost of one 512-frame output callback of the audio channels' mixer with 32 channels playing
// (each from its own buffer, routed to one stereo output, at full volume), next to a plain loop
// adding the same 32 big-endian buffers into the output; and the callback's share of its period
// at 44.1 kHz. Prints the figure, the baseline and the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/prefs.h"
#include "devices/framework/control_panels.h"
#include "devices/framework/device_table.h"
#include "devices/media/audio_device.h"
#include "devices/media/audio_engine.h"
#include "devices/media/audio_files.h"
#include "devices/media/register.h"
#include "shell/startup.h"

using namespace orv;

namespace {

constexpr size_t kFrames = 512;
constexpr int kChannels = 32;

// A 16-bit stereo 44.1 kHz AIFF of `seconds` of a sine (read straight from the file).
void WriteAIFF(const std::string& path, int seconds, double hz) {
    // Four bytes per frame: two channels of 16 bits. Three seconds give 132,300 frames and 529,200
    // bytes.
    const uint32_t frames = 44100u * static_cast<uint32_t>(seconds), bytes = frames * 4;
    std::vector<uint8_t> f;
    auto u32 = [&](uint32_t v) { for (int i = 3; i >= 0; --i) f.push_back(uint8_t(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { f.push_back(uint8_t(v >> 8)); f.push_back(uint8_t(v)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) f.push_back(uint8_t(t[i])); };
    // The FORM size counts all that follows it: 4 for the AIFF tag, 26 for COMM (8 of header, 18
    // of body), 16 for the SSND header with its two zero words, then the samples.
    tag("FORM"); u32(4 + 26 + 16 + bytes); tag("AIFF");
    tag("COMM"); u32(18); u16(2); u32(frames); u16(16);
    // The sample rate as an 80-bit big-endian float; it has to change together with the 44100 used
    // for the frame count and the sine.
    for (uint8_t b : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}) f.push_back(b);
    tag("SSND"); u32(8 + bytes); u32(0); u32(0);
    for (uint32_t i = 0; i < frames; ++i) {
        // An amplitude of 1000 leaves headroom: 32 channels peaking together reach 32,000, still
        // under 16-bit full scale.
        const auto v = static_cast<int16_t>(std::lround(1000.0 * std::sin(2 * M_PI * hz * i / 44100.0)));
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v));
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
}

// High byte first and unsigned, so callers cast to int16_t to regain the sign: FF FF reads as
// 65535 and becomes -1.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

int main() {
    // The process id keeps runs at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orv_bench_audio_mix_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ResetPreferencesStore();
    SetApplicationFolders(dir.string());
    LoadPreferencesFile(kPrefsSettings);
    InitDeviceList();
    PanelKinds().Clear();
    RegisterMediaDevices();
    // The candidate has no real backend, so main drives the stream itself through Advance; its
    // rate, channels and 512 frames match the files and kFrames.
    SetCoreAudioCandidatesForTests({CoreAudioCandidate{platform::audio::AudioBackendKind::None, 44100, 2, 512, true, "Bench"}});
    PanelKinds().Find(kPanelCoreAudio)->make();
    SetNumberControlPanelDevices(kCAPanelKind, kChannels);
    InitCADevice();
    CADeviceMessages(kDeviceMsgLoadSettings, nullptr);
    for (int16_t ch = 0; ch < kChannels; ++ch) {
        const std::string file = (dir / ("c" + std::to_string(ch) + ".aiff")).string();
        WriteAIFF(file, 3, 200.0 + 20.0 * ch);
        LoadABitOfAudio(ch, file);
        GetCAChannel(ch)->volume.store(512);
        // The run covers 20,000 x 512 frames, about 232 s of sound, so a 3 s file must loop to
        // last.
        SetCALooping(ch, 1);
        LoadCAPlaybackBuffers(ch, 1);
    }
    // The reads must be finished before playback starts, or the first callbacks could find
    // unfilled buffers.
    WaitForCADirectReads();
    for (int16_t ch = 0; ch < kChannels; ++ch) StartPlayback(ch);

    platform::audio::AudioOutputStream* stream = GetCADeviceStream(0);
    std::vector<float> out(kFrames * 2);
    constexpr int kCallbacks = 20000;
    double mixNs = 0;
    for (int i = 0; i < kCallbacks; ++i) {
        // Cleared before the clock starts, here and in the baseline, so neither figure includes
        // it.
        std::fill(out.begin(), out.end(), 0.0f);
        const auto start = std::chrono::steady_clock::now();
        stream->Advance(kFrames, out.data());
        mixNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // Eight callbacks use 4,096 frames, about 93 ms of sound per channel, between refills.
        if (i % 8 == 0) {  // the tick's refill step, outside the timing
            for (int16_t ch = 0; ch < kChannels; ++ch) LoadCAPlaybackBuffers(ch, 1);
            WaitForCADirectReads();
        }
    }
    // Fewer than 32 here would mean that the average includes callbacks with less to mix.
    int playing = 0;
    for (int16_t ch = 0; ch < kChannels; ++ch) playing += IsCAPlaying(ch) ? 1 : 0;

    // Baseline: the same 32 buffers of big-endian frames added into a float buffer.
    std::vector<std::vector<uint8_t>> sources(kChannels, std::vector<uint8_t>(kCABytesPerSecond + kCAReadMargin));
    // The bytes wrap at 256, and adding c gives each source different data.
    for (int c = 0; c < kChannels; ++c)
        for (size_t i = 0; i < sources[c].size(); ++i) sources[c][i] = uint8_t(i * 7 + c);
    double plainNs = 0;
    size_t offset = 0;
    for (int i = 0; i < kCallbacks; ++i) {
        std::fill(out.begin(), out.end(), 0.0f);
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < kChannels; ++c) {
            const uint8_t* src = sources[c].data() + offset;
            float* dst = out.data();
            for (size_t f = 0; f < kFrames; ++f, src += 4, dst += 2) {
                dst[0] += static_cast<float>(static_cast<int16_t>(Get16(src)) * (1.0 / 32768.0));
                dst[1] += static_cast<float>(static_cast<int16_t>(Get16(src + 2)) * (1.0 / 32768.0));
            }
        }
        plainNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // Each callback moves on 2,048 bytes. A block that starts just below the wrap reads past
        // kCABytesPerSecond, so the extra kCAReadMargin bytes must cover that overrun.
        offset = (offset + kFrames * 4) % kCABytesPerSecond;
    }
    // The volatile read keeps the compiler from dropping the baseline's additions as unused.
    volatile float sink = out[0];
    (void)sink;
    const double mixUs = mixNs / kCallbacks / 1000.0, plainUs = plainNs / kCallbacks / 1000.0;
    // 512 frames last about 11,610 us, so the 5 % aim allows some 580 us per callback.
    const double periodUs = kFrames * 1e6 / 44100.0;
    std::printf("audio mix: %d channels playing at the end (of %d)\n", playing, kChannels);
    std::printf("audio mix: %.2f us per %zu-frame callback mixing %d channels\n", mixUs, kFrames, kChannels);
    std::printf("baseline (plain loop adding the same %d big-endian buffers): %.2f us\n", kChannels, plainUs);
    std::printf("ratio: %.2f (aim: 1.5 or less)\n", mixUs / plainUs);
    std::printf("share of the %.0f us period at 44.1 kHz: %.2f %% (aim: under 5 %%)\n", periodUs, 100.0 * mixUs / periodUs);
    // The device is reset before the directory holding its channels' files is removed.
    ResetCADeviceForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
