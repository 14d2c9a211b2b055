#pragma once
// The desktop's clipboard as the engine uses it: text (CP932 here, converted at this edge)
// and pictures. A platform that cannot see pictures on the clipboard answers that it holds
// none and refuses to put one there.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual bool HasText() = 0;
  // The clipboard's text; empty when it holds none.
  virtual std::string Text() = 0;
  virtual void SetText(std::string_view cp932) = 0;
  // A picture is on the clipboard. May be asked from another thread (the screenshot lock).
  virtual bool HasPicture() = 0;
  // Puts a picture (0xAARRGGBB rows, top-down) on the clipboard; false when it cannot.
  virtual bool SetPicture(const uint32_t* pixels, int width, int height) = 0;
  // Replaces whatever the clipboard holds by the text, when it holds a picture; false when
  // it held none. May be asked from another thread (the screenshot lock).
  virtual bool ReplacePicture(std::string_view cp932) = 0;
};

}  // namespace kel::platform
