#pragma once
// The pixels that fonts draw into: rows of ARGB8888 words (0xAARRGGBB). Row y starts at
// row0 + y × stride words; the stride is negative for bottom-up buffers.

#include <cstddef>
#include <cstdint>

namespace kel {

struct GlyphTarget {
  uint32_t* row0 = nullptr;
  ptrdiff_t stride = 0;  // in pixels
  int32_t width = 0;
  int32_t height = 0;

  bool Valid() const { return row0 && width > 0 && height > 0; }
  uint32_t* Row(int32_t y) const { return row0 + static_cast<ptrdiff_t>(y) * stride; }
};

// A character's extent in pixels.
struct FontSize {
  int32_t cx = 0;
  int32_t cy = 0;

  bool operator==(const FontSize&) const = default;
};

}  // namespace kel
