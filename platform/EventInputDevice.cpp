#include "platform/EventInputDevice.h"

#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace kel::platform {

EventInputDevice::EventInputDevice(int clientWidth, int clientHeight) : width_(clientWidth), height_(clientHeight) {}

void EventInputDevice::HandleEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
      SetKey(event.key, event.kind == EventKind::KeyDown);
      break;
    case EventKind::MouseDown:
    case EventKind::MouseUp:
      SetKey(event.key, event.kind == EventKind::MouseDown);
      x_ = event.x;
      y_ = event.y;
      break;
    case EventKind::MouseMove:
      x_ = event.x;
      y_ = event.y;
      break;
    case EventKind::Activated: active_ = true; break;
    case EventKind::Deactivated:
      // Releases happen elsewhere while another window has the focus.
      active_ = false;
      for (int k = 0; k < 256; ++k) down_[k] = read_[k] = changed_[k] = false;
      break;
    case EventKind::Minimized: minimized_ = true; break;
    case EventKind::Restored: minimized_ = false; break;
    default: break;
  }
}

void EventInputDevice::SetKey(uint16_t key, bool down) {
  if (key == 0 || key >= 256) return;
  Change(key, down);
  // The sided Shift, Ctrl and Alt keys also drive their common key, as on Windows.
  if (key >= vk::LShift && key <= vk::RMenu) {
    const int left = vk::LShift + ((key - vk::LShift) & ~1);
    Change(vk::Shift + (key - vk::LShift) / 2, down_[left] || down_[left + 1]);
  }
}

void EventInputDevice::Change(int key, bool down) {
  if (down_[key] == down) return;
  down_[key] = down;
  changed_[key] = true;
}

void EventInputDevice::GetClientSize(int& width, int& height) const {
  width = width_;
  height = height_;
}

void EventInputDevice::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void EventInputDevice::ReadKeyboard(uint8_t (&keys)[256]) {
  // A posted key that changes twice before a read would never be seen: its second change
  // waits for the next read. A modifier let go after another key's change waits as well,
  // so that the release of Ctrl+S is seen with Ctrl still held.
  bool changed[256] = {};
  bool any = false;
  while (!posted_.empty()) {
    const Posted p = posted_.front();
    const bool modifier = (p.key >= vk::Shift && p.key <= vk::Menu) || (p.key >= vk::LShift && p.key <= vk::RMenu);
    if (changed[p.key] || (any && modifier && !p.down)) break;
    changed[p.key] = any = true;
    SetKey(p.key, p.down);
    posted_.pop_front();
  }
  for (int k = 0; k < 256; ++k) {
    // A key back where the last read left it changed twice in between: a tap (or a short
    // let-go) reads as it was in between for this read, and as it is at the next.
    read_[k] = changed_[k] && down_[k] == read_[k] ? !read_[k] : down_[k];
    changed_[k] = false;
    keys[k] = read_[k] ? 0x80 : 0;
  }
}

void EventInputDevice::ForgetChanges() {
  for (int k = 0; k < 256; ++k) {
    read_[k] = down_[k];
    changed_[k] = false;
  }
}

void EventInputDevice::GetPointer(int& x, int& y) const {
  x = x_;
  y = y_;
}

void EventInputDevice::SetPointer(int x, int y) {
  // The position holds even where the window system refuses to move the real pointer,
  // until the pointer moves again.
  x_ = x;
  y_ = y;
  WarpPointer(x, y);
}

void EventInputDevice::PostKey(uint16_t key, bool down) {
  if (key == 0 || key >= 256 || posted_.size() >= kMaxPosted) return;
  posted_.push_back({key, down});
}

}  // namespace kel::platform
