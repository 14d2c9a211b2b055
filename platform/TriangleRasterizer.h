#pragma once
// Draws lists of coloured, textured triangles over an ARGB frame: the way the dialogs'
// geometry reaches the picture. Positions are picture pixels (a pixel's centre lies at
// +0.5); each vertex colour's alpha is scaled by the texture's coverage at the vertex's
// texture coordinates (0..1 across the texture), then blended over the frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kel::platform {

struct RasterVertex {
  float x = 0, y = 0;
  float u = 0, v = 0;
  uint32_t colour = 0;  // 0xAARRGGBB
};

// One coverage byte a texel, rows top-down; no pixels means full coverage everywhere.
struct RasterTexture {
  const uint8_t* coverage = nullptr;
  int width = 0, height = 0;
};

struct RasterRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

struct RasterTarget {
  uint32_t* pixels = nullptr;  // 0xAARRGGBB; the top byte is left as it is
  int width = 0, height = 0;
  int stride = 0;  // in pixels
};

class TriangleRasterizer {
 public:
  virtual ~TriangleRasterizer() = default;
  // Blends the triangles (indices in threes; an index past the vertices drops its
  // triangle) into the target, inside `clip` cut to the target.
  virtual void Draw(const RasterTarget& target, const RasterRect& clip, std::span<const RasterVertex> vertices,
                    std::span<const uint32_t> indices, const RasterTexture& texture) = 0;
};

// Our own integer rasteriser: the same pixels on every machine.
std::unique_ptr<TriangleRasterizer> MakeSoftwareRasterizer();

}  // namespace kel::platform
