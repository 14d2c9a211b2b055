// Arbitrary bytes as the graphic object's saved state: the state block, then its pictures.
// A load either succeeds or fails cleanly, and the graphic keeps drawing afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Stream.h"
#include "graphics/KelGraphicObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static KelGraphicObject graphic([] {
    KelGraphicSettings s;
    s.width = 48;
    s.height = 120;
    s.openDataFile = [](std::string_view, std::string&) { return false; };
    return s;
  }());
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  graphic.LoadFromStream(stream);
  graphic.Update(17);
  graphic.Draw(1, 0x20000, 1.0, 1.0, 0, 0);
  return 0;
}
