// The plug-in's sound ring and spectra, checked against FFTW's own transform and a direct DFT.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <chrono>
#include <atomic>
#include <limits>
#include <vector>

#include "plugins/soundscope/soundscope.h"

namespace {

using namespace soundscope;

// Feeds one input cycle of `frames` frames of `channels` channels, sample (frame, channel) from f.
template <typename F>
void Feed(uint32_t frames, uint32_t channels, F f, uint32_t bufferCount = 1) {
    // Samples are interleaved: frame j, channel c sits at j * channels + c, so frame 3 of a stereo
    // cycle starts at index 6.
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (uint32_t j = 0; j < frames; ++j)
        for (uint32_t c = 0; c < channels; ++c) data[j * channels + c] = f(j, c);
    VISUALFX_SOUND_BUFFER_LIST list{};
    list.count = bufferCount;
    // The size is in bytes, 4 for each float: 512 stereo frames are 4096 bytes. The data lives
    // only until Feed returns, so the input call has to copy what later analysis reads.
    list.buffers[0] = {channels, static_cast<uint32_t>(data.size() * 4), data.data()};
    std::vector<float> other(data.size(), 0.75f);
    // The second buffer holds 0.75 throughout, a value the first is not given by its caller, so
    // reading the wrong buffer shows.
    if (bufferCount > 1) list.buffers[1] = {channels, static_cast<uint32_t>(other.size() * 4), other.data()};
    AdvancedSoundInput(&list);
}

// A running stream: sample index counts across buffers.
struct Stream {
    // The number of frames fed so far, which is also the index of the next one. The newest frame
    // is at - 1, and the newest 4096 start at at - kFFTSize.
    uint64_t at = 0;
    template <typename F>
    void Cycles(int count, uint32_t frames, uint32_t channels, F f) {
        for (int i = 0; i < count; ++i) {
            // Indexes passed to f run on across cycles, so a wave has no jump where one buffer
            // ends and the next begins.
            const uint64_t base = at;
            Feed(frames, channels, [&](uint32_t j, uint32_t c) { return f(base + j, c); });
            at += frames;
        }
    }
};

// The ring, the spectra and the run count belong to the plug-in and outlast a test, so they are
// reset on both sides of each one.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSoundscopeForTest();
        // Input is dropped until this call, so a test that resets again must also start again.
        InitialiseAdvancedSoundInput();
    }
    void TearDown() override { ResetSoundscopeForTest(); }
};

// The window comes from the plug-in's own function, so the reference spectra below are weighted
// with the same coefficients as the analysis.
std::vector<float> Hamming() {
    std::vector<float> w(kFFTSize);
    SetUpHammingWindow(w.data(), kFFTSize);
    return w;
}

// One cycle short of a full ring, the request is ignored: no run is counted and the output stays
// 0. The cycle that completes the round makes the next request run.
TEST_F(Analysis, NoSpectrumUntilTheRingHasGoneRoundOnce) {
    Stream s;
    s.Cycles(kRingSlots - 1, 512, 2, [](uint64_t, uint32_t) { return 1.0f; });
    DoFFTOnSoundBuffers(1, 0);
    EXPECT_EQ(GetFFTRunCount(), 0u);
    EXPECT_EQ(GetFFTOutputBuffer(0)[0], 0.0f);
    s.Cycles(1, 512, 2, [](uint64_t, uint32_t) { return 1.0f; });
    DoFFTOnSoundBuffers(2, 0);
    EXPECT_EQ(GetFFTRunCount(), 1u);
    // A 4096-point Hamming window sums to 0.54 * 4096 - 0.46 = 2211.38, and magnitudes are
    // doubled, which gives 4422.76.
    EXPECT_NEAR(GetFFTOutputBuffer(0)[0], 4422.76f, 0.05f);
}

