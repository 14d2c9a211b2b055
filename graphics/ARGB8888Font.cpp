/*
 * Keeps the process-wide table of eight font objects and the counter that records every change to
 * any font object. Each font holds at most one system font or one bitmap font, since every setter
 * first goes through Clear. The font table is built lazily on first use, and each of its slots is
 * set to a default system font. Text is measured by splitting it into one- or two-byte character
 * codes.
 */
#include "graphics/ARGB8888Font.h"

namespace kel {

namespace {
// A function-local static, so the counter already exists when the font table's initializer calls
// Clear through SetSystemFont.
uint64_t& Changes() {
  static uint64_t changes = 0;
  return changes;
}
}  // namespace

uint64_t FontTableChanges() { return Changes(); }

void TARGB8888Font::Clear() {
  ++Changes();
  systemFont_.reset();
  bitmapFont_.reset();
  name_.clear();
}

void TARGB8888Font::SetSystemFont(std::string_view name, uint8_t options, bool centre, uint32_t supersampling) {
  SetSystemFontLayers(name, options, centre, TFontLayers::Default(), supersampling);
}

bool TARGB8888Font::SetSystemFontLayers(std::string_view name, uint8_t options, bool centre,
                                        const TFontLayers& layers, uint32_t supersampling) {
  // Clear runs before the name is stored, because it empties the name; it also advances the change
  // counter.
  Clear();
  name_ = name;
  systemFont_ = std::make_unique<TSystemFont>(name, options, centre, layers, supersampling);
  return true;
}

bool TARGB8888Font::LoadBitmapFont(std::string_view name, Stream* horizontal, Stream* vertical) {
  if (!horizontal && !vertical) return false;
  // The old fonts are dropped before loading, so after a failed load the object holds the new name
  // and an unloaded bitmap font.
  Clear();
  name_ = name;
  bitmapFont_ = std::make_unique<TBitmapFont>();
  return bitmapFont_->Load(horizontal, vertical);
}

void TARGB8888Font::DrawText(const GlyphTarget& target, int32_t x, int32_t y, bool vertical, int32_t cellWidth,
                             int32_t cellHeight, uint32_t colour, std::string_view text) const {
  // Because every setter clears first, at most one of these two calls draws.
  if (systemFont_) systemFont_->DrawText(target, x, y, text, colour, vertical, cellWidth, cellHeight);
  if (bitmapFont_) bitmapFont_->DrawText(target, x, y, vertical, colour, cellWidth, cellHeight, text);
}

FontSize TARGB8888Font::GetCharSize(std::string_view text, int32_t cellWidth, bool vertical,
                                    int32_t cellHeight) const {
  if (bitmapFont_) return bitmapFont_->GetTextSize(text, cellWidth, vertical, cellHeight);
  FontSize size;
  if (!systemFont_) return size;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint8_t>(text[i]);
    // A lead byte in 0x81..0x9F or 0xE0 and above joins the next byte: bytes 0x82 0xA0 give code
    // 0x82A0. A lead byte at the very end stays a one-byte code.
    if (((code >= 0x81 && code <= 0x9F) || code >= 0xE0) && i + 1 < text.size()) {
      code = (code << 8) | static_cast<uint8_t>(text[++i]);
    }
    size = systemFont_->GetCharSize(code, cellWidth, vertical, cellHeight);
  }
  return size;
}

std::array<TARGB8888Font, kFontTableSize>& FontTable() {
  static std::array<TARGB8888Font, kFontTableSize> table = [] {
    std::array<TARGB8888Font, kFontTableSize> t;
    // Each slot goes through Clear, so building the table advances the change counter once per
    // slot.
    for (TARGB8888Font& f : t) f.SetSystemFont("", 0, false, 2);
    return t;
  }();
  return table;
}

// Negative or too-large slots fall back to slot 0 instead of indexing past the array.
TARGB8888Font& FontSlot(int slot) { return FontTable()[slot >= 0 && slot < kFontTableSize ? slot : 0]; }

std::string& DefaultFaceName() {
  static std::string name;
  return name;
}

}  // namespace kel
