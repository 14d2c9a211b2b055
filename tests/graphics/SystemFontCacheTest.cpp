/*
 * Tests TSystemFontCache through a fake rasteriser that records every render call. It covers the
 * byte layout and hash of the key, round-robin reuse of 256 slots, a four-entry ring of recent
 * hits, the purge of large glyphs, and how the supersampled surface and the coverage follow from
 * the cell size. Each test gets a fresh cache with the fake installed before its first lookup.
 */
#include "graphics/SystemFontCache.h"

#include <gtest/gtest.h>

#include "tests/graphics/FakeRasterizer.h"

namespace kel {
namespace {

using test::FakeRasterizer;

// Ownership of the fake moves into the cache, so only the raw pointer is kept; its calls pointer
// is set before the move, while the fake is still reachable through r.
struct CacheFixture : ::testing::Test {
  CacheFixture() {
    auto r = std::make_unique<FakeRasterizer>();
    fake = r.get();
    fake->calls = &calls;
    cache.SetRasterizer(std::move(r));
  }
  // Defaults are a 24 × 24 cell, weight 0, supersampling 2, horizontal, options 0; GetGlyph takes
  // its arguments in the order name, vertical, weight, supersampling, width, height, code,
  // options.
  const CachedGlyph& Get(uint32_t code, int32_t w = 24, int32_t h = 24, uint32_t weight = 0, uint32_t s = 2,
                         bool vertical = false, uint8_t options = 0) {
    return cache.GetGlyph("face", vertical, weight, s, w, h, code, options);
  }
  // Builds the key that Get makes with the same code and size, so SlotOf can find a glyph a test
  // rendered.
  TSystemFontCache::Key KeyOf(uint32_t code, int32_t w = 24, int32_t h = 24) {
    return TSystemFontCache::MakeKey("face", false, 0, 2, w, h, code, 0);
  }

  TSystemFontCache cache{256};
  FakeRasterizer* fake = nullptr;
  std::vector<FakeRasterizer::Call> calls;
};

TEST_F(CacheFixture, KeyLayoutAndHash) {
  // The bytes from 32 hold the code, width, height, supersampling and weight as little-endian
  // 32-bit values, so weight 300 appears as 44, 1; three bytes follow, each 1 for this key.
  auto key = TSystemFontCache::MakeKey(std::string(40, 'n'), true, 300, 4, 24, 20, 0x82A0, 3);
  EXPECT_EQ(key[0], 30);  // the name is cut to 30 characters
  EXPECT_EQ(key[30], 'n');
  EXPECT_EQ(key[31], 0);
  const uint8_t tail[] = {0xA0, 0x82, 0, 0, 24, 0, 0, 0, 20, 0, 0, 0, 4, 0, 0, 0, 44, 1, 0, 0, 1, 1, 1};
  EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), key.begin() + 32));
  // Only bytes 0 and 54 are nonzero, and 54 rotations of a 32-bit value equal 22, so the hash is
  // 4194304 + 2.
  TSystemFontCache::Key small{};
  small[0] = 1;
  small[54] = 2;
  // rotate-left-by-1 then add, per byte: 1 << 54 rotations, then + 2.
  EXPECT_EQ(TSystemFontCache::HashKey(small), (1u << (54 % 32)) + 2u);
}

TEST_F(CacheFixture, RendersOnceAndRemembersRecentHits) {
  Get('A');
  Get('A');
  EXPECT_EQ(cache.RenderCount(), 1u);
  // Weight, vertical and options are each part of the key, so each of these three lookups renders.
  Get('A', 24, 24, 300);  // another weight is another glyph
  Get('A', 24, 24, 0, 2, true);
  Get('A', 24, 24, 0, 2, false, 1);
  EXPECT_EQ(cache.RenderCount(), 4u);
  // 'B' to 'E' fill slots 4 to 7 and take all four ring entries.
  for (uint32_t c = 'B'; c < 'B' + 4; ++c) Get(c);  // push 'A' out of the ring
  EXPECT_EQ(cache.RecentSlots(), (std::array<int32_t, 4>{4, 5, 6, 7}));
  // The render count stays at 8, so the hit came from a scan of the slots; slot 0 overwrites ring
  // position 0, where the oldest entry, slot 4, was.
  Get('A');  // found by the scan, then remembered
  EXPECT_EQ(cache.RenderCount(), 8u);
  EXPECT_EQ(cache.RecentSlots(), (std::array<int32_t, 4>{0, 5, 6, 7}));
}

TEST_F(CacheFixture, The257thGlyphReusesSlotZero) {
  // The 257th glyph wraps round to slot 0 and evicts the first one, and the next free slot becomes
  // 1.
  for (uint32_t i = 0; i < 257; ++i) Get(0x100 + i);
  EXPECT_EQ(cache.SlotOf(KeyOf(0x100)), -1);
  EXPECT_EQ(cache.SlotOf(KeyOf(0x100 + 256)), 0);
  EXPECT_EQ(cache.SlotOf(KeyOf(0x101)), 1);
  EXPECT_EQ(cache.NextSlot(), 1u);
}

