#pragma once
// A rasteriser for tests: inks a chosen rectangle of the supersampled surface and reports a
// fixed advance, remembering what it was asked.

#include <algorithm>
#include <vector>

#include "platform/GlyphRasterizer.h"

namespace kel::test {

struct FakeRasterizer : platform::GlyphRasterizer {
  struct Call {
    platform::FontDescription font;
    uint16_t code;
    int originX, width, height;
  };
  // The inked rectangle as fractions (in 1/16) of the surface; the whole surface by default.
  int inkLeft = 0, inkTop = 0, inkRight = 16, inkBottom = 16;
  // The advance as a fraction (1/16) of the surface width; the cell height is the font's.
  int advance16 = 8;
  std::vector<Call>* calls = nullptr;

  platform::TextExtent Render(const platform::FontDescription& font, uint16_t code, int originX, uint8_t* surface,
                              int width, int height) override {
    if (calls) calls->push_back({font, code, originX, width, height});
    for (int y = height * inkTop / 16; y < height * inkBottom / 16; ++y)
      for (int x = width * inkLeft / 16; x < width * inkRight / 16; ++x) surface[y * width + x] = 255;
    return {width * advance16 / 16, font.height};
  }
};

}  // namespace kel::test