// The run count tells which requests did work. Channel 0 at counter 5 runs once though asked
// twice, channel 1 at the same counter runs, and channel 0 at counter 6 runs again: three in all.
TEST_F(Analysis, OneTransformPerChannelAndFrameCounterAndOnlyChannelsTheInputHas) {
    Stream s;
    s.Cycles(kRingSlots, 256, 2, [](uint64_t j, uint32_t c) { return c == 0 ? 0.5f : std::sin(0.01f * j); });
    DoFFTOnSoundBuffers(5, 0);
    DoFFTOnSoundBuffers(5, 0);
    EXPECT_EQ(GetFFTRunCount(), 1u);
    DoFFTOnSoundBuffers(5, 1);
    EXPECT_EQ(GetFFTRunCount(), 2u);
    DoFFTOnSoundBuffers(6, 0);
    EXPECT_EQ(GetFFTRunCount(), 3u);
    // The input is stereo, so channels 2 to 7 have no samples, and -1 and 8 lie outside the
    // channel range. None of them may add a run or touch an output buffer.
    for (int16_t c = 2; c < 8; ++c) DoFFTOnSoundBuffers(7, c);
    DoFFTOnSoundBuffers(8, -1);
    DoFFTOnSoundBuffers(8, 8);
    EXPECT_EQ(GetFFTRunCount(), 3u);
    for (int16_t c = 2; c < 8; ++c) EXPECT_EQ(GetFFTOutputBuffer(c)[0], 0.0f) << c;
}

TEST_F(Analysis, KnownSpectraOfAConstantAndOfACosineAtABinCentre) {
    Stream s;
    // Constant 1.0: twice the window's sum in bin 0, its first side lobe in bin 1, then nothing.
    s.Cycles(kRingSlots, 512, 1, [](uint64_t, uint32_t) { return 1.0f; });
    DoFFTOnSoundBuffers(1, 0);
    const float* out = GetFFTOutputBuffer(0);
    EXPECT_NEAR(out[0], 4422.76f, 0.05f);
    // The window's cosine term puts about 0.46 * 4096 / 2 = 942 into bin 1, doubled to about 1884.
    EXPECT_NEAR(out[1], 1884.39f, 0.05f);
    for (int k = 2; k < kSpectrumBins; ++k) ASSERT_LT(out[k], 0.5f) << k;

    // A cosine and a sine of 100 periods in 4096 samples read the same: magnitudes, not the real
    // part alone.
    for (bool useSine : {false, true}) {
        // A full round of the ring replaces every sample of the signal before. The stream index
        // runs on, which shifts only the phase and leaves the magnitudes alone.
        s.Cycles(kRingSlots, 512, 1, [useSine](uint64_t j, uint32_t) {
            const double a = 2 * M_PI * 100.0 * static_cast<double>(j) / 4096.0;
            return static_cast<float>(useSine ? std::sin(a) : std::cos(a));
        });
        // Each signal needs a counter not used just before, or the request would be skipped and
        // out would still show the previous spectrum.
        DoFFTOnSoundBuffers(useSine ? 3 : 2, 0);
        // A wave of amplitude 1 splits its strength between bin 100 and its mirror image, so each
        // reading is half that of the constant: 4422.76 / 2 = 2211.38 and 1884.39 / 2 = 942.19.
        EXPECT_NEAR(out[100], 2211.38f, 0.1f) << useSine;
        EXPECT_NEAR(out[99], 942.19f, 0.1f) << useSine;
        EXPECT_NEAR(out[101], 942.19f, 0.1f) << useSine;
    }
}

