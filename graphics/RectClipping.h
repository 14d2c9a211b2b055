#pragma once
// Clipping of the rectangles of a stretched or a plain blit against their two images; the
// font drawing and the image blits share them.

#include <cstdint>

namespace kel {

// Left <= x < Right, Top <= y < Bottom.
struct IntRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const IntRect&) const = default;
};

// The rectangle (left, top) + (width, height) when every edge fits comfortably in 32 bits
// (coordinates come from scripts); false when it does not, and nothing is to be drawn.
bool MakeRect(int64_t left, int64_t top, int64_t width, int64_t height, IntRect& out);

// Clips dst to the target (dstWidth × dstHeight) and src to its image (srcWidth × srcHeight),
// moving the other rectangle's edges in proportion. True when nothing is to be drawn.
bool ClipStretchRects(IntRect& dst, int32_t dstWidth, int32_t dstHeight, IntRect& src, int32_t srcWidth,
                      int32_t srcHeight);

// Clips a 1:1 copy of src to (dstX, dstY). True when nothing is to be drawn.
bool ClipBlitRects(int32_t& dstX, int32_t& dstY, IntRect& src, int32_t srcWidth, int32_t srcHeight,
                   int32_t dstWidth, int32_t dstHeight);

}  // namespace kel
