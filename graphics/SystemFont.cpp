/*
 * Draws text one character at a time from cached glyph coverage. Each font layer has its own
 * colour, weight and offset. A character is drawn once per layer whose colour, multiplied by the
 * text colour, has non-zero alpha, in layer order, so later layers cover earlier ones. A glyph's
 * inked box is placed, clipped 1:1 to the target and blended pixel by pixel where its coverage is
 * non-zero. Character sizes come from the same glyph cache, with the weight of the last visible
 * layer.
 */
#include "graphics/SystemFont.h"

#include <algorithm>

#include "graphics/RectClipping.h"
#include "graphics/SystemFontCache.h"

namespace kel {

namespace {

constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kFullWidthSpace = 0x8140;

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Per-channel product of the layer colour and the text colour; with keepRgb only the alpha.
uint32_t LayerColour(uint32_t layer, uint32_t text, bool keepRgb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Products are divided by 255, so 255 leaves a channel unchanged: alpha 255 and 128 give 128.
    // With keepRgb the layer's RGB stays and only alpha is multiplied.
    uint32_t v = (keepRgb && shift < 24) ? Channel(layer, shift) : Channel(layer, shift) * Channel(text, shift) / 255;
    out |= v << shift;
  }
  return out;
}

}  // namespace

TFontLayers TFontLayers::Default() {
  TFontLayers layers;
  // Layer 0 opaque white: its product with any text colour is that colour.
  layers.color[0] = 0xFFFFFFFFu;
  return layers;
}

// A leading '@' is dropped from the stored name; DrawChar and GetCharSize add it back for vertical
// text.
TSystemFont::TSystemFont(std::string_view faceName, uint8_t options, bool centre, const TFontLayers& layers,
                         uint32_t supersampling)
    : faceName_(!faceName.empty() && faceName[0] == '@' ? faceName.substr(1) : faceName),
      options_(options),
      centre_(centre),
      layers_(layers),
      supersampling_(supersampling) {}

void TSystemFont::DrawText(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                           bool vertical, int32_t cellWidth, int32_t cellHeight) const {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint8_t>(text[i]);
    // Bytes 0x81..0x9F and 0xE0 and above start a two-byte code, with the next byte as its low
    // byte; such a byte at the end of the text is drawn alone.
    if (((code >= 0x81 && code <= 0x9F) || code >= 0xE0) && i + 1 < text.size()) {
      code = (code << 8) | static_cast<uint8_t>(text[++i]);
    }
    DrawChar(target, x, y, code, colour, vertical, cellWidth, cellHeight);
  }
}

void TSystemFont::DrawChar(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                           bool vertical, int32_t cellWidth, int32_t cellHeight) const {
  // Both spaces leave the target untouched; they only take room, as GetCharSize gives it.
  if (!target.Valid() || code == kSpace || code == kFullWidthSpace) return;
  const std::string face = vertical ? "@" + faceName_ : faceName_;
  for (int i = 0; i < kFontLayerCount; ++i) {
    uint32_t c = LayerColour(layers_.color[i], colour, (layers_.flags[i] & 1) != 0);
    if ((c >> 24) == 0) continue;
    const CachedGlyph& glyph = GlyphCache().GetGlyph(face, vertical, uint32_t{layers_.weight[i]} * 100, supersampling_,
                                                     cellWidth, cellHeight, code, options_);
    // Sums are taken in 64 bits so large offsets cannot overflow before MakeRect rejects them.
    int64_t px = int64_t{x} + layers_.offsetX[i], py = int64_t{y} + layers_.offsetY[i];
    // Centring uses the advance, and a glyph wider than its cell is not shifted. Example: cell 24
    // and advance 10 give +7.
    if (!vertical && centre_) px += std::max<int64_t>(0, int64_t{cellWidth} - glyph.advanceX) / 2;
    // Only the inked box is walked: pixels without coverage leave the target as it is.
    const int32_t gw = static_cast<int32_t>(glyph.width), gh = static_cast<int32_t>(glyph.height);
    IntRect src{static_cast<int32_t>(glyph.inkLeft), static_cast<int32_t>(glyph.inkTop),
                static_cast<int32_t>(glyph.inkRight), static_cast<int32_t>(glyph.inkBottom)};
    IntRect dst;
    if (!MakeRect(px + src.Left, py + src.Top, src.Width(), src.Height(), dst)) continue;
    // dst and src have equal sizes, so the proportional clipping moves both by the same pixels and
    // the copy stays 1:1.
    if (ClipStretchRects(dst, target.width, target.height, src, gw, gh)) continue;
    const int32_t w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
    for (int32_t j = 0; j < h; ++j) {
      // Coverage rows are glyph.width bytes wide.
      const uint8_t* g = glyph.coverage.data() + static_cast<size_t>(src.Top + j) * glyph.width + src.Left;
      uint32_t* d = target.Row(dst.Top + j) + dst.Left;
      for (int32_t k = 0; k < w; ++k) {
        if (g[k] != 0) d[k] = BlendGlyphPixel(d[k], c, g[k]);
      }
    }
  }
}

FontSize TSystemFont::GetCharSize(uint32_t code, int32_t cellWidth, bool vertical, int32_t cellHeight) const {
  if (code == kSpace) return vertical ? FontSize{cellWidth, cellHeight / 2} : FontSize{cellWidth / 2, cellHeight};
  if (code == kFullWidthSpace) return {cellWidth, cellHeight};
  uint32_t weight = 0;
  for (int i = 0; i < kFontLayerCount; ++i) {
    // The weight of the last layer with non-zero alpha is used, or 0 when there is none.
    if ((layers_.color[i] >> 24) != 0) weight = uint32_t{layers_.weight[i]} * 100;
  }
  const std::string face = vertical ? "@" + faceName_ : faceName_;
  const CachedGlyph& glyph =
      GlyphCache().GetGlyph(face, vertical, weight, supersampling_, cellWidth, cellHeight, code, options_);
  FontSize size{static_cast<int32_t>(glyph.advanceX), static_cast<int32_t>(glyph.advanceY)};
  if (vertical) std::swap(size.cx, size.cy);
  return size;
}

}  // namespace kel