TEST_F(Analysis, EveryBinMatchesFFTWAndADirectTransform) {
    Stream s;
    // The phase depends on the channel, so analysing channel 0 by mistake would not match the
    // reference for channel 1.
    s.Cycles(kRingSlots, 512, 2, [](uint64_t j, uint32_t c) {
        const double t = static_cast<double>(j);
        return static_cast<float>(0.3 * std::sin(0.05 * t + c) + 0.2 * std::cos(0.31 * t) + 0.1);
    });
    DoFFTOnSoundBuffers(9, 1);
    const float* out = GetFFTOutputBuffer(1);
    // The gathered samples are the newest 4096 of channel 1.
    std::vector<float> x(kFFTSize);
    // The stream index of the oldest gathered sample. The reference is worked out again from the
    // formula with c = 1, not read back from the plug-in, so a wrong gather shows up as well as a
    // wrong transform.
    const uint64_t first = s.at - kFFTSize;
    const std::vector<float> w = Hamming();
    for (int m = 0; m < kFFTSize; ++m) {
        const double t = static_cast<double>(first + static_cast<uint64_t>(m));
        x[m] = static_cast<float>(0.3 * std::sin(0.05 * t + 1) + 0.2 * std::cos(0.31 * t) + 0.1) * w[m];
    }
    std::vector<float> in(x);
    fftwf_complex* ref = fftwf_alloc_complex(kFFTSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFFTSize, in.data(), ref, FFTW_ESTIMATE);
    // FFTW may overwrite its arrays while planning, unless told only to estimate, so the input is
    // filled again between planning and running.
    std::copy(x.begin(), x.end(), in.begin());
    fftwf_execute(plan);
    double worst = 0;
    for (int k = 0; k < kSpectrumBins; ++k) {
        const double expected = 2.0 * (k == 0 ? std::fabs(ref[0][0]) : std::hypot(ref[k][0], ref[k][1]));
        const double rel = std::fabs(out[k] - expected) / std::max(expected, 1e-3);
        worst = std::max(worst, expected > 1.0 ? rel : 0.0);
        // The tolerance is relative for large bins and fixed for small ones: above a magnitude of
        // 20, 1e-4 of the value exceeds 2e-3; below that, 2e-3 applies.
        ASSERT_NEAR(out[k], expected, std::max(1e-4 * expected, 2e-3)) << "bin " << k;
    }
    fftwf_destroy_plan(plan);
    fftwf_free(ref);
    // A direct DFT at a few bins.
    for (int k : {0, 1, 99, 100, 101}) {
        // This sums the definition itself, so it checks the scale and the bin numbering without
        // relying on FFTW. Each bin costs 4096 sines and cosines, hence only a few bins.
        double re = 0, im = 0;
        for (int m = 0; m < kFFTSize; ++m) {
            re += x[m] * std::cos(2 * M_PI * k * m / kFFTSize);
            im -= x[m] * std::sin(2 * M_PI * k * m / kFFTSize);
        }
        const double expected = 2.0 * (k == 0 ? std::fabs(re) : std::hypot(re, im));
        EXPECT_NEAR(out[k], expected, std::max(1e-4 * expected, 2e-3)) << "bin " << k;
    }
}

// The gather takes the newest 4096 frames whatever size the buffers are, and zeros in front when
// the ring holds fewer.
TEST_F(Analysis, GatherTakesTheNewest4096FramesWhateverTheBufferSize) {
    struct Case {
        uint32_t frames;
        int zeros;  // leading zeros expected in the gathered input
    };
    // 700 does not divide 4096, so the oldest buffer is used in part; at 8192 one buffer holds
    // more than the whole window. At 32 frames the kRingSlots - 2 buffers gathered do not fill it,
    // and the rest must be zeros at the front.
    for (const Case c : {Case{128, 0}, Case{256, 0}, Case{512, 0}, Case{700, 0}, Case{8192, 0}, Case{64, 0},
                         Case{32, kFFTSize - 32 * (kRingSlots - 2)}}) {
        ResetSoundscopeForTest();
        InitialiseAdvancedSoundInput();
        Stream s;
        // Three cycles beyond a full round make sure slots have been overwritten. Values run from
        // 1 to 100000: never 0, so a missing sample cannot pass for a real one, and all exact in a
        // float.
        s.Cycles(kRingSlots + 3, c.frames, 1, [](uint64_t j, uint32_t) { return static_cast<float>(j % 100000) + 1.0f; });
        DoFFTOnSoundBuffers(1, 0);
        ASSERT_EQ(GetFFTRunCount(), 1u) << c.frames;
        const std::vector<float> w = Hamming();
        const float* in = GetFFTInputBuffer(0);
        const uint64_t newest = s.at - 1;
        // Checked from the newest sample backwards: m = 4095 is the newest frame, m = 4094 the one
        // before, down to the leading zeros if there are any.
        for (int m = kFFTSize - 1; m >= 0; --m) {
            const int fromEnd = kFFTSize - 1 - m;
            const float expected =
                m < c.zeros ? 0.0f : (static_cast<float>((newest - static_cast<uint64_t>(fromEnd)) % 100000) + 1.0f) * w[m];
            ASSERT_FLOAT_EQ(in[m], expected) << c.frames << " frames, sample " << m;
        }
    }
}

