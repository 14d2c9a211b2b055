// System-font glyphs through the glyph cache: recent-ring hits, scan hits and misses at
// supersampling 2, 4 and 8 against the bare rasteriser call on the same glyphs, and a
// 400-character message page drawn against filling the same cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ARGB8888Font.h"
#include "graphics/ImageText.h"
#include "graphics/SystemFontCache.h"

namespace {

using namespace kel;

constexpr int32_t kCell = 24;

// Distinct double-byte kanji codes from the first kanji row on.
std::vector<uint32_t> Kanji(size_t n) {
  std::vector<uint32_t> codes;
  for (uint32_t lead = 0x88; codes.size() < n; ++lead) {
    for (uint32_t trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && codes.size() < n; ++trail) {
      if (trail != 0x7F) codes.push_back(lead << 8 | trail);
    }
  }
  return codes;
}

void UsePinnedFont() {
  if (!GlyphCache().Rasterizer()) GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
}

void RecentHit(benchmark::State& state) {
  UsePinnedFont();
  GlyphCache().Clear();
  uint32_t codes[3] = {0x82A0, 0x82A2, 0x82A4};
  for (uint32_t c : codes) GlyphCache().GetGlyph("face", false, 0, 4, kCell, kCell, c, 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&GlyphCache().GetGlyph("face", false, 0, 4, kCell, kCell, codes[i], 0));
    i = i == 2 ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void ScanHit(benchmark::State& state) {
  UsePinnedFont();
  GlyphCache().Clear();
  auto codes = Kanji(200);  // more than the ring holds, fewer than the slots
  for (uint32_t c : codes) GlyphCache().GetGlyph("face", false, 0, 4, kCell, kCell, c, 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&GlyphCache().GetGlyph("face", false, 0, 4, kCell, kCell, codes[i], 0));
    i = (i + 1) % codes.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void Miss(benchmark::State& state) {
  UsePinnedFont();
  GlyphCache().Clear();
  auto codes = Kanji(600);  // cycling more codes than slots: every lookup renders
  const uint32_t s = static_cast<uint32_t>(state.range(0));
  size_t i = 0;
  uint64_t before = GlyphCache().RenderCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(&GlyphCache().GetGlyph("face", false, 0, s, kCell, kCell, codes[i], 0));
    i = (i + 1) % codes.size();
  }
  if (GlyphCache().RenderCount() - before < static_cast<uint64_t>(state.iterations())) state.SkipWithError("a lookup hit");
  state.SetItemsProcessed(state.iterations());
}

// The limit: the rasteriser alone drawing the same glyphs into the same surface.
void BareRender(benchmark::State& state) {
  auto rasterizer = platform::MakePinnedFontRasterizer(platform::kPinnedFontFile);
  auto codes = Kanji(600);
  const int32_t s = static_cast<int32_t>(state.range(0));
  platform::FontDescription font;
  font.height = kCell * s;
  font.width = kCell * s / 2;
  font.face = "face";
  std::vector<uint8_t> surface(static_cast<size_t>(kCell * s) * kCell * s);
  size_t i = 0;
  for (auto _ : state) {
    std::fill(surface.begin(), surface.end(), 0);
    benchmark::DoNotOptimize(rasterizer->Render(font, static_cast<uint16_t>(codes[i]), 0, surface.data(), kCell * s, kCell * s));
    i = (i + 1) % codes.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// 400 characters of message text: kana, kanji and some ASCII, in 16 lines of 25.
std::string MessagePage() {
  std::string text;
  auto kanji = Kanji(120);
  for (int i = 0; i < 400; ++i) {
    if (i % 9 == 8) {
      text.push_back(static_cast<char>('a' + i % 26));
    } else if (i % 3 == 0) {
      uint32_t c = kanji[static_cast<size_t>(i) % kanji.size()];
      text.push_back(static_cast<char>(c >> 8));
      text.push_back(static_cast<char>(c & 0xFF));
    } else {
      text.push_back('\x82');
      text.push_back(static_cast<char>(0x9F + i % 83));
    }
  }
  return text;
}

struct Page {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(640 * 480, 0xFF000000u);
  GlyphTarget Target() { return {pixels.data() + 479 * 640, -640, 640, 480}; }
};

void MessagePageDrawn(benchmark::State& state) {
  UsePinnedFont();
  GlyphCache().Clear();
  FontSlot(0).SetSystemFont("face", 0, false, 4);
  const std::string text = MessagePage();
  Page page;
  for (auto _ : state) {
    // Laid out as the message window does: measure, draw, advance, wrap at 25 characters.
    int32_t x = 0, y = 0, count = 0;
    for (size_t i = 0; i < text.size();) {
      size_t n = (static_cast<uint8_t>(text[i]) >= 0x80) ? 2 : 1;
      std::string_view ch(text.data() + i, n);
      i += n;
      FontSize size = MeasureChar(ch, kCell, 0, false, kCell);
      DrawTextGlyphs(page.Target(), x, y, ch, 0xFFFFFFFFu, kCell, kCell, 0, false);
      x += size.cx;
      if (++count % 25 == 0) x = 0, y += kCell + 4;
    }
    benchmark::DoNotOptimize(page.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 400);
}

// The limit: filling the same 400 cells of the page.
void MessagePageFilled(benchmark::State& state) {
  Page page;
  GlyphTarget t = page.Target();
  for (auto _ : state) {
    int32_t x = 0, y = 0;
    for (int i = 0; i < 400; ++i) {
      for (int32_t r = 0; r < kCell; ++r) std::fill_n(t.Row(y + r) + x, kCell, 0xFFFFFFFFu - static_cast<uint32_t>(i));
      x += kCell;
      if ((i + 1) % 25 == 0) x = 0, y += kCell + 4;
    }
    benchmark::DoNotOptimize(page.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 400);
}

}  // namespace

BENCHMARK(RecentHit);
BENCHMARK(ScanHit);
BENCHMARK(Miss)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BareRender)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(MessagePageDrawn);
BENCHMARK(MessagePageFilled);
