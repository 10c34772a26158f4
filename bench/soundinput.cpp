// LIBS: orv_liveinput orv_wiring
// Cost of the sound analysis of one 256-frame stereo buffer (levels, samples, the 512-point
// spectrum) next to the bare FFT it runs, as a share of the buffer's period at 48 kHz; and the
// cost of one render-timer start/stop pair next to two clock reads. Prints each figure, the
// baseline and the ratio.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/util.h"
#include "liveinput/render_timers.h"
#include "liveinput/sound_device.h"
#include "liveinput/sound_input.h"
#include "platform/audio/real_fft.h"

namespace {

template <typename F>
double NanosecondsPer(int n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) f(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / n;
}

volatile uint64_t gSink;

}  // namespace

int main() {
    using namespace orv;
    constexpr int kFrames = 256, kChannels = 2, kRuns = 20000;
    std::vector<float> samples(kFrames * kChannels);
    for (int i = 0; i < kFrames; ++i) samples[static_cast<size_t>(i * 2)] = static_cast<float>(std::sin(i * 0.13));
    InitializeOrvaneIIIAudioInput();
    // The analysis runs only while the switch is on; the stand-in source needs no device.
    platform::audio::AudioInputSource none;
    SetSoundInputSource(none);
    OrvaneSoundInputTurnOnOff(0, true);
    ONE_AUDIO_INPUT_DEVICE dev;
    dev.inputFormat.bytesPerFrame = 4 * kChannels;
    dev.bufferSize = kFrames * dev.inputFormat.bytesPerFrame;
    SOUND_BUFFER_LIST list;
    list.count = 1;
    list.buffers[0] = {kChannels, static_cast<uint32_t>(samples.size() * 4), samples.data()};
    const double analysis = NanosecondsPer(kRuns, [&](int) { doSomethingInOrvaneIII(&dev, &list); });

    platform::audio::RealFFT fft(512);
    std::vector<float> in(512, 0.1f), re(512), im(512);
    const double bare = NanosecondsPer(kRuns, [&](int) { fft.Forward(in.data(), re.data(), im.data()); });
    const double periodNs = 1e9 * kFrames / 48000.0;
    std::printf("sound analysis: %.2f us per %d-frame buffer (bare FFT %.2f us, ratio %.2f); %.3f %% of the %.2f ms period\n",
                analysis / 1000, kFrames, bare / 1000, analysis / bare, 100.0 * analysis / periodNs, periodNs / 1e6);

    const double pair = NanosecondsPer(1000000, [](int) {
        glPerformance(0, 5);
        glPerformance(1, 5);
    });
    const double clocks = NanosecondsPer(1000000, [](int) { gSink = MicrosecondCounterNow() + MicrosecondCounterNow(); });
    std::printf("render timer start+stop: %.1f ns (two clock reads %.1f ns, ratio %.2f)\n", pair, clocks, pair / clocks);
    OrvaneSoundInputTurnOnOff(0, false);
    return 0;
}
