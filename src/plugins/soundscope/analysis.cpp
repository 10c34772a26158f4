// The plug-in's copy of the host's sound input (a ring of slots filled on the sound-input thread)
// and the spectra made from it on the render task.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#if defined(__x86_64__)
#include <immintrin.h>
#define ORV_SCOPE_VECTOR_GATHER 1
#endif

#include "platform/audio/real_fft.h"
#include "plugins/soundscope/soundscope.h"

namespace soundscope {

SOUND_INPUT_RING soundInputChannelsData;

namespace {

// Slot memory is static storage: nothing is allocated on the sound-input thread, and pages
// that are never written cost nothing.
float gSlotMemory[kRingSlots][kSlotFloats];

std::atomic<bool> advancedSoundInputInitialised{false};
std::atomic<bool> soundCallbackOnce{false};

std::unique_ptr<orv::platform::audio::RealFFT> fftWeightsArray;
float theHammingWindow[kFFTSize];
float the32PointHanningWindow[32];
float hanningNormalise = 0;
// Aligned like FFTW's own buffers, so the transform reads the gathered samples in place.
alignas(64) float theFFTInputBuffer[kAnalysedChannels][kFFTSize];
float theFFTOutputBuffer[kAnalysedChannels][kFFTSize];
float theFFTDampedOutputBuffer[kAnalysedChannels][kFFTSize];
uint32_t lastFFTForChannelCounter[kAnalysedChannels];
uint32_t fftRuns = 0;

// A sample that is not a finite number (or lies within a hair of the float range's end) counts as
// silence.
inline float CleanSample(float x) { return std::fabs(x) <= 3.4e38f ? x : 0.0f; }

#ifdef ORV_SCOPE_VECTOR_GATHER
// Stereo, the usual input, goes several frames at a time; the lanes do exactly the scalar
// arithmetic (compare, mask, multiply). Reads never pass the last frame's own sample. Each
// answers the first frame left.
const bool gHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

__attribute__((target("avx2"))) int GatherStereoEightAtATime(const float* from, const float* window, float* to, int n) {
    const __m256 limit = _mm256_set1_ps(3.4e38f);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    // Frames 0-3 are from[0, 2, 4, 6] of a read of from[0, 8); frames 4-7 are from[8, 10, 12, 14],
    // elements 1, 3, 5, 7 of a read of from[7, 15).
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    const __m256i odds = _mm256_setr_epi32(0, 0, 0, 0, 1, 3, 5, 7);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256 a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 2 * j), evens);
        const __m256 b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 2 * j + 7), odds);
        const __m256 x = _mm256_blend_ps(a, b, 0xf0);
        const __m256 finite = _mm256_cmp_ps(_mm256_and_ps(x, magnitude), limit, _CMP_LE_OQ);
        _mm256_storeu_ps(to + j, _mm256_mul_ps(_mm256_and_ps(x, finite), _mm256_loadu_ps(window + j)));
    }
    return j;
}

int GatherStereoFourAtATime(const float* from, const float* window, float* to, int n) {
    const __m128 limit = _mm_set1_ps(3.4e38f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        // Samples 0, 2, 4, 6 from reads of [0, 4) and [3, 7).
        const __m128 a = _mm_loadu_ps(from + 2 * j);
        const __m128 b = _mm_loadu_ps(from + 2 * j + 3);
        const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 2, 0));
        const __m128 finite = _mm_cmple_ps(_mm_and_ps(x, magnitude), limit);
        _mm_storeu_ps(to + j, _mm_mul_ps(_mm_and_ps(x, finite), _mm_loadu_ps(window + j)));
    }
    return j;
}
#endif

// to[j] = CleanSample(from[j * stride]) * window[j] for j < n.
void GatherWindowed(const float* from, uint32_t stride, const float* window, float* to, int n) {
    int j = 0;
    if (stride == 1) {
        for (; j < n; ++j) to[j] = CleanSample(from[j]) * window[j];  // vectorised by the compiler
        return;
    }
#ifdef ORV_SCOPE_VECTOR_GATHER
    if (stride == 2)
        j = gHaveAvx2 ? GatherStereoEightAtATime(from, window, to, n) : GatherStereoFourAtATime(from, window, to, n);
#endif
    for (; j < n; ++j) to[j] = CleanSample(from[static_cast<size_t>(j) * stride]) * window[j];
}

void FillBufferWithTone(int16_t, uint32_t) {}
void StoreEnvelopeFromSoundInput() {}

}  // namespace

int InitialiseAdvancedSoundInput() {
    std::printf("InitialiseAdvancedSoundInput MaxBuffers=%d\n", kRingSlots);
    InitialiseFFT();
    for (int i = 0; i < kRingSlots; ++i) soundInputChannelsData.slots[i].mData = gSlotMemory[i];
    advancedSoundInputInitialised.store(true, std::memory_order_release);
    return 0;
}

bool IsAdvancedSoundInputInitialised() { return advancedSoundInputInitialised.load(std::memory_order_acquire); }

