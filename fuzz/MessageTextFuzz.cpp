// Message text on arbitrary bytes: tags, nested brackets, ruby and alignment typed into a
// small window at once and frame by frame, horizontally and vertically. Nothing may crash
// or hang, and typing always comes to an end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/SystemFontCache.h"
#include "scene/MessageLib.h"
#include "tests/graphics/FakeRasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size < 2) return 0;
  static bool once = [] {
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 12;
    GlyphCache().SetRasterizer(std::move(r));
    return true;
  }();
  (void)once;
  TMessageLib window;
  window.SetWindowRect(0, 0, 40 + data[0] % 200, 20 + data[1] % 100);
  window.SetVertical((data[0] & 0x80) != 0);
  window.PageWait = data[1] & 1;
  window.DefaultSpeed = data[1] & 2 ? 0 : 5;
  window.Show();
  window.AddText(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
  for (int frame = 0; frame < 50 && window.GetState() != TMessageLib::kDone; ++frame) {
    window.Update(nullptr, 0xFFFFFFFFu, 1000);
    if (window.GetState() == TMessageLib::kWaitingForPage) window.Advance(1, true);
  }
  window.FinishTyping();
  window.Clear();
  return 0;
}