// The analysis is exactly the windowed transform of the newest 4096 samples: every gathered sample
// and every bin equal, bit for bit, a plain reference (clean, window, FFTW, 2 x |bin|), for mono,
// stereo and three-channel input, buffers whose size is no multiple of 4, non-finite and huge
// samples, and against magnitudes recorded from an earlier build of the analysis.
TEST_F(Analysis, TheSpectrumOfAFixedInputIsExactlyTheWindowedTransform) {
    struct Case {
        uint32_t frames, channels;
        int16_t channel;
        std::array<float, 6> recorded;  // bins 0, 1, 37, 100, 1000, 2047
    };
    const std::vector<float> w = Hamming();
    float* ref = fftwf_alloc_real(kFFTSize);
    fftwf_complex* bins = fftwf_alloc_complex(kFFTSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFFTSize, ref, bins, FFTW_ESTIMATE);
    // A repeatable signal: two waves plus noise of at most 0.1 either way, hashed from the index.
    // Every 997th frame has a NaN on channel 0 and 3.402e38 on the others, which is finite but
    // above the 3.4e38 limit.
    const auto sample = [](uint64_t j, uint32_t c) {
        if (j % 997 == 3) return c == 0 ? std::numeric_limits<float>::quiet_NaN() : 3.402e38f;
        uint32_t x = static_cast<uint32_t>(j * 2654435761u + c * 40503u);
        x ^= x >> 13;
        const double t = static_cast<double>(j);
        return static_cast<float>(0.4 * std::sin(0.021 * t * (c + 1)) + 0.25 * std::cos(0.37 * t + c) +
                                  (static_cast<double>(x % 2001) - 1000.0) * 1e-4);
    };
    // The last case feeds 333 frames of 3 channels, 999 samples a buffer, so neither frames nor
    // samples are a multiple of 4.
    for (const Case& c : {Case{512, 2, 1, {2.55194473f, 3.51171494f, 6.87570667f, 8.08791161f, 1.43885529f, 5.10424232f}},
                          Case{512, 2, 0, {3.19093251f, 9.79303074f, 7.73099947f, 3.53395629f, 5.38198948f, 2.78544545f}},
                          Case{700, 1, 0, {0.463902712f, 10.4336329f, 7.95292664f, 3.98977089f, 6.65703201f, 6.78218317f}},
                          Case{333, 3, 2, {6.61485386f, 0.92925936f, 6.90230417f, 3.98342848f, 3.1825552f, 1.92304194f}}}) {
        ResetSoundscopeForTest();
        InitialiseAdvancedSoundInput();
        Stream s;
        s.Cycles(kRingSlots + 1, c.frames, c.channels, sample);
        DoFFTOnSoundBuffers(1, c.channel);
        ASSERT_EQ(GetFFTRunCount(), 1u);
        const uint64_t first = s.at - kFFTSize;
        for (int m = 0; m < kFFTSize; ++m) {
            const float x = sample(first + static_cast<uint64_t>(m), static_cast<uint32_t>(c.channel));
            // A NaN fails every comparison, so this one test turns NaN, infinities and values
            // beyond 3.4e38 into 0. It comes before the window, since NaN times a weight is still
            // NaN.
            ref[m] = (std::fabs(x) <= 3.4e38f ? x : 0.0f) * w[static_cast<size_t>(m)];
        }
        const float* in = GetFFTInputBuffer(c.channel);
        // The gathered input is compared before the spectrum, so a failure here points at
        // gathering or windowing and not at the transform.
        for (int m = 0; m < kFFTSize; ++m) ASSERT_EQ(in[m], ref[m]) << c.frames << " frames, sample " << m;
        fftwf_execute(plan);
        const float* out = GetFFTOutputBuffer(c.channel);
        ASSERT_EQ(out[0], 2.0f * std::fabs(bins[0][0]));
        // Exact equality needs the same float operations in the same order. std::hypot, used with
        // a tolerance in the test above, could round the last bit differently.
        for (int k = 1; k < kSpectrumBins; ++k)
            ASSERT_EQ(out[k], 2.0f * std::sqrt(bins[k][0] * bins[k][0] + bins[k][1] * bins[k][1]))
                << c.frames << " frames, bin " << k;
        const std::array<int, 6> recordedBins{0, 1, 37, 100, 1000, 2047};
        // The recorded magnitudes are held to one part in 100000, not bit for bit.
        for (size_t i = 0; i < recordedBins.size(); ++i)
            EXPECT_NEAR(out[recordedBins[i]], c.recorded[i], 1e-5f * c.recorded[i]) << c.frames << " frames, bin " << recordedBins[i];
    }
    fftwf_destroy_plan(plan);
    fftwf_free(ref);
    fftwf_free(bins);
}

