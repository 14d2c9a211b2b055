/*
 * Loads, for each text direction, one header and the palette-index pages the stream holds whole,
 * then measures and draws characters. A one- or two-byte Shift-JIS code becomes a glyph index, and
 * the header maps that index to a page and a cell in a 16×16 grid. Native drawing tints each page
 * pixel and blends it into the target. Scaled drawing first filters four palette colours
 * bilinearly, then tints the result.
 */
#include "graphics/BitmapFont.h"

#include <algorithm>
#include <string>

#include "foundation/ByteReader.h"
#include "graphics/RectClipping.h"

namespace kel {

namespace {

constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kFullWidthSpace = 0x8140;

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The text colour applied to a palette colour.
uint32_t ApplyColour(uint32_t p, uint32_t c, uint8_t mode) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v;
    // Mode 0 multiplies all four channels by the text colour in 1/256 steps, so 255 × 255 gives
    // 254. Other modes multiply only alpha and add the colour channels, capped at 255 and then
    // scaled by 255/256, so 200 + 100 → 255 → 254.
    if (mode == 0) {
      v = (Channel(p, shift) * Channel(c, shift)) >> 8;
    } else if (shift == 24) {
      v = (Channel(p, 24) * Channel(c, 24)) >> 8;
    } else {
      v = (std::min<uint32_t>(255, Channel(p, shift) + Channel(c, shift)) * 255) >> 8;
    }
    out |= v << shift;
  }
  return out;
}

