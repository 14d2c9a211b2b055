#pragma once
// Shift-JIS text put into an image glyph by glyph through the font table. A character is
// one byte below 0x80 or from 0xA0 to 0xDF; a byte 0x80..0x9F or 0xE0..0xFF takes the next
// byte with it, unless it is the last byte. Slot 0 is the fallback font: a character that
// the chosen slot sizes as 0 × 0 is measured and drawn with slot 0.

#include <cstdint>
#include <string_view>

#include "graphics/GlyphTarget.h"

namespace kel {

class TALSGBitmap;
class TARGB8888;

// The picture of a pixel buffer as fonts draw into it (the guard ring left out).
GlyphTarget GlyphTargetOf(const TALSGBitmap& bitmap);

// The size of one character (its bytes) in the slot; slots outside 0..7 are slot 0.
FontSize MeasureChar(std::string_view character, int32_t cellWidth, int slot, bool vertical, int32_t cellHeight);
// Draws the text with its first glyph's top-left corner at (x, y); the pen advances by each
// glyph's width, or its height for vertical text. Returns the pen's final offset.
FontSize DrawTextGlyphs(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                        int32_t cellWidth, int32_t cellHeight, int slot, bool vertical);
// Draws one character (its bytes) as DrawTextGlyphs does and returns its size as MeasureChar
// gives it, from the same glyph look-ups.
FontSize DrawCharGlyph(const GlyphTarget& target, int32_t x, int32_t y, std::string_view character, uint32_t colour,
                       int32_t cellWidth, int32_t cellHeight, int slot, bool vertical);
// The same into the image's current buffer; nothing without one. Parameter A is the text
// colour, B the cell width and C the cell height.
void DrawText(TARGB8888& image, int32_t x, int32_t y, std::string_view text, uint32_t fontParamA, int32_t fontParamB,
              int32_t fontParamC, int slot, bool vertical);

}  // namespace kel
