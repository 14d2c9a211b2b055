#pragma once
#include "platform/Clipboard.h"

namespace kel::platform {

// The desktop's clipboard through SDL: text only (UTF-8 there). SDL cannot see pictures on
// the clipboard: it never holds one here, and none can be put on it. Text is used from
// the main thread; the picture questions touch nothing and may come from any thread.
class SdlClipboard : public Clipboard {
 public:
  bool HasText() override;
  std::string Text() override;
  void SetText(std::string_view cp932) override;
  bool HasPicture() override { return false; }
  bool SetPicture(const uint32_t*, int, int) override { return false; }
  bool ReplacePicture(std::string_view) override { return false; }
};

}  // namespace kel::platform
