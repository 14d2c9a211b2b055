#pragma once
// The glyph cache of the system fonts: coverage maps rendered once per face, code, cell size,
// weight, supersampling, options and direction, kept in a fixed number of slots that are
// replaced in cyclic order, with a ring of the last four hits in front.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/GlyphRasterizer.h"

namespace kel {

struct CachedGlyph {
  std::vector<uint8_t> coverage;  // width × height bytes, rows top-down, 0..255
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t advanceX = 0;
  uint32_t advanceY = 0;
  // The box of the pixels with coverage, [inkLeft, inkRight) × [inkTop, inkBottom); empty when
  // nothing is covered. Drawing walks only this box.
  uint32_t inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;
};

class TSystemFontCache {
 public:
  static constexpr size_t kKeySize = 55;
  static constexpr int kRecentCount = 4;
  static constexpr uint32_t kLargeGlyph = 200;  // glyphs this wide or high are purged regularly
  // Bounds of the supersampled rendering surface and of a cell.
  static constexpr int32_t kMaxSurfaceSide = 4096;
  static constexpr int32_t kMaxCellSide = 1024;

  using Key = std::array<uint8_t, kKeySize>;

  explicit TSystemFontCache(uint32_t capacity = 256);

  // The rasteriser that draws missing glyphs; without one, glyphs are blank with no advance.
  void SetRasterizer(std::unique_ptr<platform::GlyphRasterizer> rasterizer);
  platform::GlyphRasterizer* Rasterizer() const { return rasterizer_.get(); }

  // The glyph of the code; valid until the next call. `weight` is the weight step × 100.
  const CachedGlyph& GetGlyph(std::string_view face, bool vertical, uint32_t weight, uint32_t supersampling,
                              int32_t cellWidth, int32_t cellHeight, uint32_t code, uint8_t options);
  void Clear();

  static Key MakeKey(std::string_view face, bool vertical, uint32_t weight, uint32_t supersampling, int32_t cellWidth,
                     int32_t cellHeight, uint32_t code, uint8_t options);
  static uint32_t HashKey(const Key& key);

  // Introspection for tests and benchmarks.
  uint32_t Capacity() const { return static_cast<uint32_t>(entries_.size()); }
  uint32_t NextSlot() const { return nextSlot_; }
  // The slot holding that key, -1 when none.
  int32_t SlotOf(const Key& key) const;
  const std::array<int32_t, kRecentCount>& RecentSlots() const { return recent_; }
  // Glyphs rendered so far (misses).
  uint64_t RenderCount() const { return renderCount_; }

 private:
  struct Entry {
    bool used = false;
    Key key{};
    uint32_t hash = 0;
    CachedGlyph glyph;
  };

  bool Matches(int32_t slot, const Key& key, uint32_t hash) const;
  void Remember(int32_t slot);
  void PurgeLargeGlyphs();
  void Render(std::string_view face, bool vertical, uint32_t weight, uint32_t supersampling,
              int32_t cellWidth, int32_t cellHeight, uint32_t code, uint8_t options, CachedGlyph& out);

  std::unique_ptr<platform::GlyphRasterizer> rasterizer_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> hashes_;  // each slot's key hash, packed for the scan
  uint32_t nextSlot_ = 0;
  bool hasLargeGlyph_ = false;
  std::array<int32_t, kRecentCount> recent_{};
  int recentIndex_ = 0;
  std::vector<uint8_t> surface_;
  int32_t surfaceWidth_ = 0;
  int32_t surfaceHeight_ = 0;
  uint64_t renderCount_ = 0;
};

// The process-wide glyph cache of 256 entries.
TSystemFontCache& GlyphCache();

}  // namespace kel
