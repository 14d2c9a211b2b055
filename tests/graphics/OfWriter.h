/*
 * OfFont collects glyph records, a sparse palette, cell and page sizes and raw page pixels.
 * Bytes() lays them into a fixed 66634-byte header and then appends each page's bytes in order.
 */
#pragma once
// Writes ".of" bitmap-font files for tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/LittleEndian.h"

namespace kel::test {

struct OfGlyph {
  uint16_t index = 0;     // glyph index
  uint8_t page = 0;
  uint8_t cell = 0;       // column in the low 4 bits, row in the next 4
  uint8_t advanceX = 128;
  uint8_t advanceY = 128;
};

struct OfFont {
  uint16_t cellWidth = 4;
  uint16_t cellHeight = 4;
  uint16_t pageWidth = 64;
  uint16_t pageHeight = 64;
  uint8_t colourMode = 0;
  std::vector<OfGlyph> glyphs;
  std::map<uint8_t, uint32_t> palette;
  std::vector<std::vector<uint8_t>> pages;  // each pageWidth × pageHeight
  int declaredPages = -1;                    // page count field; -1: pages.size()

  // The header holds 16384 two-byte glyph entries from offset 64, then 16384 advanceX bytes, 16384
  // advanceY bytes, 256 four-byte palette entries and the size fields at 66624. Indices 0..16383
  // fill exactly these tables; index 1, for example, lands at 66, 32833 and 49217.
  std::string Bytes() const {
    std::string out(66634, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    for (const OfGlyph& g : glyphs) {
      PutU16(p + 64 + 2 * g.index, static_cast<uint16_t>(g.page << 8 | g.cell));
      p[32832 + g.index] = g.advanceX;
      p[49216 + g.index] = g.advanceY;
    }
    for (auto [i, c] : palette) PutU32(p + 65600 + 4 * i, c);
    PutU16(p + 66624, cellWidth);
    PutU16(p + 66626, cellHeight);
    // declaredPages lets a test write a count that disagrees with the pages appended. The count
    // field is a single byte.
    p[66628] = static_cast<uint8_t>(declaredPages >= 0 ? declaredPages : static_cast<int>(pages.size()));
    PutU16(p + 66629, pageWidth);
    PutU16(p + 66631, pageHeight);
    p[66633] = colourMode;
    for (const auto& page : pages) out.append(page.begin(), page.end());
    return out;
  }
};

}  // namespace kel::test
