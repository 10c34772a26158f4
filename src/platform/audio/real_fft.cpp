#include "platform/audio/real_fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace orv::platform::audio {

namespace {
std::mutex gPlanLock;  // FFTW's planner is not thread-safe
}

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
    std::memcpy(in_, in, sizeof(float) * n_);
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* out = static_cast<const fftwf_complex*>(out_);
    const size_t half = n_ / 2;
    magnitudes[0] = 2.0f * std::fabs(out[0][0]);
    for (size_t k = 1; k < half; ++k) magnitudes[k] = 2.0f * std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]);
}

}  // namespace orv::platform::audio
