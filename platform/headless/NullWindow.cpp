/*
 * A window with no screen. Events come from a queue filled by Push and Minimize, and the picture
 * is a pixel buffer. UploadRows writes rows into picture_ and widens one dirty row range through
 * MarkChanged. ShowPicture copies that range into frame_, clears it and hands frame_ to the sink
 * when one is set. failing_ makes mode changes, resizing and presenting fail.
 */
#include "platform/headless/NullWindow.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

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
  // The flag follows events as they are consumed, so a Minimize followed by a pushed Restored ends
  // unminimised once both are polled.
  if (event.kind == EventKind::Minimized) minimized_ = true;
  if (event.kind == EventKind::Restored) minimized_ = false;
  return true;
}

void NullWindow::SetTextInput(bool on, int x, int y, int width, int height) {
  textInput_ = on;
  textInputRect_[0] = x;
  textInputRect_[1] = y;
  textInputRect_[2] = width;
  textInputRect_[3] = height;
}

// Minimised at once, and told as the desktop would tell it.
void NullWindow::Minimize() {
  // A second Minimize queues no further event.
  if (minimized_) return;
  minimized_ = true;
  Event event;
  event.kind = EventKind::Minimized;
  events_.push_back(event);
}

void NullWindow::Push(const Event& event) { events_.push_back(event); }

void NullWindow::SetDisplay(std::vector<DisplayMode> modes, int desktopWidth, int desktopHeight, int refreshRate) {
  modes_ = std::move(modes);
  desktopWidth_ = desktopWidth;
  desktopHeight_ = desktopHeight;
  refreshRate_ = refreshRate;
}

bool NullWindow::DesktopSize(int& width, int& height) {
  width = desktopWidth_;
  height = desktopHeight_;
  return desktopWidth_ > 0 && desktopHeight_ > 0;
}

bool NullWindow::EnterFullScreen() {
  if (failing_) return false;
  fullScreen_ = true;
  return true;
}

bool NullWindow::EnterWindow(int width, int height) {
  if (failing_) return false;
  fullScreen_ = false;
  SetClientSize(width, height);
  return true;
}

bool NullWindow::SetPictureSize(int width, int height) {
  // Rejected sizes leave the old picture untouched.
  if (failing_ || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
  // An unchanged size keeps the pixels; a new size refills every pixel with opaque black and marks
  // all rows changed.
  if (width != pictureWidth_ || height != pictureHeight_) {
    pictureWidth_ = width;
    pictureHeight_ = height;
    picture_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    MarkChanged(0, height);
  }
  return true;
}

void NullWindow::UploadRows(const uint32_t* rows, int stride, int top, int bottom) {
  // Rows are clipped to the picture while source row y - top is read: with top -2, picture row 0
  // comes from source row 2.
  const int from = std::max(top, 0), to = std::min(bottom, pictureHeight_);
  // Without a sink or kept pictures the copy is skipped, yet uploadedRows_ still counts each row.
  const bool keep = keepsPictures_ || sink_;
  for (int y = from; y < to; ++y) {
    if (keep)
      std::memcpy(&picture_[static_cast<size_t>(y) * pictureWidth_], rows + static_cast<ptrdiff_t>(y - top) * stride,
                static_cast<size_t>(pictureWidth_) * 4);
    ++uploadedRows_;
  }
  MarkChanged(from, to);
}

void NullWindow::MarkChanged(int top, int bottom) {
  if (top >= bottom) return;
  // An empty range (top >= bottom) means nothing is pending, so the new range replaces it rather
  // than merging with row 0.
  if (changedTop_ >= changedBottom_) {
    changedTop_ = top;
    changedBottom_ = bottom;
    return;
  }
  changedTop_ = std::min(changedTop_, top);
  changedBottom_ = std::max(changedBottom_, bottom);
}

bool NullWindow::ShowPicture() {
  if (failing_ || picture_.empty()) return false;
  // Nothing reads frame_, so no copy is made, only the range reset.
  if (!keepsPictures_ && !sink_) {
    changedTop_ = changedBottom_ = 0;
  } else if (frame_.size() != picture_.size() || frameWidth_ != pictureWidth_) {
    frame_ = picture_;
  } else if (changedTop_ < changedBottom_) {
    const size_t first = static_cast<size_t>(changedTop_) * pictureWidth_;
    const size_t last = static_cast<size_t>(changedBottom_) * pictureWidth_;
    std::copy(picture_.begin() + static_cast<ptrdiff_t>(first), picture_.begin() + static_cast<ptrdiff_t>(last),
              frame_.begin() + static_cast<ptrdiff_t>(first));
  }
  changedTop_ = changedBottom_ = 0;
  frameWidth_ = pictureWidth_;
  frameHeight_ = pictureHeight_;
  ++presents_;
  if (sink_) sink_(frame_.data(), frameWidth_, frameHeight_);
  return true;
}

void NullWindow::LosePicture() {
  // Content turns black and every row dirty, so the next ShowPicture presents the loss.
  std::fill(picture_.begin(), picture_.end(), 0xFF000000u);
  MarkChanged(0, pictureHeight_);
  pictureLost_ = true;
}

// Returns the flag and clears it, so each loss is reported once.
bool NullWindow::TakePictureLost() { return std::exchange(pictureLost_, false); }

Placement NullWindow::GetPlacement() {
  // Full screen places the picture in the desktop size, windowed mode in the client size.
  const int w = fullScreen_ ? desktopWidth_ : width_, h = fullScreen_ ? desktopHeight_ : height_;
  return PlacePicture(pictureWidth_, pictureHeight_, w, h, w, h);
}

}  // namespace kel::platform
