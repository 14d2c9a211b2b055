// The scroll bar's saved-state loader on arbitrary bytes, over real animations. A load
// either fails and leaves the bar as it was, or succeeds and the bar saves, lays out,
// drags and updates without fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/SystemData.h"
#include "scene/ImageAnimationBMP.h"
#include "scene/ImageScrollBar.h"

namespace {

std::string Saved(kel::TImageScrollBar& bar) {
  kel::MemoryStream out;
  bar.SaveToStream(out);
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
  TImageScrollBar bar([] { return std::make_unique<TLockImage>(nullptr, std::make_unique<TImageAnimationBMP>()); });
  bar.MoveTo(3, 4, 5, 0);
  bar.SetPosition(40, false);
  const std::string before = Saved(bar);
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!bar.LoadFromStream(in)) {
    if (Saved(bar) != before) __builtin_trap();
    return 0;
  }
  Saved(bar);
  bar.Enable();
  bar.SetPosition(bar.Value() + 1, true);
  bar.Update(nullptr, 255, 10);
  bar.MouseEvent(1, TImageLib::kLeftButtonHeld, bar.X() + 5, bar.Y() + 5);
  bar.Update(nullptr, 255, 10000);
  bar.RememberState();
  bar.RestoreState();
  return 0;
}
