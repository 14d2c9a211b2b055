// The message window's saved state on arbitrary bytes: a load either fails or brings back a
// window that saves again, types on and clears without crashing or hanging.

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/SystemFontCache.h"
#include "scene/MessageLib.h"
#include "tests/graphics/FakeRasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static bool once = [] {
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 12;
    GlyphCache().SetRasterizer(std::move(r));
    return true;
  }();
  (void)once;
  TMessageLib window;
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!window.LoadFromStream(in)) return 0;
  MemoryStream out;
  if (!window.SaveToStream(out)) __builtin_trap();
  for (int frame = 0; frame < 20; ++frame) window.Update(nullptr, 0xFFFFFFFFu, 500);
  window.Advance(1, true);
  window.Clear();
  return 0;
}
