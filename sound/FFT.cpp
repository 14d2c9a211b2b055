#include "sound/FFT.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kel {

TFFT::TFFT(int n) : real(n), imag(n), sine_(3 * n / 4), bitReverse_(n), window_(n), inverseWindow_(n), n_(n) {
  const int n2 = n / 2, n4 = n / 4, n8 = n / 8;
  // The first eighth by recurrence, the rest by symmetry.
  double t = std::sin(3.141592 / n);
  double dc = 2 * t * t;
  double ds = std::sqrt(dc * (2 - dc));
  t = 2 * dc;
  double c = 1, s = 0;
  if (n4 < static_cast<int>(sine_.size())) sine_[n4] = 1;
  if (!sine_.empty()) sine_[0] = 0;
  for (int i = 1; i < n8; ++i) {
    c -= dc;
    dc += t * c;
    s += ds;
    ds -= t * s;
    sine_[i] = static_cast<float>(s);
    sine_[n4 - i] = static_cast<float>(c);
  }
  if (n8 != 0) sine_[n8] = static_cast<float>(std::sqrt(0.5));
  for (int i = 0; i < n4; ++i) sine_[n2 - i] = sine_[i];
  for (int i = 0; i < n4; ++i) sine_[i + n2] = -sine_[i];

  stageCos_.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  stageSin_.assign(static_cast<size_t>(std::max(n, 1)), 0.0f);
  for (int k = 1; k < n; k *= 2) {
    const int d = n / (2 * k);
    for (int j = 0; j < k; ++j) {
      stageCos_[k + j] = sine_[j * d + n4];
      stageSin_[k + j] = sine_[j * d];
    }
  }

  for (int i = 0, j = 0;;) {
    bitReverse_[i] = j;
    if (++i >= n) break;
    int k = n2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  for (int i = 0; i < n; ++i) {
    window_[i] = static_cast<float>(0.5 + 0.5 * std::cos(3.14159265 * (i - n2) / n));
    inverseWindow_[i] = 1.0f / window_[i];
  }
}

void TFFT::Transform(bool inverse) {
  const int n = n_;
  for (int i = 0; i < n; ++i) {
    const int j = bitReverse_[i];
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imag[i], imag[j]);
    }
  }
  // Butterflies of one stage are independent; running those that share a span side by side
  // keeps each one's arithmetic as it is and lets them run in vector lanes.
  float* re = real.data();
  float* im = imag.data();
  const float sign = inverse ? -1.0f : 1.0f;
  // The first two spans turn by 0 and a quarter turn only: their products by 0 and 1 are
  // left out (which can change the sign of a zero, never a value).
  if (n >= 4) {
    for (int i = 0; i < n; i += 4) {
      const float r0 = re[i], r1 = re[i + 1], r2 = re[i + 2], r3 = re[i + 3];
      const float m0 = im[i], m1 = im[i + 1], m2 = im[i + 2], m3 = im[i + 3];
      // Span 1: turns by 0.
      const float a0 = r0 + r1, a1 = r0 - r1, a2 = r2 + r3, a3 = r2 - r3;
      const float b0 = m0 + m1, b1 = m0 - m1, b2 = m2 + m3, b3 = m2 - m3;
      // Span 2: by 0, then by a quarter turn.
      const float dx = sign * b3, dy = -sign * a3;
      re[i] = a0 + a2;
      re[i + 2] = a0 - a2;
      im[i] = b0 + b2;
      im[i + 2] = b0 - b2;
      re[i + 1] = a1 + dx;
      re[i + 3] = a1 - dx;
      im[i + 1] = b1 + dy;
      im[i + 3] = b1 - dy;
    }
  }
  for (int k = n >= 4 ? 4 : 1; k < n; k *= 2) {
    const float* cosines = stageCos_.data() + k;
    const float* sines = stageSin_.data() + k;
    for (int base = 0; base < n; base += 2 * k) {
      float* __restrict xr = re + base;
      float* __restrict xi = im + base;
      float* __restrict yr = re + base + k;
      float* __restrict yi = im + base + k;
      for (int j = 0; j < k; ++j) {
        const float c = cosines[j];
        const float s = sign * sines[j];
        const float dx = s * yi[j] + c * yr[j];
        const float dy = c * yi[j] - s * yr[j];
        yr[j] = xr[j] - dx;
        xr[j] += dx;
        yi[j] = xi[j] - dy;
        xi[j] += dy;
      }
    }
  }
  if (inverse) {
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
      real[i] *= scale;
      imag[i] *= scale;
    }
  }
}

void TFFT::Forward() { Transform(false); }
void TFFT::Inverse() { Transform(true); }

void TFFT::ApplyWindow() {
  for (int i = 0; i < n_; ++i) {
    real[i] *= window_[i];
    imag[i] *= window_[i];
  }
}

void TFFT::RemoveWindow() {
  for (int i = 0; i < n_; ++i) {
    real[i] *= inverseWindow_[i];
    imag[i] *= inverseWindow_[i];
  }
}

void TFFT::ClampArrays() {
  for (int i = 0; i < n_; ++i) {
    real[i] = std::clamp(real[i], -32767.0f, 32767.0f);
    imag[i] = std::clamp(imag[i], -32767.0f, 32767.0f);
  }
}

}  // namespace kel
