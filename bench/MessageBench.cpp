// The message window typing with the pinned font and a warm glyph cache: a 400-character page
// with tags and ruby typed at once, against drawing the same glyphs alone; one character a
// frame into a full window, against copying a 1280 x 720 frame; and a text of deeply nested
// tags typed at once, against reading it once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/SystemData.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/ImageText.h"
#include "graphics/SystemFontCache.h"
#include "platform/GlyphRasterizer.h"
#include "scene/MessageLib.h"
#include "scene/MessageTags.h"

namespace {

using namespace kel;

constexpr int32_t kCell = 24;

void UsePinnedFont() {
  if (!GlyphCache().Rasterizer()) GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
}

// 400 characters of kana, kanji and ASCII with a colour and a size change every few words
// and a ruby group every 40 characters; `glyphs` gets each character drawn and its cell.
std::string TaggedPage(std::vector<std::pair<std::string, int32_t>>* glyphs) {
  static const char* const kKanji[] = {"\x8A\xBF", "\x8E\x9A", "\x93\xFA", "\x96\x7B", "\x8C\xEA", "\x95\xB6", "\x8F\x91"};
  std::string text = "[s,24,24]";
  auto add = [&](const std::string& ch, int32_t cell) {
    if (glyphs) glyphs->emplace_back(ch, cell);
  };
  for (int i = 0; i < 400;) {
    if (i % 40 == 20) {
      // A ruby group over two kanji: three ruby characters.
      text += "[rb,\x8A\xBF\x8E\x9A,\x82\xA9\x82\xF1\x82\xB6]";
      add("\x8A\xBF", kCell), add("\x8E\x9A", kCell);
      for (const char* r : {"\x82\xA9", "\x82\xF1", "\x82\xB6"}) add(r, 12);
      i += 2;
      continue;
    }
    if (i % 50 == 10) text += "[c,$ffff8080]";
    if (i % 50 == 15) text += "[c]";
    if (i % 100 == 60) text += "[s,32,32]";
    if (i % 100 == 64) text += "[s]";
    std::string ch;
    if (i % 9 == 8) ch = std::string(1, static_cast<char>('a' + i % 26));
    else if (i % 3 == 0) ch = kKanji[i % 7];
    else ch = std::string{'\x82', static_cast<char>(0x9F + i % 83)};
    text += ch;
    add(ch, i % 100 >= 60 && i % 100 < 64 ? 32 : kCell);
    ++i;
  }
  return text;
}

void PageTypedAtOnce(benchmark::State& state) {
  UsePinnedFont();
  InitSystemConfig();
  const std::string page = TaggedPage(nullptr);
  TMessageLib window;
  window.SetWindowRect(0, 0, 800, 600);
  window.Show();
  window.DefaultSpeed = 0;
  window.AddText(page);  // warms the glyph cache
  for (auto _ : state) {
    state.PauseTiming();
    window.Clear();
    state.ResumeTiming();
    window.AddText(page);
    benchmark::DoNotOptimize(window.CursorY());
  }
  state.SetItemsProcessed(state.iterations() * 400);
}

// The limit: the same glyphs drawn where a plain layout puts them, nothing else.
void PageGlyphsDrawn(benchmark::State& state) {
  UsePinnedFont();
  std::vector<std::pair<std::string, int32_t>> glyphs;
  TaggedPage(&glyphs);
  TARGB8888 image;
  image.SetSize(800, 600);
  const GlyphTarget target = GlyphTargetOf(*image.Bitmap());
  for (const auto& [ch, cell] : glyphs) DrawTextGlyphs(target, 0, 0, ch, 0xFFFFFFFFu, cell, cell, 0, false);
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      image.Bitmap()->FillRect(0, 0, 800, 600, 0x00888888u);
      state.ResumeTiming();
    }
    int32_t x = 0, y = 0;
    for (const auto& [ch, cell] : glyphs) {
      DrawTextGlyphs(target, x, y, ch, 0xFFFFFFFFu, cell, cell, 0, false);
      x += cell;
      if (x > 800 - 32) x = 0, y += 28;
    }
    benchmark::DoNotOptimize(image.Bitmap());
  }
  state.SetItemsProcessed(state.iterations() * 400);
}

