#pragma once
// The keyboard and the pointer as the input poller reads them: key states by Windows
// virtual-key number, the pointer in client pixels, and the way back in (moving the
// pointer, showing it, injecting keys).

#include <cstdint>

namespace kel::platform {

struct Event;

class InputDevice {
 public:
  virtual ~InputDevice() = default;

  // Takes one window event (keys, buttons, pointer moves, focus, minimising).
  virtual void HandleEvent(const Event& event) = 0;
  // The window has the keyboard focus.
  virtual bool IsWindowActive() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual void GetClientSize(int& width, int& height) const = 0;
  // Bit 7 of keys[k] is set while key k is down. A press that began and ended since the
  // last read reads as down once, then as up: no tap is lost between two reads.
  virtual void ReadKeyboard(uint8_t (&keys)[256]) = 0;
  // Drops what the keys did since the last read, unseen (input is muted meanwhile).
  virtual void ForgetChanges() = 0;
  // Whether a key is down now, or was read down by the last read; asked for Shift (16),
  // Ctrl (17) and Alt (18), so that a tapped Ctrl+S reads as Ctrl+S.
  virtual bool IsKeyDown(uint16_t key) const = 0;
  virtual void GetPointer(int& x, int& y) const = 0;
  virtual void SetPointer(int x, int y) = 0;
  virtual void ShowPointer(bool shown) = 0;
  // Queues a key event as though the keyboard had sent it.
  virtual void PostKey(uint16_t key, bool down) = 0;
};

}  // namespace kel::platform