void AdvancedSoundInput(void* bufferList) {
    if (!advancedSoundInputInitialised.load(std::memory_order_acquire) || !bufferList) return;
    const auto* list = static_cast<const VISUALFX_SOUND_BUFFER_LIST*>(bufferList);
    if (list->count == 0) return;
    const VISUALFX_SOUND_BUFFER& in = list->buffers[0];  // the first stream only
    // A buffer without channels or data would make a frame count out of a division by 0: skipped.
    if (in.channels == 0 || !in.data) return;
    const uint32_t frameBytes = in.channels * 4u;
    if (in.channels > kSlotBytes / 4u) return;
    // A buffer larger than a slot is cut to the whole frames that fit.
    uint32_t bytes = std::min(in.bytes, kSlotBytes);
    bytes -= bytes % frameBytes;
    if (bytes == 0) return;
    SOUND_INPUT_RING& ring = soundInputChannelsData;
    int16_t next = static_cast<int16_t>(ring.currentBuffer.load(std::memory_order_relaxed) + 1);
    if (next >= kRingSlots) next = 0;
    SOUND_SLOT& slot = ring.slots[next];
    if (!slot.mData) return;
    (void)ring.readsDone.load(std::memory_order_acquire);  // the reads of this slot a turn ago are over
    slot.mNumberChannels = in.channels;
    slot.mDataByteSize = bytes;
    slot.numSamplesInBuffer = bytes / frameBytes;
    std::memcpy(slot.mData, in.data, bytes);
    FillBufferWithTone(next, slot.numSamplesInBuffer);
    if (!ring.anyBuffer.load(std::memory_order_relaxed)) ring.anyBuffer.store(true, std::memory_order_relaxed);
    if (next == 0 && !ring.wrapped.load(std::memory_order_relaxed)) ring.wrapped.store(true, std::memory_order_relaxed);
    ring.currentBuffer.store(next, std::memory_order_release);
    StoreEnvelopeFromSoundInput();
    if (!soundCallbackOnce.load(std::memory_order_relaxed) && !soundCallbackOnce.exchange(true, std::memory_order_relaxed)) {
        std::printf("CA PLUGIN Adv sound-  AdvancedSoundInput ONCE - [mNumberBuffers=%d] \n",
                    static_cast<int>(list->count));
        std::printf("CA PLUGIN Adv sound- [mNumberChannels=%d] [mDataByteSize=%d] [numSamplesInBuffer=%d]\n",
                    static_cast<int>(slot.mNumberChannels), static_cast<int>(slot.mDataByteSize),
                    static_cast<int>(slot.numSamplesInBuffer));
    }
}

NewestSoundBuffer GetNewestSoundBuffer() {
    NewestSoundBuffer b;
    const SOUND_INPUT_RING& ring = soundInputChannelsData;
    const int16_t cur = ring.currentBuffer.load(std::memory_order_acquire);
    if (!ring.anyBuffer.load(std::memory_order_relaxed)) return b;
    const SOUND_SLOT& slot = ring.slots[cur];
    if (!slot.mData) return b;
    b.data = slot.mData;
    b.channels = slot.mNumberChannels;
    b.frames = slot.numSamplesInBuffer;
    return b;
}

void DoneWithSoundBuffers() { soundInputChannelsData.readsDone.fetch_add(1, std::memory_order_release); }

float SampleOf(const NewestSoundBuffer& b, uint32_t frame, int channel) {
    if (!b.data || channel < 0 || static_cast<uint32_t>(channel) >= b.channels || frame >= b.frames) return 0.0f;
    const float v = b.data[static_cast<size_t>(frame) * b.channels + static_cast<uint32_t>(channel)];
    return std::isfinite(v) ? v : 0.0f;
}

void SetUpHammingWindow(float* window, int16_t n) {
    if (!window || n <= 1) return;
    for (int i = 0; i < n; ++i)
        window[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * M_PI * i / static_cast<double>(n - 1)));
}

void SetUpHanningWindow(float* window, int16_t n) {
    if (!window || n <= 1) return;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / static_cast<double>(n - 1)));
        sum += window[i];
    }
    if (window == the32PointHanningWindow) hanningNormalise = static_cast<float>(1.0 / sum);
}

void InitialiseFFT() {
    if (fftWeightsArray) return;
    fftWeightsArray = std::make_unique<orv::platform::audio::RealFFT>(kFFTSize);
    SetUpHammingWindow(theHammingWindow, kFFTSize);
    SetUpHanningWindow(the32PointHanningWindow, 32);
}

void DoFFTOnAudioBuffer(float* samples, float* spectrum, int16_t count) {
    if (!samples || !spectrum || count != kFFTSize || !fftWeightsArray || !fftWeightsArray->ok()) return;
    // Samples that are not finite numbers count as silence.
    for (int i = 0; i < count; ++i) samples[i] = CleanSample(samples[i]) * theHammingWindow[i];
    // Bin 0 is the (real) DC term alone; every other bin is the magnitude of its complex value,
    // so a steady tone reads the same whatever its phase.
    fftWeightsArray->ForwardMagnitudes(samples, spectrum);
    ++fftRuns;
}

