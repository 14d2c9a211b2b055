#pragma once
// Small pictures for the image tests: painted by a function of (x, y), edges replicated and
// alpha recomputed as the drawing operations expect.

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"

namespace kel::test {

inline void Paint(TARGB8888& image, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  image.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Bitmap()->Rows[y][x] = pixel(x, y);
  image.Bitmap()->ReplicateEdges();
  image.RecomputeAlpha();
}

inline void Fill(TARGB8888& image, int w, int h, uint32_t c) {
  Paint(image, w, h, [c](int, int) { return c; });
}

inline uint32_t At(const TARGB8888& image, int x, int y) { return image.Bitmap()->Rows[y][x]; }

inline std::vector<uint32_t> Row(const TARGB8888& image, int y) {
  return {image.Bitmap()->Rows[y], image.Bitmap()->Rows[y] + image.Bitmap()->Width};
}

// Opaque and distinct: 0xFF00YYXX.
inline uint32_t Coord(int x, int y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }

}  // namespace kel::test
