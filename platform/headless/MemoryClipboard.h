#pragma once
#include <mutex>
#include <vector>

#include "platform/Clipboard.h"

namespace kel::platform {

// A clipboard in memory, for headless runs and tests: it holds a text and a picture, as
// the desktop's can, and may be used from any thread.
class MemoryClipboard : public Clipboard {
 public:
  bool HasText() override;
  std::string Text() override;
  void SetText(std::string_view cp932) override;
  bool HasPicture() override;
  bool SetPicture(const uint32_t* pixels, int width, int height) override;
  bool ReplacePicture(std::string_view cp932) override;

  // The picture's size; 0 x 0 when none.
  void PictureSize(int& width, int& height);

 private:
  std::mutex mutex_;
  bool hasText_ = false;
  std::string text_;
  std::vector<uint32_t> picture_;
  int width_ = 0, height_ = 0;
};

}  // namespace kel::platform
