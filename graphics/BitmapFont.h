#pragma once
// Pre-rendered bitmap fonts from ".of" files: glyph pages of 8-bit palette indices, one
// file for horizontal text and one (named with "@") for vertical text. Glyphs draw at their
// native cell size or scaled with bilinear filtering.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"
#include "graphics/GlyphTarget.h"

namespace kel {

class TBitmapFont {
 public:
  static constexpr size_t kHeaderSize = 66634;
  static constexpr size_t kGlyphCount = 16384;

  struct Header {
    std::array<uint16_t, kGlyphCount> map{};  // high byte page, low byte cell; 0 = no glyph
    std::array<uint8_t, kGlyphCount> advanceX{};  // in 1/128 of the cell width
    std::array<uint8_t, kGlyphCount> advanceY{};  // in 1/128 of the cell height
    std::array<uint32_t, 256> palette{};
    uint16_t cellWidth = 0;
    uint16_t cellHeight = 0;
    uint8_t pageCount = 0;  // pages actually held; 0 = the direction is empty
    uint16_t pageWidth = 0;
    uint16_t pageHeight = 0;
    uint8_t colourMode = 0;  // 0 multiply, otherwise tint
  };

  // Clears, then reads each given stream. True when either stream is given.
  bool Load(Stream* horizontal, Stream* vertical);
  void Clear();

  // Draws each character of the text at (x, y).
  void DrawText(const GlyphTarget& target, int32_t x, int32_t y, bool vertical, uint32_t colour, int32_t cellWidth,
                int32_t cellHeight, std::string_view text) const;
  // The advance of one character code at the requested cell size; (0, 0) without a glyph.
  FontSize GetCharSize(uint32_t code, int32_t width, bool vertical, int32_t height) const;
  // The advance of the text's first character.
  FontSize GetTextSize(std::string_view text, int32_t width, bool vertical, int32_t height) const;

  // Native size; returns the character's advance.
  FontSize DrawChar(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                    bool vertical) const;
  // Scaled to width × height; returns the character's advance at that size.
  FontSize DrawCharScaled(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                          bool vertical, int32_t width, int32_t height) const;

  const Header& HeaderOf(bool vertical) const { return vertical ? vertical_ : horizontal_; }

  // Glyph index of a Shift-JIS code (lead byte high).
  static uint32_t GlyphIndex(uint32_t code);

 private:
  static void Read(Stream& stream, Header& header, std::vector<std::vector<uint8_t>>& pages);

  Header horizontal_;
  Header vertical_;
  std::vector<std::vector<uint8_t>> horizontalPages_;
  std::vector<std::vector<uint8_t>> verticalPages_;
};

}  // namespace kel
