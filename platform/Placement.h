#pragma once
// Where the picture lands in the window, and how pointer positions map back onto it.
// The picture keeps its aspect: scaled to fit the window's pixels and centred, the rest
// black. Pointer events arrive in window units, which differ from pixels on HiDPI screens.

#include <cstdint>

namespace kel::platform {

struct Placement {
  int pictureWidth = 0, pictureHeight = 0;  // the frame's size
  int outputWidth = 0, outputHeight = 0;    // the window's drawable size in pixels
  int windowWidth = 0, windowHeight = 0;    // the window's size in pointer units
  int x = 0, y = 0, width = 0, height = 0;  // the picture's rectangle in output pixels
};

// The picture scaled by min(outputW / pictureW, outputH / pictureH) and centred. Sizes
// that are not positive give an empty rectangle.
Placement PlacePicture(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int windowWidth,
                       int windowHeight);

// A pointer position in window units to picture pixels (rounding down). Positions outside
// the picture map outside 0 .. size - 1; an empty placement maps everything to (0, 0).
void MapWindowPoint(const Placement& placement, int windowX, int windowY, int& pictureX, int& pictureY);

// Float to int, truncating toward zero, with NaN as 0 and out-of-range values saturated.
int32_t SaturatingTrunc(double value);

}  // namespace kel::platform
