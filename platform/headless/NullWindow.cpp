#include "platform/headless/NullWindow.h"

namespace kel::platform {

bool NullWindow::Open(int width, int height) {
  SetClientSize(width, height);
  showing_ = true;
  return true;
}

void NullWindow::SetClientSize(int width, int height) {
  width_ = width;
  height_ = height;
}

bool NullWindow::PollEvent(Event& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  if (event.kind == EventKind::Minimized) minimized_ = true;
  if (event.kind == EventKind::Restored) minimized_ = false;
  return true;
}

void NullWindow::Push(const Event& event) { events_.push_back(event); }

void NullWindow::Present(const uint32_t* pixels, int width, int height, int stride) {
  frameWidth_ = width;
  frameHeight_ = height;
  frame_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame_[static_cast<size_t>(y) * width + x] = pixels[static_cast<size_t>(y) * stride + x];
    }
  }
  ++presents_;
}

}  // namespace kel::platform
