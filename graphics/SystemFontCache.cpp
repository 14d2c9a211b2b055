/*
 * Turns each glyph request into a fixed 55-byte key and its rotate-and-add hash. It answers first
 * from the ring of the last four hits, then from a scan of the packed hash array confirmed by a
 * full key compare. On a miss it renders into the slot at nextSlot_, which moves on cyclically
 * whatever the slot held. Rendering draws the character at up to 16 times the cell size on one
 * reused 8-bit surface through the installed rasteriser, box-filters it down to the cell, and
 * records the advance and the inked box. Glyphs 200 or more pixels on a side are swept out
 * whenever nextSlot_ sits on a multiple of eight.
 */
#include "graphics/SystemFontCache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/LittleEndian.h"

namespace kel {

TSystemFontCache::TSystemFontCache(uint32_t capacity)
    : entries_(std::max<uint32_t>(capacity, 1)), hashes_(entries_.size(), 0) {
  // -1 marks an empty place in the ring; Matches rejects any negative slot before indexing.
  recent_.fill(-1);
}

void TSystemFontCache::SetRasterizer(std::unique_ptr<platform::GlyphRasterizer> rasterizer) {
  rasterizer_ = std::move(rasterizer);
  // Glyphs drawn by the previous rasteriser are dropped so they are not served for the new one.
  Clear();
}

void TSystemFontCache::Clear() {
  for (Entry& e : entries_) e = Entry{};
  recent_.fill(-1);
  recentIndex_ = 0;
  nextSlot_ = 0;
  hasLargeGlyph_ = false;
}

TSystemFontCache::Key TSystemFontCache::MakeKey(std::string_view face, bool vertical, uint32_t weight,
                                                uint32_t supersampling, int32_t cellWidth, int32_t cellHeight,
                                                uint32_t code, uint8_t options) {
  Key key{};
  // Only the first 30 bytes of the face name enter the key, so names agreeing in those bytes share
  // entries; byte 31 always stays 0.
  size_t n = std::min<size_t>(face.size(), 30);
  key[0] = static_cast<uint8_t>(n);
  std::memcpy(key.data() + 1, face.data(), n);
  PutU32(key.data() + 32, code);
  PutU32(key.data() + 36, static_cast<uint32_t>(cellWidth));
  PutU32(key.data() + 40, static_cast<uint32_t>(cellHeight));
  PutU32(key.data() + 44, supersampling);
  PutU32(key.data() + 48, weight);
  key[52] = options & 1;
  key[53] = (options >> 1) & 1;
  key[54] = vertical ? 1 : 0;
  return key;
}

uint32_t TSystemFontCache::HashKey(const Key& key) {
  uint32_t hash = 0;
  // Rotate left by one, then add the byte: leading bytes 1, 2 give 0 → 1 → 4. Equal hashes are
  // always confirmed against the full key by Matches.
  for (uint8_t b : key) hash = std::rotl(hash, 1) + b;
  return hash;
}

bool TSystemFontCache::Matches(int32_t slot, const Key& key, uint32_t hash) const {
  if (slot < 0) return false;
  const Entry& e = entries_[static_cast<size_t>(slot)];
  return e.used && e.hash == hash && e.key == key;
}

int32_t TSystemFontCache::SlotOf(const Key& key) const {
  uint32_t hash = HashKey(key);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (Matches(static_cast<int32_t>(i), key, hash)) return static_cast<int32_t>(i);
  }
  return -1;
}

void TSystemFontCache::Remember(int32_t slot) {
  recent_[static_cast<size_t>(recentIndex_)] = slot;
  recentIndex_ = (recentIndex_ + 1) % kRecentCount;
}

void TSystemFontCache::PurgeLargeGlyphs() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    // A rendered glyph's width and height are its cell size, so this frees the glyphs of cells 200
    // or more on a side and passes over unused slots.
    if (!e.used || (e.glyph.width < kLargeGlyph && e.glyph.height < kLargeGlyph)) continue;
    e = Entry{};
    // A freed slot must not answer from the ring of recent hits.
    for (int32_t& r : recent_) {
      if (r == static_cast<int32_t>(i)) r = -1;
    }
  }
  hasLargeGlyph_ = false;
}