// Blends a coloured glyph pixel over the destination pixel: d + ((c' - d) × w) >> 7 per
// channel, computed as (d × (128 - w) + c' × w) >> 7, two channels per word.
void BlendPixel(uint32_t& d, uint32_t c) {
  // A fully transparent destination takes the glyph colour as it is, alpha included.
  if ((d >> 24) == 0) {
    d = c;
    return;
  }
  const uint32_t w = c >> 25, k = 128 - w;  // w = alpha / 2
  // Forcing the glyph alpha to 255 moves the destination alpha toward opaque by the same weight.
  // With w = 64, a channel of 0 under 200 becomes 100, and a destination alpha of 128 becomes 191.
  const uint32_t full = c | 0xFF000000u;
  const uint32_t rb = (((d & 0x00FF00FFu) * k + (full & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
  const uint32_t ag = ((((d >> 8) & 0x00FF00FFu) * k + ((full >> 8) & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
  d = rb | ag << 8;
}

// Bilinear mix of two colours with 7-bit weights (wa + wb <= 128), two channels per word.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
  const uint32_t rb = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 7) & 0x00FF00FFu;
  const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) >> 7) & 0x00FF00FFu;
  return rb | ag << 8;
}

bool HasDrawableGlyph(const TBitmapFont::Header& h, uint32_t code, uint32_t colour, uint16_t& glyph) {
  if (h.pageCount == 0) return false;
  glyph = h.map[TBitmapFont::GlyphIndex(code)];
  // Glyph 0, both space codes and a colour with alpha 0 draw nothing; a page number beyond the
  // pages actually read is refused too.
  if (glyph == 0 || code == kSpace || code == kFullWidthSpace || (colour >> 24) == 0) return false;
  return (glyph >> 8) < h.pageCount;
}

IntRect CellRect(const TBitmapFont::Header& h, uint16_t glyph) {
  // The low byte holds the cell: its low nibble is the column and its high nibble the row. So
  // glyph 0x0123 is page 1, column 3, row 2, a rectangle from (3 × cellWidth, 2 × cellHeight), one
  // cell wide and high.
  int32_t col = glyph & 0x0F, row = (glyph >> 4) & 0x0F;
  return {col * h.cellWidth, row * h.cellHeight, (col + 1) * h.cellWidth, (row + 1) * h.cellHeight};
}

}  // namespace

uint32_t TBitmapFont::GlyphIndex(uint32_t code) {
  // Single bytes map to 0..0xFF, 0x8100..0x9FFF to 0x100..0x1FFF and 0xE000..0xFFFF to
  // 0x2000..0x3FFF, so every result is below kGlyphCount. Any other code shares index 0.
  if (code <= 0x00FF) return code;
  if (code >= 0x8100 && code <= 0x9FFF) return code - 0x8000;
  if (code >= 0xE000 && code <= 0xFFFF) return code - 0xC000;
  return 0;
}

void TBitmapFont::Clear() {
  horizontal_ = {};
  vertical_ = {};
  horizontalPages_.clear();
  verticalPages_.clear();
}

void TBitmapFont::Read(Stream& stream, Header& h, std::vector<std::vector<uint8_t>>& pages) {
  // A short header reads as far as it goes; the rest stays zero.
  std::string raw(kHeaderSize, '\0');
  stream.Read(raw.data(), raw.size());
  ByteReader r(raw);
  // The header is 64 skipped bytes, the map, both advance tables, the palette and ten bytes of
  // sizes, 66634 bytes in all.
  r.Skip(64);
  for (auto& m : h.map) m = r.U16();
  for (auto& a : h.advanceX) a = r.U8();
  for (auto& a : h.advanceY) a = r.U8();
  for (auto& p : h.palette) p = r.U32();
  h.cellWidth = r.U16();
  h.cellHeight = r.U16();
  uint8_t declared = r.U8();
  h.pageWidth = r.U16();
  h.pageHeight = r.U16();
  h.colourMode = r.U8();
  h.pageCount = 0;
  // A zero cell or page size makes the direction empty; pages are read only as far as the
  // stream holds them whole.
  size_t pageSize = size_t{h.pageWidth} * h.pageHeight;
  if (h.cellWidth == 0 || h.cellHeight == 0 || pageSize == 0) return;
  for (uint8_t i = 0; i < declared; ++i) {
    // Checking the remaining length first keeps a large declared count from allocating pages the
    // stream cannot fill.
    if (stream.Remaining() < static_cast<int64_t>(pageSize)) break;
    std::vector<uint8_t> page(pageSize);
    if (!stream.ReadExact(page.data(), pageSize)) break;
    pages.push_back(std::move(page));
  }
  h.pageCount = static_cast<uint8_t>(pages.size());
}

bool TBitmapFont::Load(Stream* horizontal, Stream* vertical) {
  // Clearing first leaves a direction whose stream is null empty rather than holding an earlier
  // font.
  Clear();
  if (horizontal) Read(*horizontal, horizontal_, horizontalPages_);
  if (vertical) Read(*vertical, vertical_, verticalPages_);
  return horizontal || vertical;
}

FontSize TBitmapFont::GetCharSize(uint32_t code, int32_t width, bool vertical, int32_t height) const {
  const Header& h = HeaderOf(vertical);
  // A non-zero page count implies non-zero cell sizes, because Read stops before any page
  // otherwise, so the divisions below cannot be by zero.
  if (h.pageCount == 0) return {};
  uint32_t index = GlyphIndex(code);
  if (h.map[index] == 0) return {};
  // The advance is scaled to the native cell first and then to the requested size: cellWidth 24,
  // advance 128 and width 48 give 24, then 48.
  int64_t ax = ((int64_t{h.cellWidth} * h.advanceX[index]) >> 7) * width / h.cellWidth;
  int64_t ay = ((int64_t{h.cellHeight} * h.advanceY[index]) >> 7) * height / h.cellHeight;
  return {static_cast<int32_t>(ax), static_cast<int32_t>(ay)};
}

FontSize TBitmapFont::GetTextSize(std::string_view text, int32_t width, bool vertical, int32_t height) const {
  if (text.empty()) return GetCharSize(0, width, vertical, height);
  uint32_t code = static_cast<uint8_t>(text[0]);
  // Lead bytes 0x80..0x9F and 0xE0..0xFF take the next byte as the low half; a missing trail byte
  // reads as 0.
  if ((code >= 0x80 && code <= 0x9F) || code >= 0xE0) {
    code = (code << 8) | (text.size() > 1 ? static_cast<uint8_t>(text[1]) : 0u);
  }
  return GetCharSize(code, width, vertical, height);
}

void TBitmapFont::DrawText(const GlyphTarget& target, int32_t x, int32_t y, bool vertical, uint32_t colour,
                           int32_t cellWidth, int32_t cellHeight, std::string_view text) const {
  const Header& h = HeaderOf(vertical);
  if (h.pageCount == 0) return;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint8_t>(text[i]);
    if ((code >= 0x80 && code <= 0x9F) || code >= 0xE0) {
      // The extra increment consumes the trail byte, so the loop resumes at the next character.
      ++i;
      code = (code << 8) | (i < text.size() ? static_cast<uint8_t>(text[i]) : 0u);
    }
    if (cellWidth == h.cellWidth && cellHeight == h.cellHeight) {
      DrawChar(target, x, y, code, colour, vertical);
    } else {
      DrawCharScaled(target, x, y, code, colour, vertical, cellWidth, cellHeight);
    }
  }
}

