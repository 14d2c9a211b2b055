#pragma once
// An input device fed by window events: the key array, the pointer, focus and
// minimising as the events left them. A key that went down and up again (or up and down)
// between two reads reads as it was in between for one read and as it is now at the
// next, so that a tap shorter than a frame is still seen once; two taps between two reads
// are one. Keys the engine injects queue up and reach the array at the next read, a key's
// second change (and a modifier's release after another change) at the read after, so
// that every injected press and release is seen once. The SDL device and the headless
// runner's input both build on it.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/InputDevice.h"

namespace kel::platform {

class EventInputDevice : public InputDevice {
 public:
  // Injected keys beyond this many wait for none: they are dropped.
  static constexpr size_t kMaxPosted = 1024;

  EventInputDevice(int clientWidth = 640, int clientHeight = 480);

  void HandleEvent(const Event& event) override;
  bool IsWindowActive() const override { return active_; }
  bool IsMinimized() const override { return minimized_; }
  void GetClientSize(int& width, int& height) const override;
  void ReadKeyboard(uint8_t (&keys)[256]) override;
  // Down now, or read down by the last read (a tap that has ended since).
  bool IsKeyDown(uint16_t key) const override { return key < 256 && (down_[key] || read_[key]); }
  void GetPointer(int& x, int& y) const override;
  void SetPointer(int x, int y) override;
  void ShowPointer(bool shown) override { pointerShown_ = shown; }
  void PostKey(uint16_t key, bool down) override;

  // Forgets the changes no read has seen, as a read would, without reading (input muted).
  void ForgetChanges() override;

  void SetClientSize(int width, int height);
  bool PointerShown() const { return pointerShown_; }

 protected:
  // Moves the real pointer; the base has none.
  virtual void WarpPointer(int x, int y) {}

 private:
  struct Posted {
    uint16_t key;
    bool down;
  };
  void SetKey(uint16_t key, bool down);
  void Change(int key, bool down);

  bool down_[256] = {};
  // As the last read gave each key, and whether it changed since.
  bool read_[256] = {};
  bool changed_[256] = {};
  std::deque<Posted> posted_;
  int width_, height_;
  int x_ = 0, y_ = 0;
  bool active_ = true;
  bool minimized_ = false;
  bool pointerShown_ = true;
};

}  // namespace kel::platform
