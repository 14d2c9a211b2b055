#pragma once
// A bitmap's pixels row by row, for comparing whole pictures.

#include <cstdint>
#include <vector>

#include "graphics/ALSGBitmap.h"

namespace kel::test {

inline std::vector<uint32_t> Pixels(const TALSGBitmap& b) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < b.Height; ++y) out.insert(out.end(), b.Rows[y], b.Rows[y] + b.Width);
  return out;
}

}  // namespace kel::test
