#pragma once
// The main window: events in, ARGB frames out, window or full screen.
//
// The display shows one picture: a width x height frame of 0xAARRGGBB pixels (the top
// byte is ignored), scaled to the window's pixels with its aspect kept and centred.
// Rows are uploaded into the picture as they change; ShowPicture puts it on the screen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Placement.h"

namespace kel::platform {

enum class EventKind {
  CloseRequest,  // the user asked to close the window
  Terminate,     // the process was told to end: close without asking
  Activated,
  Deactivated,
  Minimized,
  Restored,
  Expose,  // the window needs repainting
  KeyDown,
  KeyUp,
  MouseMove,
  MouseDown,
  MouseUp,
  Wheel,
  TextInput,  // committed text (typed, or from an input method) while text input is on
};

struct Event {
  EventKind kind = EventKind::Expose;
  uint16_t key = 0;  // Windows virtual-key number for key events; 1, 2, 4 for mouse buttons
  int x = 0, y = 0;  // mouse events: picture pixels (mapped through the placement)
  int wheel = 0;     // wheel steps, positive away from the user
  std::string text{};  // TextInput: UTF-8
};

struct DisplayMode {
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  int refreshRate = 0;  // Hz; 0 when the device does not say
};

class Window {
 public:
  virtual ~Window() = default;

  // Creates and shows the window with the given client size; false when it cannot.
  virtual bool Open(int width, int height) = 0;
  virtual bool IsShowing() const = 0;
  virtual void Close() = 0;
  // The caption, as CP932 text (converted at this edge).
  virtual void SetTitle(std::string_view cp932) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual bool IsMinimized() const = 0;
  // Iconifies the window; its Minimized event follows as when the user does it.
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  // Takes the window off the desktop (and its taskbar) or puts it back; a window the
  // platform cannot hide stays.
  virtual void SetHidden(bool hidden) { (void)hidden; }

  // Takes the next pending event; false when none is waiting.
  virtual bool PollEvent(Event& event) = 0;

  // The modes the screen offers, in the device's order.
  virtual std::vector<DisplayMode> DisplayModes() = 0;
  // The desktop's size in pixels; false when unknown.
  virtual bool DesktopSize(int& width, int& height) = 0;
  // Full screen over the whole desktop, without changing the screen's mode.
  virtual bool EnterFullScreen() = 0;
  // Back to a window whose client area is width x height.
  virtual bool EnterWindow(int width, int height) = 0;
  virtual bool IsFullScreen() const = 0;
  // Presenting waits for the vertical blank while on.
  virtual void SetVsync(bool on) = 0;
  // Refresh rate of the screen the window is on, Hz; 0 when unknown.
  virtual int RefreshRate() = 0;
  virtual bool IsScreenSaverEnabled() = 0;
  virtual void SetScreenSaverEnabled(bool enabled) = 0;

  // Makes the picture width x height (cleared to black when its size changes); false
  // when it cannot be made.
  virtual bool SetPictureSize(int width, int height) = 0;
  // Copies rows top .. bottom - 1 into the picture; `rows` points at row top, `stride`
  // in pixels. Rows outside the picture are ignored.
  virtual void UploadRows(const uint32_t* rows, int stride, int top, int bottom) = 0;
  // Shows the picture; false when the device cannot draw.
  virtual bool ShowPicture() = 0;
  // Text input (TextInput events, an input method's candidates beside the rectangle given
  // in picture pixels) on while a text field has the keyboard; off otherwise.
  virtual void SetTextInput(bool on, int x, int y, int width, int height) = 0;
  // True once after the picture's contents were lost (the device or its target was
  // reset): the whole picture must be uploaded again.
  virtual bool TakePictureLost() = 0;
  // The picture's place in the window now.
  virtual Placement GetPlacement() = 0;

  // Shows a whole frame, rows top-down, stride in pixels.
  void Present(const uint32_t* pixels, int width, int height, int stride) {
    if (!SetPictureSize(width, height)) return;
    TakePictureLost();
    UploadRows(pixels, stride, 0, height);
    ShowPicture();
  }
  // A pointer position in window units to picture pixels.
  void MapPointer(int windowX, int windowY, int& pictureX, int& pictureY) {
    MapWindowPoint(GetPlacement(), windowX, windowY, pictureX, pictureY);
  }
};

// Largest picture side the display accepts.
constexpr int kMaxPictureSide = 16384;

}  // namespace kel::platform