TEST_F(Analysis, BadBuffersAreSkippedOrCutAndNothingIsCopiedBeforeStart) {
    // Before the start message nothing is copied.
    ResetSoundscopeForTest();
    // The reset takes back the start made in SetUp, so this cycle must leave no newest buffer,
    // which reads as 0 frames.
    Feed(512, 2, [](uint32_t, uint32_t) { return 1.0f; });
    EXPECT_EQ(GetNewestSoundBuffer().frames, 0u);
    InitialiseAdvancedSoundInput();

    // No channels: skipped (its frame count would divide by 0).
    std::vector<float> data(1000, 0.5f);
    VISUALFX_SOUND_BUFFER_LIST list{};
    list.count = 1;
    // The size and the data are valid here; only the channel count of 0 is bad.
    list.buffers[0] = {0, 4000, data.data()};
    AdvancedSoundInput(&list);
    EXPECT_EQ(GetNewestSoundBuffer().frames, 0u);
    // An empty list and a null list: nothing.
    list.count = 0;
    // The entry from before is still in the list, so the count has to be obeyed, not the entry's
    // contents.
    AdvancedSoundInput(&list);
    AdvancedSoundInput(nullptr);
    EXPECT_EQ(GetNewestSoundBuffer().frames, 0u);

    // Larger than a slot: cut to the whole frames that fit.
    std::vector<float> big(120000, 0.25f);
    list.count = 1;
    // 120000 floats make 40000 frames of 3 channels, 12 bytes each. Dividing the slot size by 12
    // rounds down, so a frame that fits only in part is dropped.
    list.buffers[0] = {3, static_cast<uint32_t>(big.size() * 4), big.data()};
    AdvancedSoundInput(&list);
    NewestSoundBuffer b = GetNewestSoundBuffer();
    EXPECT_EQ(b.channels, 3u);
    EXPECT_EQ(b.frames, kSlotBytes / 12);

    // Two buffers: the first only.
    Feed(256, 2, [](uint32_t, uint32_t) { return 0.5f; }, 2);
    b = GetNewestSoundBuffer();
    EXPECT_EQ(b.frames, 256u);
    // The first buffer holds 0.5 and the second 0.75, so this value shows which one was copied.
    EXPECT_EQ(SampleOf(b, 10, 1), 0.5f);

    // 64 channels: copied; non-finite samples read as 0; channels the buffer lacks read as 0.
    Feed(64, 64, [](uint32_t j, uint32_t c) {
        // Channel 1 is all NaN and channel 2 all infinity. The other channels ramp with the frame,
        // so frame 32 reads 32 / 64 = 0.5.
        if (c == 1) return std::numeric_limits<float>::quiet_NaN();
        if (c == 2) return std::numeric_limits<float>::infinity();
        return static_cast<float>(j) / 64.0f;
    });
    b = GetNewestSoundBuffer();
    EXPECT_EQ(b.channels, 64u);
    EXPECT_EQ(SampleOf(b, 32, 0), 0.5f);
    EXPECT_EQ(SampleOf(b, 32, 1), 0.0f);
    EXPECT_EQ(SampleOf(b, 32, 2), 0.0f);
    // Channels and frames both run from 0 to 63 here, so 64 is the first index past the end of
    // each.
    EXPECT_EQ(SampleOf(b, 32, 64), 0.0f);
    EXPECT_EQ(SampleOf(b, 64, 0), 0.0f);
}