// One character a frame into a window full of text (scrolling a line when the last is full),
// its text logged into the compositor as the scene does each frame. With the argument 1 the
// frame is also composed: the bands under the window are repainted whenever the text
// changed.
void OneCharacterAFrame(benchmark::State& state) {
  UsePinnedFont();
  InitSystemConfig();
  SystemConfig().ScreenWidth = 1280;
  SystemConfig().ScreenHeight = 720;
  TARGB8888CellDraw compositor;
  compositor.SetSize(1280, 720);
  TMessageLib window;
  window.MoveTo(40, 440, 0, 100, 100, 0, 0);
  window.SetWindowRect(0, 0, 1200, 240);
  window.Show();
  window.DefaultSpeed = 16;
  window.SetAutoScroll(true);
  const std::string page = TaggedPage(nullptr);
  window.AddText(page);
  window.FinishTyping();  // full, the glyphs cached
  for (auto _ : state) {
    if (window.GetState() == TMessageLib::kDone) {
      state.PauseTiming();
      window.AddText(page);
      state.ResumeTiming();
    }
    window.Update(&compositor, 0xFFFFFFFFu, 16);
    window.Draw(&compositor, 0xFFFFFFFFu, 0, 0, 1, 1, 0);
    if (state.range(0)) {
      compositor.Render(0xFF000000u, false, 0, 0, 1, 1, 0, 0x20000);
    } else {
      state.PauseTiming();
      compositor.ClearLogs();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The composed frame's limit: the same window, its text unchanged.
void UnchangedWindowComposed(benchmark::State& state) {
  UsePinnedFont();
  InitSystemConfig();
  SystemConfig().ScreenWidth = 1280;
  SystemConfig().ScreenHeight = 720;
  TARGB8888CellDraw compositor;
  compositor.SetSize(1280, 720);
  TMessageLib window;
  window.MoveTo(40, 440, 0, 100, 100, 0, 0);
  window.SetWindowRect(0, 0, 1200, 240);
  window.Show();
  window.DefaultSpeed = 0;
  window.AddText(TaggedPage(nullptr));
  for (auto _ : state) {
    window.Update(&compositor, 0xFFFFFFFFu, 16);
    window.Draw(&compositor, 0xFFFFFFFFu, 0, 0, 1, 1, 0);
    compositor.Render(0xFF000000u, false, 0, 0, 1, 1, 0, 0x20000);
  }
}

// The limit: copying one 1280 x 720 frame.
void FrameCopy(benchmark::State& state) {
  std::vector<uint32_t> a(1280 * 720, 1), b(1280 * 720);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// "pc" tags nested as deep as the text allows, around "abc" (the text of each is typed
// next, so each level is read again): a text of the given bytes typed at once.
std::string NestedText(int64_t bytes) {
  std::string text = "abc";
  while (static_cast<int64_t>(text.size()) + 5 <= bytes) text = "[pc," + text + "]";
  return text;
}

void NestedTagsTypedAtOnce(benchmark::State& state) {
  UsePinnedFont();
  InitSystemConfig();
  const std::string text = NestedText(state.range(0));
  TMessageLib window;
  window.SetWindowRect(0, 0, 800, 600);
  window.Show();
  window.DefaultSpeed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.Clear();
    state.ResumeTiming();
    window.AddText(text);
    benchmark::DoNotOptimize(window.CursorX());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The limit: the same text read once, as the window reads its outermost tag (the token found
// and cut into its fields).
void NestedTextReadOnce(benchmark::State& state) {
  const std::string text = NestedText(state.range(0));
  for (auto _ : state) {
    const std::string copy = text;
    const TextTag tag = ParseTag(std::string_view(copy).substr(0, TokenLength(copy, 0)));
    benchmark::DoNotOptimize(tag.fields.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(NestedTagsTypedAtOnce)->Arg(56 << 10)->Arg(1200 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedTextReadOnce)->Arg(56 << 10)->Arg(1200 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(PageTypedAtOnce);
BENCHMARK(PageGlyphsDrawn)->Arg(0)->Arg(1);
BENCHMARK(OneCharacterAFrame)->Arg(0)->Arg(1);
BENCHMARK(UnchangedWindowComposed);
BENCHMARK(FrameCopy);
