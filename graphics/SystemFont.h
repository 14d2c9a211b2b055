#pragma once
// A system font: glyphs of an installed face from the glyph cache, drawn in up to 16
// coloured, offset layers per character (shadow and outlines under the text).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/GlyphTarget.h"

namespace kel {

constexpr int kFontLayerCount = 16;

// The 160-byte layer record; a layer whose colour has alpha 0 is skipped.
struct TFontLayers {
  std::array<uint32_t, kFontLayerCount> color{};    // ARGB8888
  std::array<int16_t, kFontLayerCount> offsetX{};
  std::array<int16_t, kFontLayerCount> offsetY{};
  std::array<uint8_t, kFontLayerCount> weight{};    // weight step; × 100 is the cache weight
  std::array<uint8_t, kFontLayerCount> flags{};     // bit 0: keep the layer's own RGB

  // Layer 0 white, every other field 0.
  static TFontLayers Default();
  bool operator==(const TFontLayers&) const = default;
};

// A glyph pixel of coverage g (0..255) in colour c over the destination pixel d: onto alpha 0
// the colour with its alpha scaled by the coverage, else every channel moved toward c.
inline uint32_t BlendGlyphPixel(uint32_t d, uint32_t c, uint32_t g) {
  const uint32_t g8 = g + (g >> 7);  // 0..256
  if ((d >> 24) == 0) return (c & 0x00FFFFFFu) | (((c >> 24) * g8) >> 8) << 24;
  // d + ((c - d) × w) >> 7 equals (d × (128 - w) + c × w) >> 7, which never leaves 0..255 and
  // so fits two channels per 32-bit word.
  const uint32_t w = g8 >> 1, k = 128 - w;
  const uint32_t rb = (((d & 0x00FF00FFu) * k + (c & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
  const uint32_t ag = ((((d >> 8) & 0x00FF00FFu) * k + ((c >> 8) & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
  return rb | ag << 8;
}

class TSystemFont {
 public:
  TSystemFont(std::string_view faceName, uint8_t options, bool centre, const TFontLayers& layers,
              uint32_t supersampling);

  // Draws every code of the text at the same origin.
  void DrawText(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                bool vertical, int32_t cellWidth, int32_t cellHeight) const;
  void DrawChar(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour, bool vertical,
                int32_t cellWidth, int32_t cellHeight) const;
  FontSize GetCharSize(uint32_t code, int32_t cellWidth, bool vertical, int32_t cellHeight) const;

  const std::string& FaceName() const { return faceName_; }
  uint8_t Options() const { return options_; }
  bool Centre() const { return centre_; }
  uint32_t Supersampling() const { return supersampling_; }
  const TFontLayers& Layers() const { return layers_; }

 private:
  std::string faceName_;
  uint8_t options_ = 0;  // bit 1 italic; bit 0 only tells cache entries apart
  bool centre_ = false;
  TFontLayers layers_;
  uint32_t supersampling_ = 4;
};

}  // namespace kel
