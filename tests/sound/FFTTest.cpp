#include "sound/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace kel {
namespace {

std::vector<std::complex<double>> DirectDft(const std::vector<std::complex<double>>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j) sum += x[j] * std::polar(1.0, sign * 2 * M_PI * double(k * j % n) / double(n));
    out[k] = sum;
  }
  return out;
}

TEST(FFTTest, MatchesDirectTransformBothWays) {
  TFFT fft(256);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> sample(-32768.0f, 32767.0f);
  std::vector<std::complex<double>> input(256);
  for (int i = 0; i < 256; ++i) {
    fft.real[i] = sample(random);
    fft.imag[i] = sample(random);
    input[i] = {fft.real[i], fft.imag[i]};
  }
  fft.Forward();
  const auto expected = DirectDft(input, -1);
  for (int k = 0; k < 256; ++k) {
    // Single-precision butterflies over sums of up to 256 x 32768.
    EXPECT_NEAR(fft.real[k], expected[k].real(), 2.0) << k;
    EXPECT_NEAR(fft.imag[k], expected[k].imag(), 2.0) << k;
  }
  fft.Inverse();
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(fft.real[i], input[i].real(), 0.05) << i;
    EXPECT_NEAR(fft.imag[i], input[i].imag(), 0.05) << i;
  }
}

TEST(FFTTest, SmallSizesMatchDirectTransform) {
  for (int n : {8, 16, 64}) {
    TFFT fft(n);
    std::vector<std::complex<double>> input(n);
    for (int i = 0; i < n; ++i) {
      fft.real[i] = float(i % 5) - 2.0f;
      fft.imag[i] = float(i % 3);
      input[i] = {fft.real[i], fft.imag[i]};
    }
    fft.Forward();
    const auto expected = DirectDft(input, -1);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(fft.real[k], expected[k].real(), 1e-3) << n << " " << k;
      EXPECT_NEAR(fft.imag[k], expected[k].imag(), 1e-3) << n << " " << k;
    }
  }
}

TEST(FFTTest, WindowRoundTripAndClamp) {
  TFFT fft(256);
  for (int i = 0; i < 256; ++i) fft.real[i] = fft.imag[i] = 1000.0f;
  fft.ApplyWindow();
  EXPECT_FLOAT_EQ(fft.real[128], 1000.0f);                                     // window 1 at the centre
  EXPECT_NEAR(fft.real[0], 1000.0f * (0.5 + 0.5 * std::cos(-3.14159265 / 2)), 1e-3);  // 0.5 at the edge
  fft.RemoveWindow();
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(fft.real[i], 1000.0f, 1e-2);
  fft.real[3] = 40000.0f;
  fft.imag[4] = -40000.0f;
  fft.ClampArrays();
  EXPECT_EQ(fft.real[3], 32767.0f);
  EXPECT_EQ(fft.imag[4], -32767.0f);
}

}  // namespace
}  // namespace kel
