/*
 * Draws one line of Shift-JIS text onto a glyph target as the window canvas does, filling each
 * character's cell with the brush before its glyph, and converts window-system colours into
 * pixels.
 */
#include "graphics/CanvasText.h"

#include <algorithm>

#include "graphics/SystemFont.h"

namespace kel {

int32_t DrawCanvasText(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, std::string_view face,
                       int32_t height, uint32_t colour, uint32_t brush) {
  if (!target.Valid() || height <= 0) return x;
  // Plain glyphs, as the canvas draws them: no supersampling, no shadow layers.
  const TSystemFont font(face, 0, false, TFontLayers::Default(), 1);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint8_t>(text[i]);
    // Bytes 0x81 to 0x9F and 0xE0 and above join the next byte into one two-byte code; such a byte
    // at the end of the text stays a single code.
    if (((code >= 0x81 && code <= 0x9F) || code >= 0xE0) && i + 1 < text.size())
      code = (code << 8) | static_cast<uint8_t>(text[++i]);
    const int32_t advance = font.GetCharSize(code, height, false, height).cx;
    // The cell is clipped to the target; a cell wholly outside fills nothing but still advances
    // the pen.
    const int32_t left = std::max(x, 0), right = std::min(x + advance, target.width);
    const int32_t top = std::max(y, 0), bottom = std::min(y + height, target.height);
    for (int32_t row = top; row < bottom && left < right; ++row)
      std::fill(target.Row(row) + left, target.Row(row) + right, brush);
    font.DrawChar(target, x, y, code, colour, false, height, height);
    x += advance;
    // Stops once the pen reaches the right edge.
    if (x >= target.width) break;
  }
  return x;
}

uint32_t CanvasColour(uint32_t windowColour) {
  // Swaps red and blue and drops the top byte: 0x000000FF becomes 0xFFFF0000.
  return 0xFF000000u | (windowColour & 0xFF) << 16 | (windowColour & 0xFF00) | (windowColour >> 16 & 0xFF);
}

}  // namespace kel