void DoFFTOnSoundBuffers(uint32_t frameCounter, int16_t channel) {
    if (channel < 0 || channel >= kAnalysedChannels || !fftWeightsArray) return;
    const SOUND_INPUT_RING& ring = soundInputChannelsData;
    // No spectrum until the ring has gone round once.
    if (!ring.wrapped.load(std::memory_order_relaxed)) return;
    const int16_t cur = ring.currentBuffer.load(std::memory_order_acquire);
    if (static_cast<uint32_t>(channel) >= ring.slots[cur].mNumberChannels) return;
    if (lastFFTForChannelCounter[channel] == frameCounter) return;
    lastFFTForChannelCounter[channel] = frameCounter;

    // The newest 4096 frames whatever the buffer size, newest slot last, never the slot after the
    // newest (the one the sound-input thread writes next); zeros in front when fewer came.
    // Each sample is cleaned and windowed as it is gathered (one pass instead of three), with
    // the same arithmetic as DoFFTOnAudioBuffer, so the spectrum is the same to the bit.
    float* input = theFFTInputBuffer[channel];
    int pos = kFFTSize;
    int16_t s = cur;
    for (int taken = 0; taken < kRingSlots - 2 && pos > 0; ++taken) {
        const SOUND_SLOT& slot = ring.slots[s];
        const uint32_t frames = slot.mData ? slot.numSamplesInBuffer : 0;
        const int n = std::min<int>(pos, static_cast<int>(frames));
        float* to = input + pos - n;
        const uint32_t stride = slot.mNumberChannels;
        if (static_cast<uint32_t>(channel) < stride) {
            const float* from = slot.mData + static_cast<size_t>(frames - static_cast<uint32_t>(n)) * stride +
                                static_cast<uint32_t>(channel);
            GatherWindowed(from, stride, theHammingWindow + pos - n, to, n);
        } else {
            std::fill(to, to + n, 0.0f);  // a slot of an input that lacked the channel
        }
        pos -= n;
        s = static_cast<int16_t>(s == 0 ? kRingSlots - 1 : s - 1);
    }
    std::fill(input, input + pos, 0.0f);
    DoneWithSoundBuffers();
    if (!fftWeightsArray->ok()) return;
    fftWeightsArray->ForwardMagnitudes(input, theFFTOutputBuffer[channel]);
    ++fftRuns;
}

float* GetFFTInputBuffer(int16_t channel) {
    return channel >= 0 && channel < kAnalysedChannels ? theFFTInputBuffer[channel] : nullptr;
}
float* GetFFTOutputBuffer(int16_t channel) {
    return channel >= 0 && channel < kAnalysedChannels ? theFFTOutputBuffer[channel] : nullptr;
}
float* GetFFTDampedOutputBuffer(int16_t channel) {
    return channel >= 0 && channel < kAnalysedChannels ? theFFTDampedOutputBuffer[channel] : nullptr;
}
const float* GetHanningWindow() {
    if (hanningNormalise == 0) SetUpHanningWindow(the32PointHanningWindow, 32);
    return the32PointHanningWindow;
}
float GetHanningNormalise() {
    if (hanningNormalise == 0) SetUpHanningWindow(the32PointHanningWindow, 32);
    return hanningNormalise;
}

float HanningWindowConvolveAtFrequency(const float* spectrum, int16_t firstBin) {
    if (!spectrum || firstBin < 0 || firstBin + 32 > kFFTSize) return 0;
    float sum = 0;
    for (int i = 0; i < 32; ++i) sum += spectrum[firstBin + i];
    return sum;
}

float getCurrentMaximumValue() {
    const NewestSoundBuffer b = GetNewestSoundBuffer();
    float peak = 0;
    for (uint32_t j = 0; j < b.frames; ++j) peak = std::max(peak, SampleOf(b, j, 0));
    DoneWithSoundBuffers();
    return peak;
}

uint32_t GetFFTRunCount() { return fftRuns; }

void ResetAnalysisForTest() {
    SOUND_INPUT_RING& ring = soundInputChannelsData;
    for (auto& slot : ring.slots) slot = SOUND_SLOT{};
    ring.currentBuffer.store(0);
    ring.wrapped.store(false);
    ring.anyBuffer.store(false);
    ring.readsDone.store(0);
    advancedSoundInputInitialised.store(false);
    soundCallbackOnce.store(false);
    std::memset(theFFTInputBuffer, 0, sizeof theFFTInputBuffer);
    std::memset(theFFTOutputBuffer, 0, sizeof theFFTOutputBuffer);
    std::memset(theFFTDampedOutputBuffer, 0, sizeof theFFTDampedOutputBuffer);
    std::memset(lastFFTForChannelCounter, 0, sizeof lastFFTForChannelCounter);
    fftRuns = 0;
}

}  // namespace soundscope