const CachedGlyph& TSystemFontCache::GetGlyph(std::string_view face, bool vertical, uint32_t weight,
                                              uint32_t supersampling, int32_t cellWidth, int32_t cellHeight,
                                              uint32_t code, uint8_t options) {
  // The check runs at the start of any call while nextSlot_ is a multiple of eight; nextSlot_ only
  // moves on a miss and the purge clears hasLargeGlyph_, so it repeats only after another large
  // glyph is rendered. It runs before the lookup, so a large glyph asked for here may be purged
  // and rendered again.
  if (nextSlot_ % 8 == 0 && hasLargeGlyph_) PurgeLargeGlyphs();
  Key key = MakeKey(face, vertical, weight, supersampling, cellWidth, cellHeight, code, options);
  uint32_t hash = HashKey(key);
  // A ring hit is not remembered again, so repeated requests for one glyph do not push the other
  // recent slots out.
  for (int32_t slot : recent_) {
    if (Matches(slot, key, hash)) return entries_[static_cast<size_t>(slot)].glyph;
  }
  for (size_t i = 0; i < hashes_.size(); ++i) {
    // hashes_ keeps the hash of a purged or cleared slot, so Matches must still check used.
    if (hashes_[i] == hash && Matches(static_cast<int32_t>(i), key, hash)) {
      Remember(static_cast<int32_t>(i));
      return entries_[i].glyph;
    }
  }
  // The slot is replaced whatever it holds; ring places still pointing at it now fail Matches on
  // the new key.
  Entry& e = entries_[nextSlot_];
  e = Entry{};
  Render(face, vertical, weight, supersampling, cellWidth, cellHeight, code, options, e.glyph);
  e.used = true;
  e.key = key;
  e.hash = hash;
  hashes_[nextSlot_] = hash;
  Remember(static_cast<int32_t>(nextSlot_));
  if (e.glyph.width >= kLargeGlyph || e.glyph.height >= kLargeGlyph) hasLargeGlyph_ = true;
  const CachedGlyph& result = e.glyph;
  nextSlot_ = (nextSlot_ + 1) % static_cast<uint32_t>(entries_.size());
  return result;
}

void TSystemFontCache::Render(std::string_view face, bool vertical, uint32_t weight,
                              uint32_t supersampling, int32_t cellWidth, int32_t cellHeight, uint32_t code,
                              uint8_t options, CachedGlyph& out) {
  ++renderCount_;
  // Every call counts as a render, even when the cell is out of range and the glyph stays as
  // GetGlyph reset it: 0 × 0 with no advance.
  if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > kMaxCellSide || cellHeight > kMaxCellSide) return;
  int32_t s = static_cast<int32_t>(std::clamp<uint32_t>(supersampling, 1, 16));
  // The surface stays within its bound: large cells get less supersampling.
  while (s > 1 && (cellWidth * s > kMaxSurfaceSide || cellHeight * s > kMaxSurfaceSide)) --s;
  const int32_t sw = cellWidth * s, sh = cellHeight * s;
  // The surface is reallocated only when its size changes; otherwise it is zeroed so ink of the
  // previous glyph does not show through.
  if (sw != surfaceWidth_ || sh != surfaceHeight_) {
    surfaceWidth_ = sw;
    surfaceHeight_ = sh;
    surface_.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  } else {
    std::fill(surface_.begin(), surface_.end(), 0);
  }
  out.width = static_cast<uint32_t>(cellWidth);
  out.height = static_cast<uint32_t>(cellHeight);
  // Coverage is sized before the rasteriser check, so without one the glyph is a blank cell with
  // zero advance.
  out.coverage.assign(static_cast<size_t>(cellWidth) * static_cast<size_t>(cellHeight), 0);
  if (!rasterizer_) return;

  platform::FontDescription font;
  font.height = sh;
  font.width = sw / 2;
  font.escapement = vertical ? -900 : 0;
  // Weight step 3 (300) becomes 700; the result stays in 400..1000.
  font.weight = static_cast<int32_t>(std::min<uint32_t>(weight, 600) + 400);
  font.italic = (options & 2) != 0;
  font.face = std::string(face.substr(0, 31));
  // ch is the low 16 bits of code in both branches.
  uint16_t ch = static_cast<uint16_t>(code < 256 ? code : code & 0xFFFF);
  platform::TextExtent extent = rasterizer_->Render(font, ch, vertical ? sw : 0, surface_.data(), sw, sh);
  // The extent comes back in surface pixels; negatives are clamped to 0 and division by s gives
  // cell pixels.
  out.advanceX = static_cast<uint32_t>(std::max(extent.x, 0) / s);
  out.advanceY = static_cast<uint32_t>(std::max(extent.y, 0) / s);

  const uint32_t area = static_cast<uint32_t>(s * s);
  for (int32_t y = 0; y < cellHeight; ++y) {
    uint8_t* dst = out.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(cellWidth);
    for (int32_t x = 0; x < cellWidth; ++x) {
      uint32_t sum = 0;
      for (int32_t j = 0; j < s; ++j) {
        const uint8_t* src = surface_.data() + static_cast<size_t>(y * s + j) * static_cast<size_t>(sw) + x * s;
        for (int32_t i = 0; i < s; ++i) sum += src[i];
      }
      // Box filter: each cell pixel is the mean of its s × s surface bytes; at s = 4, sixteen
      // bytes summing 2040 give 127.
      dst[x] = static_cast<uint8_t>(sum / area);
    }
  }
  uint32_t left = out.width, top = out.height, right = 0, bottom = 0;
  for (uint32_t y = 0; y < out.height; ++y) {
    const uint8_t* row = out.coverage.data() + static_cast<size_t>(y) * out.width;
    for (uint32_t x = 0; x < out.width; ++x) {
      if (row[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      // Rows are walked top-down, so the last covered row sets bottom without a max.
      bottom = y + 1;
    }
  }
  // right stays 0 only when no byte is covered; the ink box then keeps the empty box left by
  // Entry{}.
  if (right > 0) out.inkLeft = left, out.inkTop = top, out.inkRight = right, out.inkBottom = bottom;
}

TSystemFontCache& GlyphCache() {
  // A function-local static: built on the first call and shared by every caller after it.
  static TSystemFontCache cache(256);
  return cache;
}

}  // namespace kel
