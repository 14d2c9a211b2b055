#pragma once
#include "platform/EventInputDevice.h"

namespace kel::platform {

class SdlWindow;

// The keyboard and pointer of the SDL main window: keys from the window's events, Shift,
// Ctrl and Alt from SDL's modifier state, the pointer moved and hidden through SDL. Where
// the window system refuses to move the real pointer (Wayland), the position set is the
// one read back until the pointer moves.
class SdlInputDevice : public EventInputDevice {
 public:
  explicit SdlInputDevice(SdlWindow& window);

  void GetClientSize(int& width, int& height) const override;
  bool IsKeyDown(uint16_t key) const override;
  void ShowPointer(bool shown) override;

 protected:
  void WarpPointer(int x, int y) override;

 private:
  SdlWindow& window_;
};

}  // namespace kel::platform
