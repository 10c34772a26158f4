// A forward real FFT of a fixed power-of-two size (FFTW single precision), answering the packed
// split-complex layout: real[0] the DC term, imag[0] the Nyquist term, real[k] and imag[k] bin k
// for 1 <= k < n/2; every value twice the mathematical DFT (no normalisation, no window).
//
// The plan is made when the object is made (not thread-safe against other plans being made, so
// keep that to one thread); Forward may then run on any one thread at a time and never allocates.
#pragma once

#include <cstddef>

namespace orv::platform::audio {

class RealFFT {
public:
    explicit RealFFT(size_t n);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    bool ok() const { return plan_ != nullptr; }
    size_t size() const { return n_; }
    // `in` holds n samples; `real` and `imag` receive n / 2 values each.
    void Forward(const float* in, float* real, float* imag);
    // The magnitudes of bins 0 to n / 2 - 1 in the same scale (twice the DFT's): bin 0 the DC
    // term's absolute value, bin k the length of its complex value. One pass over the result.
    void ForwardMagnitudes(const float* in, float* magnitudes);

private:
    size_t n_;
    float* in_ = nullptr;
    void* out_ = nullptr;  // fftwf_complex[n / 2 + 1]
    void* plan_ = nullptr;
};

}  // namespace orv::platform::audio
