// The FFT wrapper's packing and its one-pass magnitudes, against a direct DFT.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/real_fft.h"

namespace {

using orv::platform::audio::RealFFT;

TEST(RealFFT, PackingAndMagnitudesAgreeWithADirectTransform) {
    constexpr size_t n = 256;
    std::vector<float> x(n);
    // The samples hold tones at bins 5 and 17, a constant 0.1 and an alternating 0.05, so both
    // ends of the spectrum carry a value: the plain sum is 256 * 0.1 = 25.6 for DC and 256 * 0.05
    // = 12.8 for Nyquist.
    for (size_t m = 0; m < n; ++m)
        x[m] = static_cast<float>(0.7 * std::cos(2 * M_PI * 5 * m / n + 0.3) + 0.2 * std::sin(2 * M_PI * 17 * m / n) + 0.1 +
                                  0.05 * ((m % 2) ? -1 : 1));
    RealFFT fft(n);
    ASSERT_TRUE(fft.ok());
    // For real input the DC and Nyquist sums have no imaginary part, so bin 128 can use im[0] and
    // 128 slots are enough.
    std::vector<float> re(n / 2), im(n / 2), mag(n / 2);
    fft.Forward(x.data(), re.data(), im.data());
    fft.ForwardMagnitudes(x.data(), mag.data());
    for (size_t k = 0; k <= n / 2; ++k) {
        double dre = 0, dim = 0;
        for (size_t m = 0; m < n; ++m) {
            dre += x[m] * std::cos(2 * M_PI * k * m / n);
            dim -= x[m] * std::sin(2 * M_PI * k * m / n);
        }
        // Must leave the loop body before re[k] is read: k = 128 is past the end of the arrays.
        if (k == n / 2) {
            EXPECT_NEAR(im[0], 2 * dre, 1e-3) << "the Nyquist term travels in imag[0]";
            continue;
        }
        if (k == 0) {
            // The wrapper's values are twice the plain sum, here about 51.2.
            EXPECT_NEAR(re[0], 2 * dre, 1e-3);
            EXPECT_NEAR(mag[0], std::fabs(2 * dre), 1e-3) << "bin 0 is the DC term alone";
            continue;
        }
        EXPECT_NEAR(re[k], 2 * dre, 1e-3) << k;
        EXPECT_NEAR(im[k], 2 * dim, 1e-3) << k;
        EXPECT_NEAR(mag[k], 2 * std::hypot(dre, dim), 1e-3) << k;
    }
    // Sizes that are not powers of two make no plan; the calls then do nothing.
    RealFFT bad(100);
    EXPECT_FALSE(bad.ok());
    mag.assign(n / 2, 7.0f);
    bad.ForwardMagnitudes(x.data(), mag.data());
    EXPECT_EQ(mag[0], 7.0f);
}

}  // namespace
