// The ".of" bitmap-font reader and its drawing on arbitrary bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "graphics/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  MemoryStream horizontal(bytes), vertical(bytes);
  TBitmapFont font;
  font.Load(&horizontal, size % 2 ? &vertical : nullptr);
  std::vector<uint32_t> pixels(40 * 40, 0x80FFFFFFu);
  GlyphTarget target{pixels.data() + 39 * 40, -40, 40, 40};
  const char* texts[] = {"Ag", "\x82\xA0\x81\x40", "\xE0\x40\x9F", "\xFF"};
  for (const char* t : texts) {
    for (bool v : {false, true}) {
      const auto& h = font.HeaderOf(v);
      font.DrawText(target, -3, 5, v, 0xFF804020u, h.cellWidth, h.cellHeight, t);
      font.DrawText(target, 30, 30, v, 0xC0FFFFFFu, 17, 9, t);
      font.GetTextSize(t, 24, v, 24);
    }
  }
  return 0;
}
