#pragma once
// A radix-2 complex FFT of n points (a power of two) with its window, working in place on
// the real and imaginary arrays, which callers fill and read directly.

#include <utility>
#include <vector>

namespace kel {

class TFFT {
 public:
  // anyCpu: the transform for any processor even where AVX is there (to test it).
  explicit TFFT(int n, bool anyCpu = false);

  int N() const { return n_; }
  void Forward();
  // Also divides every element by n.
  void Inverse();
  // The transforms butterfly by butterfly, as plainly as they read: the vector ones must give
  // the same bits (but for the sign of a zero, see Transform).
  void PlainForward();
  void PlainInverse();
  void ApplyWindow();
  // Both over count elements from first (count -1: to the end).
  void RemoveWindow(int first = 0, int count = -1);
  // Limits the elements of both arrays to -32767..32767.
  void ClampArrays(int first = 0, int count = -1);

  std::vector<float> real;
  std::vector<float> imag;

 private:
  void Transform(bool inverse);
  void PlainTransform(bool inverse);

  std::vector<float> sine_;
  // The butterflies' cosines and sines per stage of span k, at [k + j] (j < k).
  std::vector<float> stageCos_;
  std::vector<float> stageSin_;
  std::vector<float> stageSinInverse_;  // negated, for the inverse
  std::vector<int> bitReverse_;
  std::vector<std::pair<int, int>> swaps_;  // the bit-reversal's exchanges
  std::vector<float> window_;
  std::vector<float> inverseWindow_;
  int n_;
  bool avx_;
};

}  // namespace kel
