#pragma once
// Text as the window's own canvas writes it over the picture: one line of Shift-JIS text in a
// system font of a given pixel height, each character cell filled with the brush colour first
// (opaque text), then the glyph in the font colour. The engine's halt screens use it.

#include <cstdint>
#include <string_view>

#include "graphics/GlyphTarget.h"

namespace kel {

// Draws the text with its first cell's top-left corner at (x, y); returns the pen's final
// x. Colours are 0xAARRGGBB.
int32_t DrawCanvasText(const GlyphTarget& target, int32_t x, int32_t y, std::string_view text, std::string_view face,
                       int32_t height, uint32_t colour, uint32_t brush);
// A window-system colour 0x02BBGGRR (or 0x00BBGGRR) as an opaque 0xAARRGGBB pixel.
uint32_t CanvasColour(uint32_t windowColour);

}  // namespace kel
