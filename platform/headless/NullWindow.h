#pragma once
#include <deque>
#include <vector>

#include "platform/Window.h"

namespace kel::platform {

// A window without a screen: events are queued by the runner, the last frame is kept.
class NullWindow : public Window {
 public:
  bool Open(int width, int height) override;
  bool IsShowing() const override { return showing_; }
  void Close() override { showing_ = false; }
  void SetTitle(std::string_view cp932) override { title_ = cp932; }
  void SetClientSize(int width, int height) override;
  bool IsMinimized() const override { return minimized_; }
  void Restore() override { minimized_ = false; }
  bool PollEvent(Event& event) override;
  void Present(const uint32_t* pixels, int width, int height, int stride) override;

  void Push(const Event& event);
  const std::string& Title() const { return title_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The last presented frame, rows top-down, tightly packed.
  const std::vector<uint32_t>& LastFrame() const { return frame_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  int PresentCount() const { return presents_; }

 private:
  std::deque<Event> events_;
  std::string title_;
  std::vector<uint32_t> frame_;
  int width_ = 0, height_ = 0, frameWidth_ = 0, frameHeight_ = 0, presents_ = 0;
  bool showing_ = false, minimized_ = false;
};

}  // namespace kel::platform
