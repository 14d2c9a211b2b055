#pragma once
// A small ARGB8888 picture for font tests, stored bottom-up like the engine's buffers.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/GlyphTarget.h"

namespace kel::test {

struct TestImage {
  TestImage(int32_t w, int32_t h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

  GlyphTarget Target() {
    // Row 0 is the last stored row: rows run bottom-up in memory.
    return {pixels.data() + static_cast<size_t>(height - 1) * width, -static_cast<ptrdiff_t>(width), width, height};
  }
  uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(height - 1 - y) * width + x]; }
  // Pixels that differ from `background`: bounding box and count.
  struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0, count = 0;
  };
  Box Changed(uint32_t background) {
    Box b{width, height, 0, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (At(x, y) == background) continue;
        ++b.count;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
    }
    return b;
  }

  int32_t width, height;
  std::vector<uint32_t> pixels;
};

}  // namespace kel::test
