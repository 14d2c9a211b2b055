/*
 * Checks the FFT class against a double-precision direct DFT, then checks that its vector
 * transforms match the plain ones bit for bit, and that the window and clamp helpers behave at
 * their edges. Each test fills the public real and imag arrays, runs a transform in place and
 * reads the same arrays back, so one object serves as both input and output.
 */
#include "sound/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace kel {
namespace {

// O(n²) reference; sign -1 gives the forward kernel. Reducing k*j modulo n before the conversion
// keeps every angle within one turn, e.g. n = 256, k = j = 255: 65025 % 256 = 1.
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
  // Comparing against the unscaled sum with sign -1 pins the forward transform to no 1/n factor.
  const auto expected = DirectDft(input, -1);
  for (int k = 0; k < 256; ++k) {
    // Single-precision butterflies over sums of up to 256 x 32768.
    EXPECT_NEAR(fft.real[k], expected[k].real(), 2.0) << k;
    EXPECT_NEAR(fft.imag[k], expected[k].imag(), 2.0) << k;
  }
  // Inverting the forward result must give back the input, so the inverse carries the whole 1/n
  // scaling.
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

TEST(FFTTest, VectorTransformsEqualThePlainOnes) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-40000.0f, 40000.0f);
  const float odd[] = {0.0f, 1e-30f, -3.5f, 32767.0f, 1e20f, 7e-39f};
  for (int n : {2, 4, 8, 16, 64, 256}) {
    for (int round = 0; round < 40; ++round) {
      // Rounds 4..7 of every 8 take the transform for any processor, also where AVX is there.
      TFFT fast(n, round % 8 >= 4), plain(n);
      for (int i = 0; i < n; ++i) {
        // Special values land only on rounds 3, 7, 11 and so on, which are odd and so run the
        // inverse transform.
        const bool special = round % 4 == 3 && i % 3 == 0;
        fast.real[i] = plain.real[i] = special ? odd[size_t(i / 3) % 6] : sample(random);
        fast.imag[i] = plain.imag[i] = special ? -odd[size_t(i) % 6] : sample(random);
      }
      if (round % 2 == 0) {
        fast.Forward();
        plain.PlainForward();
      } else {
        fast.Inverse();
        plain.PlainInverse();
      }
      for (int i = 0; i < n; ++i) {
        // Equal values; the plain form's products by 0 may give a zero the other sign.
        ASSERT_TRUE(fast.real[i] == plain.real[i] || (std::isnan(fast.real[i]) && std::isnan(plain.real[i])))
            << n << " " << round << " " << i << ": " << fast.real[i] << " " << plain.real[i];
        ASSERT_TRUE(fast.imag[i] == plain.imag[i] || (std::isnan(fast.imag[i]) && std::isnan(plain.imag[i])))
            << n << " " << round << " " << i << ": " << fast.imag[i] << " " << plain.imag[i];
      }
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
  fft.real[5] = std::nanf("");
  fft.imag[6] = -0.0f;
  // Values are clamped to ±32767, not -32768; NaN passes through unchanged, and -0.0 keeps its
  // sign bit.
  fft.ClampArrays();
  EXPECT_EQ(fft.real[3], 32767.0f);
  EXPECT_EQ(fft.imag[4], -32767.0f);
  EXPECT_TRUE(std::isnan(fft.real[5]));  // as std::clamp leaves it
  EXPECT_TRUE(std::signbit(fft.imag[6]));
}

}  // namespace
}  // namespace kel
