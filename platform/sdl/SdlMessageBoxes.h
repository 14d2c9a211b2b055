#pragma once
#include "platform/MessageBoxes.h"

struct SDL_Window;

namespace kel::platform {

// Message boxes through SDL_ShowMessageBox, texts converted to UTF-8. SDL offers no
// per-button accelerator keys: only Return (the default button) and the close box work.
class SdlMessageBoxes : public MessageBoxes {
 public:
  // The owner window the box is centred on; nullptr for none.
  void SetOwner(SDL_Window* owner) { owner_ = owner; }
  int Show(const MessageBoxRequest& box) override;

 private:
  SDL_Window* owner_ = nullptr;
};

}  // namespace kel::platform
