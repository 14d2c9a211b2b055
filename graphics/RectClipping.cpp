/*
 * Clips the rectangle pairs of blits before any pixel is touched. Reversed edges are put in order,
 * and an empty rectangle or one fully outside its image ends the draw. For a stretch, the part
 * clipped off one rectangle moves the matching edge of the other by the same fraction, so the
 * scale is kept. A plain blit instead shifts the source rectangle and the destination point by
 * whole pixels. Each entry returns true when nothing is left to draw.
 */
#include "graphics/RectClipping.h"

#include <algorithm>
#include <utility>

namespace kel {

namespace {

void Order(IntRect& r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
}

// The edge of the other rectangle that corresponds to `clipped` on [oldLow, oldHigh],
// whose ends map to otherLow and otherHigh.
int32_t Proportional(int64_t clipped, int64_t oldLow, int64_t oldHigh, int64_t otherLow, int64_t otherHigh) {
  // Linear interpolation in 64 bits, truncated toward zero; callers pass a non-empty range, so the
  // divisor is never zero. Example: a dst span -10..90 clipped at 0 maps a src span 0..50 to (10 x
  // 50 + 90 x 0) / 100 = 5.
  return static_cast<int32_t>(((clipped - oldLow) * otherHigh + (oldHigh - clipped) * otherLow) / (oldHigh - oldLow));
}

// Clips `a` to 0..limitX × 0..limitY and moves the edges of `b` in proportion.
void ClipAgainst(IntRect& a, int32_t limitX, int32_t limitY, IntRect& b) {
  // The originals are kept so that each of the four edges is mapped through the unclipped
  // rectangles, not through an edge already moved.
  const IntRect oa = a, ob = b;
  if (oa.Left < 0) {
    a.Left = 0;
    b.Left = Proportional(0, oa.Left, oa.Right, ob.Left, ob.Right);
  }
  if (oa.Right > limitX) {
    a.Right = limitX;
    b.Right = Proportional(limitX, oa.Left, oa.Right, ob.Left, ob.Right);
  }
  if (oa.Top < 0) {
    a.Top = 0;
    b.Top = Proportional(0, oa.Top, oa.Bottom, ob.Top, ob.Bottom);
  }
  if (oa.Bottom > limitY) {
    a.Bottom = limitY;
    b.Bottom = Proportional(limitY, oa.Top, oa.Bottom, ob.Top, ob.Bottom);
  }
}

bool Outside(const IntRect& r, int32_t width, int32_t height) {
  return r.Right <= 0 || r.Bottom <= 0 || r.Left >= width || r.Top >= height;
}

bool Empty(const IntRect& r) { return r.Width() < 1 || r.Height() < 1; }

}  // namespace

bool MakeRect(int64_t left, int64_t top, int64_t width, int64_t height, IntRect& out) {
  // Edges strictly inside ±2^30 keep every width and height below 2^31, so Width() and Height()
  // fit in int32.
  constexpr int64_t kLimit = int64_t{1} << 30;
  auto fits = [](int64_t v) { return v > -kLimit && v < kLimit; };
  if (!fits(left) || !fits(top) || !fits(left + width) || !fits(top + height)) return false;
  out = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
         static_cast<int32_t>(top + height)};
  return true;
}

bool ClipStretchRects(IntRect& dst, int32_t dstWidth, int32_t dstHeight, IntRect& src, int32_t srcWidth,
                      int32_t srcHeight) {
  Order(dst);
  Order(src);
  if (Empty(dst) || Empty(src)) return true;
  if (Outside(dst, dstWidth, dstHeight)) return true;
  // dst is clipped first, moving src; the clipped src is then clipped to its own image, moving dst
  // back in step.
  ClipAgainst(dst, dstWidth, dstHeight, src);
  if (Empty(src) || Outside(src, srcWidth, srcHeight)) return true;
  ClipAgainst(src, srcWidth, srcHeight, dst);
  return Outside(src, srcWidth, srcHeight) || Empty(dst) || Empty(src);
}

bool ClipBlitRects(int32_t& dstX, int32_t& dstY, IntRect& src, int32_t srcWidth, int32_t srcHeight,
                   int32_t dstWidth, int32_t dstHeight) {
  Order(src);
  if (Empty(src) || Outside(src, srcWidth, srcHeight)) return true;
  if (src.Left < 0) {
    // Source columns left of the image are skipped, so the destination point moves right by as
    // many pixels; example: src.Left -4 and dstX 10 give 0 and 14.
    dstX -= src.Left;
    src.Left = 0;
  }
  if (src.Top < 0) {
    dstY -= src.Top;
    src.Top = 0;
  }
  src.Right = std::min(src.Right, srcWidth);
  src.Bottom = std::min(src.Bottom, srcHeight);
  if (dstX >= dstWidth || dstY >= dstHeight) return true;
  if (dstX < 0) {
    src.Left -= dstX;
    dstX = 0;
  }
  if (dstY < 0) {
    src.Top -= dstY;
    dstY = 0;
  }
  // The copy is cut to the room left in the target, with the sum taken in 64 bits.
  src.Right = std::min<int64_t>(src.Right, int64_t{src.Left} + (dstWidth - dstX));
  src.Bottom = std::min<int64_t>(src.Bottom, int64_t{src.Top} + (dstHeight - dstY));
  return Empty(src);
}

}  // namespace kel
