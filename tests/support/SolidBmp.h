#pragma once
// A picture of one colour as the bytes of a 32-bit BMP file, for tests that load pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/Stream.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"

namespace kel::test {

inline std::string SolidBmp(int32_t width, int32_t height, uint32_t argb) {
  TARGB8888 picture;
  picture.SetSize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) *picture.Bitmap()->Pixel(x, y) = argb;
  MemoryStream out;
  EXPECT_TRUE(picture.SaveToStream(&out));
  return out.TakeBytes();
}

}  // namespace kel::test
