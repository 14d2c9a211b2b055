/*
 * Fits a picture into an output area at its own aspect ratio, centred, and maps window points back
 * into picture pixels through that same placement.
 */
#include "platform/Placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kel::platform {

// NaN gives 0, values beyond the int32 range saturate, and all others truncate toward zero.
int32_t SaturatingTrunc(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

Placement PlacePicture(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int windowWidth,
                       int windowHeight) {
  Placement p;
  p.pictureWidth = pictureWidth;
  p.pictureHeight = pictureHeight;
  p.outputWidth = outputWidth;
  p.outputHeight = outputHeight;
  p.windowWidth = windowWidth;
  p.windowHeight = windowHeight;
  if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return p;
  // For a 640×480 picture in 1920×1080 the scale is min(3, 2.25) = 2.25, giving 1440×1080 at x =
  // 240, y = 0; the +0.5 rounds to nearest and the clamp keeps each side between 1 and the
  // output's.
  const double scale = std::min(static_cast<double>(outputWidth) / pictureWidth,
                                static_cast<double>(outputHeight) / pictureHeight);
  // The side that decides the scale fills the output exactly, free of rounding.
  p.width = std::clamp(SaturatingTrunc(pictureWidth * scale + 0.5), 1, outputWidth);
  p.height = std::clamp(SaturatingTrunc(pictureHeight * scale + 0.5), 1, outputHeight);
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  return p;
}

namespace {
// floor(a * b / c) for c > 0 without overflow, saturated to int.
int MulDivFloor(int64_t a, int64_t b, int64_t c) {
  const __int128 n = static_cast<__int128>(a) * b;
  __int128 q = n / c;
  // Integer division truncates toward zero, so an inexact negative quotient is lowered by one:
  // -640 / 1280 gives -1, not 0.
  if ((n % c != 0) && (n < 0)) --q;
  if (q > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (q < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(q);
}
}  // namespace

void MapWindowPoint(const Placement& p, int windowX, int windowY, int& pictureX, int& pictureY) {
  pictureX = 0;
  pictureY = 0;
  if (p.width <= 0 || p.height <= 0 || p.windowWidth <= 0 || p.windowHeight <= 0) return;
  // To output pixels (the centre of the window unit's first pixel), then into the picture.
  const int64_t outX = MulDivFloor(windowX, p.outputWidth, p.windowWidth);
  const int64_t outY = MulDivFloor(windowY, p.outputHeight, p.windowHeight);
  // Points in the side bars come out negative or past the picture's width: window x 100 of a
  // 960-wide window over the placement above gives output x 200 and picture x -18.
  pictureX = MulDivFloor(outX - p.x, p.pictureWidth, p.width);
  pictureY = MulDivFloor(outY - p.y, p.pictureHeight, p.height);
}

}  // namespace kel::platform
