#include "platform/freetype/FreetypeRasterizer.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Cp932.h"
#include "platform/freetype/VerticalForms.h"

namespace kel::platform {

namespace {

// The first code point of a UTF-8 text; U+FFFD when malformed.
uint32_t FirstCodePoint(const std::string& s) {
  if (s.empty()) return 0xFFFD;
  auto b = [&](size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0u; };
  uint32_t c = b(0);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
  if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if ((c & 0xF8) == 0xF0) return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  return 0xFFFD;
}

uint32_t CodePointOf(uint16_t code) {
  std::string bytes;
  if (code >= 0x100) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  return FirstCodePoint(Cp932ToUtf8(bytes));
}

// ORs a 1-bit FreeType bitmap into the surface at (x0, y0), clipped.
void BlitMono(const FT_Bitmap& bm, int x0, int y0, uint8_t* surface, int width, int height) {
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
  for (unsigned row = 0; row < bm.rows; ++row) {
    int y = y0 + static_cast<int>(row);
    if (y < 0 || y >= height) continue;
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
    uint8_t* dst = surface + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (unsigned col = 0; col < bm.width; ++col) {
      int x = x0 + static_cast<int>(col);
      if (x < 0 || x >= width) continue;
      if (src[col >> 3] & (0x80 >> (col & 7))) dst[x] = 255;
    }
  }
}

}  // namespace

FreetypeRasterizer::FreetypeRasterizer() {
  if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FreetypeRasterizer::~FreetypeRasterizer() {
  for (auto& [key, face] : faces_) FT_Done_Face(face);
  if (library_) FT_Done_FreeType(library_);
}

uint32_t FreetypeRasterizer::CodePoint(uint16_t code) {
  auto it = codePoints_.find(code);
  if (it == codePoints_.end()) it = codePoints_.emplace(code, CodePointOf(code)).first;
  return it->second;
}

FT_Face FreetypeRasterizer::OpenFace(const FontFile& file) {
  auto key = std::make_pair(file.path, file.index);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library_, file.path.c_str(), file.index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face) FT_Done_Face(face);
    face = nullptr;
  }
  faces_.emplace(key, face);  // a failure is remembered too
  return face;
}

const std::unordered_map<uint16_t, uint16_t>& FreetypeRasterizer::VerticalForms(FT_Face face) {
  auto it = verticalForms_.find(face);
  if (it != verticalForms_.end()) return it->second;
  std::unordered_map<uint16_t, uint16_t> forms;
  constexpr FT_ULong kMaxTable = FT_ULong{16} << 20;
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0 && length <= kMaxTable) {
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, table.data(), &length) == 0) forms = ReadVerticalForms(table.data(), length);
  }
  return verticalForms_.emplace(face, std::move(forms)).first->second;
}

bool FreetypeRasterizer::Prepare(const FontDescription& font, SizedFace& out) {
  if (haveLast_ && font == lastFont_) {
    out = lastFace_;
    return out.face != nullptr;
  }
  haveLast_ = true;
  lastFont_ = font;
  lastFace_ = {};
  if (!library_ || font.height <= 0) return false;
  std::string face = font.face;
  if (!face.empty() && face[0] == '@') face.erase(0, 1);
  bool bold = font.weight >= 600;
  auto where = located_.find({face, bold});
  if (where == located_.end()) {
    if (located_.size() >= 256) located_.clear();  // names come from scripts: keep the memory bounded
    where = located_.emplace(std::make_pair(face, bold), Locate(face, bold)).first;
  }
  if (where->second.path.empty()) return false;
  FT_Face ft = OpenFace(where->second);
  if (!ft) return false;

  // A positive cell height covers the font's Windows ascent and descent; the em follows.
  int64_t ascent = ft->ascender, descent = -ft->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  int64_t total = std::max<int64_t>(1, ascent + descent);
  // The width asked for is the half-width advance, so the em is twice as wide: full-width
  // characters advance by the cell width as the layouts of the games expect.
  FT_F26Dot6 emY = static_cast<FT_F26Dot6>(int64_t{font.height} * 64 * ft->units_per_EM / total);
  FT_F26Dot6 emX = font.width > 0 ? static_cast<FT_F26Dot6>(int64_t{font.width} * 2 * 64) : emY;
  if (FT_Set_Char_Size(ft, std::max<FT_F26Dot6>(emX, 1), std::max<FT_F26Dot6>(emY, 1), 72, 72) != 0) return false;
  lastFace_.face = ft;
  lastFace_.ascent = static_cast<int>((int64_t{font.height} * ascent + total / 2) / total);
  lastFace_.embolden = bold && !where->second.bold;
  lastFace_.strength = std::max<FT_Pos>(emY / 24, 32) * std::clamp(font.weight - 400, 0, 600) / 300;
  out = lastFace_;
  return true;
}

TextExtent FreetypeRasterizer::Render(const FontDescription& font, uint16_t code, int originX, uint8_t* surface,
                                      int width, int height) {
  SizedFace sized;
  if (!Prepare(font, sized)) return {};
  FT_Face ft = sized.face;
  const bool downward = font.escapement == -900;
  const bool upright = downward && code >= 0x100 && !font.face.empty() && font.face[0] == '@';
  FT_UInt index = FT_Get_Char_Index(ft, CodePoint(code));
  if (upright) {
    // Vertical faces draw punctuation, brackets and the long vowel mark in their vertical forms.
    const auto& forms = VerticalForms(ft);
    if (auto it = forms.find(static_cast<uint16_t>(index)); it != forms.end() && it->second < ft->num_glyphs) index = it->second;
  }
  if (FT_Load_Glyph(ft, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return {};
  FT_GlyphSlot slot = ft->glyph;
  TextExtent extent{static_cast<int32_t>((slot->advance.x + 32) >> 6), font.height};
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return extent;
  FT_Outline* outline = &slot->outline;
  if (sized.embolden) FT_Outline_EmboldenXY(outline, sized.strength, sized.strength);
  if (font.italic) {
    FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};  // about 12 degrees, as a synthesised oblique
    FT_Outline_Transform(outline, &shear);
  }
  int x0 = originX, y0 = sized.ascent;  // pen position on the baseline, surface coordinates
  if (downward && !upright) {
    // Clockwise quarter turn about the cell's top-left corner: (u, v) -> (originX - v, u).
    FT_Matrix turn{0, 0x10000, -0x10000, 0};
    FT_Outline_Transform(outline, &turn);
    x0 = originX - sized.ascent;
    y0 = 0;
  } else if (upright) {
    // Upright in the column that the turned cell covers, centred across it.
    x0 = originX - font.height + (font.height - extent.x) / 2;
    y0 = sized.ascent + (extent.x - font.height) / 2;
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return extent;
  BlitMono(slot->bitmap, x0 + slot->bitmap_left, y0 - slot->bitmap_top, surface, width, height);
  return extent;
}

}  // namespace kel::platform
