// The display object's saved-state loader on arbitrary bytes, over the real animation (the
// JPEG copies are decoded). A load either fails and leaves the object as it was, or
// succeeds and the object saves, moves and updates without fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/SystemData.h"
#include "scene/ImageAnimationBMP.h"
#include "scene/ImageLib.h"

namespace {

std::string Saved(kel::TImageLib& image) {
  kel::MemoryStream out;
  image.SaveToStream(out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static const bool configured = [] {
    InitSystemConfig();
    return true;
  }();
  (void)configured;
  TImageLib image(nullptr, std::make_unique<TImageAnimationBMP>(), {});
  image.MoveTo(3, 4, 5, 100, 100, 0, 0);
  const std::string before = Saved(image);
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!image.LoadFromStream(in)) {
    if (Saved(image) != before) __builtin_trap();
    return 0;
  }
  Saved(image);
  image.MoveTo(1, 2, 3, 50, 50, 1, 10);
  image.SetAlpha(10, 10);
  image.RememberState();
  image.RestoreState();
  return 0;
}
