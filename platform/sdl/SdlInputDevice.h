#pragma once
#include "platform/EventInputDevice.h"
#include "platform/Placement.h"

namespace kel::platform {

class SdlWindow;

// The keyboard and pointer of the SDL main window: keys from the window's events, Shift,
// Ctrl and Alt from SDL's modifier state, the pointer moved and hidden through SDL. The
// client area is the picture: pointer positions are picture pixels, mapped through the
// picture's placement in the window both ways. Where the window system refuses to move
// the real pointer (Wayland), the position set is the one read back until the pointer moves.
class SdlInputDevice : public EventInputDevice {
 public:
  explicit SdlInputDevice(SdlWindow& window);

  void GetClientSize(int& width, int& height) const override;
  bool IsKeyDown(uint16_t key) const override;
  void ShowPointer(bool shown) override;

  // The window point (in pointer units) at the centre of a picture pixel.
  static void PictureToWindow(const Placement& placement, int pictureX, int pictureY, int& windowX, int& windowY);

 protected:
  void WarpPointer(int x, int y) override;

 private:
  SdlWindow& window_;
};

}  // namespace kel::platform