// A 200 × 20 cell counts as large here and the 24 × 24 cells do not; 'L' sits in slot 0 and 'a' to
// 'f' in slots 1 to 6.
TEST_F(CacheFixture, LargeGlyphsArePurgedAtEveryEighthSlotAndLeaveTheRing) {
  Get('L', 200, 20);
  for (uint32_t c = 'a'; c < 'a' + 6; ++c) Get(c);
  Get('L', 200, 20);  // a scan hit puts slot 0 back into the ring
  Get('g');           // slot 7
  EXPECT_EQ(cache.SlotOf(KeyOf('L', 200, 20)), 0);
  ASSERT_NE(std::find(cache.RecentSlots().begin(), cache.RecentSlots().end(), 0), cache.RecentSlots().end());
  Get('a');  // the slot count is at 8: the purge runs first
  EXPECT_EQ(cache.SlotOf(KeyOf('L', 200, 20)), -1);
  EXPECT_EQ(std::find(cache.RecentSlots().begin(), cache.RecentSlots().end(), 0), cache.RecentSlots().end());
  EXPECT_EQ(cache.SlotOf(KeyOf('a')), 1);
  size_t before = cache.RenderCount();
  Get('L', 200, 20);
  // 'L' is no longer cached, so asking for it again renders it once more.
  EXPECT_EQ(cache.RenderCount(), before + 1);
}

TEST_F(CacheFixture, SurfaceIsTheSupersampledCellAndCoverageIsItsBoxAverage) {
  // Ink edges are in sixteenths of the surface. With a 16 × 8 cell at supersampling 8 the surface
  // is 128 × 64, and advance16 = 8 gives 64 surface pixels, or 8 cell pixels.
  fake->inkLeft = 0, fake->inkRight = 1;  // 1/16 of the 128-pixel-wide surface: 8 columns
  fake->advance16 = 8;
  const CachedGlyph& g = Get(0x82A0, 16, 8, 300, 8, false, 2);
  ASSERT_EQ(calls.size(), 1u);
  const auto& call = calls[0];
  EXPECT_EQ(call.width, 128);
  EXPECT_EQ(call.height, 64);
  EXPECT_EQ(call.originX, 0);
  EXPECT_EQ(call.code, 0x82A0);
  EXPECT_EQ(call.font.height, 64);
  EXPECT_EQ(call.font.width, 64);
  EXPECT_EQ(call.font.weight, 700);
  EXPECT_TRUE(call.font.italic);
  EXPECT_EQ(call.font.escapement, 0);
  EXPECT_EQ(g.width, 16u);
  EXPECT_EQ(g.height, 8u);
  EXPECT_EQ(g.advanceX, 8u);  // 64 / 8
  EXPECT_EQ(g.advanceY, 8u);
  EXPECT_EQ(g.coverage[0], 255);  // 8 columns inked: the first block wholly
  EXPECT_EQ(g.coverage[1], 0);
  EXPECT_EQ((std::array<uint32_t, 4>{g.inkLeft, g.inkTop, g.inkRight, g.inkBottom}),
            (std::array<uint32_t, 4>{0, 0, 1, 8}));

  // Eight cell rows at supersampling 8 make 64 surface rows; a bottom edge of 1/16 inks rows 0 to
  // 3, half of cell row 0's 8 rows: 32 of 64 samples.
  fake->inkRight = 16;
  fake->inkLeft = 0, fake->inkTop = 0, fake->inkBottom = 1;  // the top 4 of 64 rows
  const CachedGlyph& v = Get('x', 8, 8, 0, 8, true);
  EXPECT_EQ(calls.back().originX, 64);
  EXPECT_EQ(calls.back().font.escapement, -900);
  EXPECT_EQ(v.coverage[0], 255 * 32 / 64);  // 4 of 8 rows inked
  EXPECT_EQ(v.coverage[8], 0);
}

TEST_F(CacheFixture, HugeCellsAreBoundedNotRendered) {
  // 1000 × 16 would exceed the bound, so a smaller factor is used; the surface width stays a whole
  // multiple of the cell width.
  Get('A', 1000, 1000, 0, 16);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_LE(calls[0].width, TSystemFontCache::kMaxSurfaceSide);
  EXPECT_EQ(calls[0].width % 1000, 0);
  // A 5000-wide cell is not rendered at all (the call count stays 1), and it gives a glyph with
  // zero size and advance.
  const CachedGlyph& g = Get('B', 5000, 24, 0, 2);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(g.width, 0u);
  EXPECT_EQ(g.advanceX, 0u);
  EXPECT_EQ(Get('C', -3, 24).coverage.size(), 0u);
  fake->inkRight = 0;  // nothing inked: an empty ink box
  const CachedGlyph& blank = Get('D', 8, 8);
  EXPECT_EQ(blank.inkRight - blank.inkLeft, 0u);
}

TEST_F(CacheFixture, SupersamplingIsClampedTo1Through16) {
  // Supersampling 0 renders a 4-wide surface (factor 1), and 99 renders a 64-wide one (factor 16).
  Get('A', 4, 4, 0, 0);
  Get('B', 4, 4, 0, 99);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].width, 4);
  EXPECT_EQ(calls[1].width, 64);
}

}  // namespace
}  // namespace kel
