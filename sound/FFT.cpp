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
  const int n = n_, n4 = n / 4;
  for (int i = 0; i < n; ++i) {
    const int j = bitReverse_[i];
    if (i < j) {
      std::swap(real[i], real[j]);
      std::swap(imag[i], imag[j]);
    }
  }
  for (int k = 1, k2; k < n; k = k2) {
    int h = 0;
    k2 = k + k;
    const int d = n / k2;
    for (int j = 0; j < k; ++j) {
      const float c = sine_[h + n4];
      const float s = inverse ? -sine_[h] : sine_[h];
      for (int i = j; i < n; i += k2) {
        const int ik = i + k;
        const float dx = s * imag[ik] + c * real[ik];
        const float dy = c * imag[ik] - s * real[ik];
        real[ik] = real[i] - dx;
        real[i] += dx;
        imag[ik] = imag[i] - dy;
        imag[i] += dy;
      }
      h += d;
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
