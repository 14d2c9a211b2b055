#pragma once
// The main window: events in, ARGB frames out.

#include <cstdint>
#include <string>
#include <string_view>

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
};

struct Event {
  EventKind kind = EventKind::Expose;
  uint16_t key = 0;  // Windows virtual-key number for key events; 1, 2, 4 for mouse buttons
  int x = 0, y = 0;  // client coordinates for mouse events
  int wheel = 0;     // wheel steps, positive away from the user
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
  virtual void Restore() = 0;

  // Takes the next pending event; false when none is waiting.
  virtual bool PollEvent(Event& event) = 0;
  // Shows a frame of 0xAARRGGBB pixels, rows top-down, stride in pixels.
  virtual void Present(const uint32_t* pixels, int width, int height, int stride) = 0;
};

}  // namespace kel::platform
