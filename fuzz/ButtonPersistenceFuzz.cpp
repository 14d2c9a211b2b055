// The button's saved-state loader on arbitrary bytes, over the real animation: the window's
// state, then the button's block. A load either fails and leaves the button as it was, or
// succeeds and the button saves, clicks, hovers and updates without fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/SystemData.h"
#include "scene/ButtonLib.h"
#include "scene/ImageAnimationBMP.h"

namespace {

std::string Saved(kel::TButtonLib& button) {
  kel::MemoryStream out;
  button.SaveToStream(out);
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
  TButtonLib button(nullptr, std::make_unique<TImageAnimationBMP>());
  button.MoveTo(3, 4, 5, 100, 100, 0, 0);
  button.SetChecked(true);
  const std::string before = Saved(button);
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!button.LoadFromStream(in)) {
    if (Saved(button) != before) __builtin_trap();
    return 0;
  }
  Saved(button);
  button.Enable();
  button.MouseEvent(1, TImageLib::kLeftButtonHeld, 4, 5);
  button.Click(1, 4, 5);
  button.SetLocked(!button.IsLocked());
  button.Update(nullptr, 255, 16);
  button.RememberState();
  button.RestoreState();
  return 0;
}