FontSize TBitmapFont::DrawChar(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                               bool vertical) const {
  const Header& h = HeaderOf(vertical);
  if (!target.Valid() || h.pageCount == 0) return {};
  FontSize size = GetCharSize(code, h.cellWidth, vertical, h.cellHeight);
  uint16_t glyph = 0;
  if (!HasDrawableGlyph(h, code, colour, glyph)) return size;
  IntRect src = CellRect(h, glyph);
  IntRect dst;
  if (!MakeRect(x, y, h.cellWidth, h.cellHeight, dst)) return size;
  // A true result from clipping ends the draw, returning only the advance.
  if (ClipStretchRects(dst, target.width, target.height, src, h.pageWidth, h.pageHeight)) return size;
  if (dst.Width() < 2 || dst.Height() < 1) return size;
  const std::vector<uint8_t>& page = (vertical ? verticalPages_ : horizontalPages_)[glyph >> 8];
  int32_t w = std::min(dst.Width(), src.Width()), rows = std::min(dst.Height(), src.Height());
  for (int32_t j = 0; j < rows; ++j) {
    const uint8_t* s = page.data() + static_cast<size_t>(src.Top + j) * h.pageWidth + src.Left;
    uint32_t* d = target.Row(dst.Top + j) + dst.Left;
    for (int32_t i = 0; i < w; ++i) {
      // Palette index 0 is skipped, leaving the destination pixel untouched.
      if (s[i] == 0) continue;
      BlendPixel(d[i], ApplyColour(h.palette[s[i]], colour, h.colourMode));
    }
  }
  return size;
}

FontSize TBitmapFont::DrawCharScaled(const GlyphTarget& target, int32_t x, int32_t y, uint32_t code, uint32_t colour,
                                     bool vertical, int32_t width, int32_t height) const {
  const Header& h = HeaderOf(vertical);
  if (!target.Valid() || h.pageCount == 0) return {};
  FontSize size = GetCharSize(code, width, vertical, height);
  uint16_t glyph = 0;
  if (!HasDrawableGlyph(h, code, colour, glyph)) return size;
  IntRect src = CellRect(h, glyph);
  IntRect dst;
  if (!MakeRect(x, y, width, height, dst)) return size;
  if (ClipStretchRects(dst, target.width, target.height, src, h.pageWidth, h.pageHeight)) return size;
  if (dst.Width() < 1 || dst.Height() < 1) return size;
  const std::vector<uint8_t>& page = (vertical ? verticalPages_ : horizontalPages_)[glyph >> 8];
  // Steps are source pixels per destination pixel in 10-bit fixed point: a 24-pixel cell drawn 48
  // wide gives 512, half a source pixel per column.
  const int64_t stepX = (int64_t{src.Width()} << 10) / dst.Width();
  const int64_t stepY = (int64_t{src.Height()} << 10) / dst.Height();
  const int32_t lastColumn = h.pageWidth - 1;
  for (int32_t j = 0; j < dst.Height(); ++j) {
    int64_t sy = (int64_t{src.Top} << 10) + j * stepY;
    int32_t y0 = static_cast<int32_t>(sy >> 10);
    if (y0 >= h.pageHeight) break;
    // The second row and the second column clamp to the page's last, so filtering never reads past
    // the page.
    int32_t y1 = y0 + 1 < h.pageHeight ? y0 + 1 : y0;
    uint32_t fy = static_cast<uint32_t>(sy) & 0x3FF;
    // Weights come from the 10-bit fraction reduced to 7 bits: a fraction of 512 gives 63 for the
    // near sample and 64 for the far one.
    uint32_t wyNear = (~fy & 0x3FF) >> 3, wyFar = fy >> 3;
    const uint8_t* row0 = page.data() + static_cast<size_t>(y0) * h.pageWidth;
    const uint8_t* row1 = page.data() + static_cast<size_t>(y1) * h.pageWidth;
    uint32_t* d = target.Row(dst.Top + j) + dst.Left;
    for (int32_t i = 0; i < dst.Width(); ++i) {
      int64_t sx = (int64_t{src.Left} << 10) + i * stepX;
      int32_t x0 = std::min(static_cast<int32_t>(sx >> 10), lastColumn);
      int32_t x1 = std::min(x0 + 1, lastColumn);
      uint32_t fx = static_cast<uint32_t>(sx) & 0x3FF;
      uint32_t wxNear = (~fx & 0x3FF) >> 3, wxFar = fx >> 3;
      uint32_t top = Mix(h.palette[row0[x0]], h.palette[row0[x1]], wxNear, wxFar);
      uint32_t bottom = Mix(h.palette[row1[x0]], h.palette[row1[x1]], wxNear, wxFar);
      uint32_t c = Mix(top, bottom, wyNear, wyFar);
      // A filtered colour with alpha 0 leaves the destination pixel as it is.
      if ((c >> 24) == 0) continue;
      BlendPixel(d[i], ApplyColour(c, colour, h.colourMode));
    }
  }
  return size;
}

}  // namespace kel