TEST_F(Analysis, NonFiniteSamplesReachTheSpectrumAsZeros) {
    Stream s;
    // Every sample is NaN, minus infinity or 0. A single bad one let through would spread to every
    // bin, and as NaN equals nothing, the exact comparison with 0 would fail.
    s.Cycles(kRingSlots, 512, 1, [](uint64_t j, uint32_t) {
        return j % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : (j % 11 == 0 ? -INFINITY : 0.0f);
    });
    DoFFTOnSoundBuffers(1, 0);
    ASSERT_EQ(GetFFTRunCount(), 1u);
    for (int k = 0; k < kSpectrumBins; ++k) ASSERT_EQ(GetFFTOutputBuffer(0)[k], 0.0f) << k;
}

TEST_F(Analysis, HannWindowAndBandSums) {
    const float* h = GetHanningWindow();
    EXPECT_FLOAT_EQ(h[0], 0.0f);
    EXPECT_NEAR(h[31], 0.0f, 1e-7);
    float sum = 0;
    for (int i = 0; i < 32; ++i) sum += h[i];
    // A 32-point Hann window that is 0 at both ends sums to 31 / 2 = 15.5, and the normalising
    // factor is its reciprocal.
    EXPECT_NEAR(sum, 15.5f, 1e-4);
    EXPECT_NEAR(GetHanningNormalise(), 1.0f / 15.5f, 1e-7);
    std::vector<float> spectrum(kFFTSize);
    // Each bin holds its own index, so the sum tells which bins were added: 32 to 63 give 1520.
    // The expected value is the plain sum of 32 bins from the given start, with no window weights.
    for (int i = 0; i < kFFTSize; ++i) spectrum[i] = static_cast<float>(i);
    float expected = 0;
    for (int i = 32; i < 64; ++i) expected += static_cast<float>(i);
    EXPECT_EQ(HanningWindowConvolveAtFrequency(spectrum.data(), 32), expected);
    // A negative start or a null spectrum gives 0 and not a read out of bounds.
    EXPECT_EQ(HanningWindowConvolveAtFrequency(spectrum.data(), -1), 0.0f);
    EXPECT_EQ(HanningWindowConvolveAtFrequency(nullptr, 0), 0.0f);
}

// The sound-input thread fills slots while the render task analyses and reads the newest buffer,
// without a lock: what the reader sees was published whole (run under ThreadSanitizer too).
TEST_F(Analysis, TheSoundThreadAndTheRenderTaskShareTheRing) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        Stream s;
        while (!stop.load()) {
            // Each channel is constant, so any buffer published whole reads the same however the
            // threads interleave, and a mixed or half-written one gives a wrong value.
            s.Cycles(1, 256, 2, [](uint64_t, uint32_t c) { return c == 0 ? 0.5f : -0.5f; });
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    uint32_t counter = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end) {
        // A new counter each time makes every pass ask for a fresh transform, not one skipped as
        // already done.
        DoFFTOnSoundBuffers(++counter, 0);
        const NewestSoundBuffer b = GetNewestSoundBuffer();
        const uint32_t frames = b.frames, channels = b.channels;
        // Frame 255 of channel 1 is the very last sample of a cycle, the one most likely to be
        // missing from a buffer published too early.
        const float last = SampleOf(b, 255, 1);
        // All reading of b is finished before this call. The checks below use the copies taken
        // above.
        DoneWithSoundBuffers();
        // Until the writer's first cycle arrives there is no newest buffer, which is not a
        // failure.
        if (frames) {
            ASSERT_EQ(frames, 256u);
            ASSERT_EQ(channels, 2u);
            ASSERT_EQ(last, -0.5f);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    // The writer uses stop by reference, so it has to end before this function does.
    writer.join();
    // The ring must have gone round at least once during the 400 ms; otherwise bin 0 would still
    // hold 0.
    EXPECT_GT(GetFFTRunCount(), 0u);
    // A steady 0.5 reads as twice the window's sum times 0.5 in bin 0.
    EXPECT_NEAR(GetFFTOutputBuffer(0)[0], 2211.38f, 0.05f);
}

}  // namespace
