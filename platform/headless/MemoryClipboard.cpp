/*
 * Holds either a text or a picture under one mutex. Setting one clears the other, and width_ > 0
 * alone marks a picture as present.
 */
#include "platform/headless/MemoryClipboard.h"

namespace kel::platform {

bool MemoryClipboard::HasText() {
  std::lock_guard lock(mutex_);
  return hasText_;
}

std::string MemoryClipboard::Text() {
  std::lock_guard lock(mutex_);
  return text_;
}

void MemoryClipboard::SetText(std::string_view cp932) {
  std::lock_guard lock(mutex_);
  // Putting something on the clipboard replaces all it held.
  text_ = cp932;
  hasText_ = true;
  picture_.clear();
  width_ = height_ = 0;
}

bool MemoryClipboard::HasPicture() {
  std::lock_guard lock(mutex_);
  return width_ > 0;
}

bool MemoryClipboard::SetPicture(const uint32_t* pixels, int width, int height) {
  // Checked before locking; a rejected picture leaves the old contents in place.
  if (!pixels || width <= 0 || height <= 0) return false;
  std::lock_guard lock(mutex_);
  // Copies width times height pixels, so the caller's buffer must hold at least that many.
  picture_.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  width_ = width;
  height_ = height;
  text_.clear();
  hasText_ = false;
  return true;
}

bool MemoryClipboard::ReplacePicture(std::string_view cp932) {
  std::lock_guard lock(mutex_);
  // Only an existing picture can be replaced; without one, nothing changes and false is returned.
  if (width_ <= 0) return false;
  picture_.clear();
  width_ = height_ = 0;
  text_ = cp932;
  hasText_ = true;
  return true;
}

void MemoryClipboard::PictureSize(int& width, int& height) {
  std::lock_guard lock(mutex_);
  width = width_;
  height = height_;
}

}  // namespace kel::platform
