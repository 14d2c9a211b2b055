#pragma once
// Draws single characters of a described font into a monochrome 8-bit surface, the way the
// original platform's text output did with a non-antialiased font: the callers supersample
// and reduce the surface themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kel::platform {

struct FontDescription {
  int32_t height = 0;      // cell height (ascent + descent) in pixels
  int32_t width = 0;       // average (half-width) character width in pixels
  int32_t escapement = 0;  // tenths of a degree; -900 runs the text downward
  int32_t weight = 400;    // 0..1000; 700 is bold
  bool italic = false;
  std::string face;  // CP932; a leading "@" asks for vertical forms

  bool operator==(const FontDescription&) const = default;
};

// The extent of a text as the platform measures it, unrotated: advance and cell height.
struct TextExtent {
  int32_t x = 0;
  int32_t y = 0;
};

class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;
  // Draws one CP932 character (a byte below 0x100, or lead byte << 8 | trail byte) with the
  // top-left corner of its text cell at (originX, 0) into `surface` (width × height bytes,
  // rows top-down), setting covered pixels to 255 and leaving the rest. For text that runs
  // downward the cell turns clockwise about that corner, so it lies left of originX;
  // full-width characters of "@" faces stay upright. Returns the character's extent.
  virtual TextExtent Render(const FontDescription& font, uint16_t code, int originX, uint8_t* surface, int width,
                            int height) = 0;
};

// Faces matched through fontconfig, the common Windows Japanese faces standing for the
// installed families that resemble them.
std::unique_ptr<GlyphRasterizer> MakeFontconfigRasterizer();
// The file fontconfig draws a face (CP932) with, as the rasteriser above would, and the
// face's index in it; empty when none.
std::string MatchFontFile(std::string_view face, int* index = nullptr);
// Every face drawn with one font file: the same glyphs on every machine (headless runs, tests).
std::unique_ptr<GlyphRasterizer> MakePinnedFontRasterizer(std::string fontFile);
// The font file the headless rasteriser pins.
inline constexpr const char* kPinnedFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

}  // namespace kel::platform
