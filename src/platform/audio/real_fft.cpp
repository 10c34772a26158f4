#include "platform/audio/real_fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#if defined(__x86_64__)
#include <immintrin.h>
#define ORV_FFT_VECTOR_MAGNITUDES 1
#endif

namespace orv::platform::audio {

namespace {
std::mutex gPlanLock;  // FFTW's planner is not thread-safe

#ifdef ORV_FFT_VECTOR_MAGNITUDES
// Magnitudes of bins `k` on, several at a time, as far as whole groups reach `half`; answers the
// first bin left. The lanes do the scalar loop's arithmetic (two products, their sum, a correctly
// rounded square root, doubled), so every value is the same as the scalar loop's.
const bool gHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

__attribute__((target("avx2"))) size_t MagnitudesEightAtATime(const fftwf_complex* out, float* magnitudes, size_t k,
                                                               size_t half) {
    const __m256 two = _mm256_set1_ps(2.0f);
    for (; k + 8 <= half; k += 8) {
        const __m256 a = _mm256_loadu_ps(&out[k][0]);      // bins k .. k+3, real and imaginary
        const __m256 b = _mm256_loadu_ps(&out[k + 4][0]);  // bins k+4 .. k+7
        // Per 128-bit half: real parts of bins k, k+1, k+4, k+5 | k+2, k+3, k+6, k+7.
        const __m256 re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im));
        const __m256 m = _mm256_mul_ps(two, _mm256_sqrt_ps(sum));
        // Pairs of bins back in order.
        const __m256 ordered = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(m), _MM_SHUFFLE(3, 1, 2, 0)));
        _mm256_storeu_ps(magnitudes + k, ordered);
    }
    return k;
}

size_t MagnitudesFourAtATime(const fftwf_complex* out, float* magnitudes, size_t k, size_t half) {
    const __m128 two = _mm_set1_ps(2.0f);
    for (; k + 4 <= half; k += 4) {
        const __m128 a = _mm_loadu_ps(&out[k][0]);      // re k, im k, re k+1, im k+1
        const __m128 b = _mm_loadu_ps(&out[k + 2][0]);  // re k+2, im k+2, re k+3, im k+3
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 sum = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
        _mm_storeu_ps(magnitudes + k, _mm_mul_ps(two, _mm_sqrt_ps(sum)));
    }
    return k;
}
#endif
}  // namespace

RealFFT::RealFFT(size_t n) : n_(n) {
    if (n < 4 || (n & (n - 1)) != 0) return;
    std::lock_guard lock(gPlanLock);
    in_ = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    out_ = fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1));
    if (!in_ || !out_) return;
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in_, static_cast<fftwf_complex*>(out_), FFTW_ESTIMATE);
}

RealFFT::~RealFFT() {
    std::lock_guard lock(gPlanLock);
    if (plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    if (in_) fftwf_free(in_);
    if (out_) fftwf_free(out_);
}

void RealFFT::Forward(const float* in, float* real, float* imag) {
    if (!plan_) return;
    std::memcpy(in_, in, sizeof(float) * n_);
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* out = static_cast<const fftwf_complex*>(out_);
    const size_t half = n_ / 2;
    real[0] = 2.0f * out[0][0];
    imag[0] = 2.0f * out[half][0];
    for (size_t k = 1; k < half; ++k) {
        real[k] = 2.0f * out[k][0];
        imag[k] = 2.0f * out[k][1];
    }
}

void RealFFT::ForwardMagnitudes(const float* in, float* magnitudes) {
    if (!plan_) return;
    // An input aligned as the plan's own is transformed where it lies (an out-of-place real
    // transform leaves its input as it was); any other is copied in first.
    if (fftwf_alignment_of(const_cast<float*>(in)) == fftwf_alignment_of(in_)) {
        fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), const_cast<float*>(in), static_cast<fftwf_complex*>(out_));
    } else {
        std::memcpy(in_, in, sizeof(float) * n_);
        fftwf_execute(static_cast<fftwf_plan>(plan_));
    }
    const auto* out = static_cast<const fftwf_complex*>(out_);
    const size_t half = n_ / 2;
    magnitudes[0] = 2.0f * std::fabs(out[0][0]);
    size_t k = 1;
#ifdef ORV_FFT_VECTOR_MAGNITUDES
    k = gHaveAvx2 ? MagnitudesEightAtATime(out, magnitudes, k, half) : MagnitudesFourAtATime(out, magnitudes, k, half);
#endif
    for (; k < half; ++k) magnitudes[k] = 2.0f * std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
}

}  // namespace orv::platform::audio
