#pragma once
// Decodes one JPEG held in a stream and hands the picture to its owner line by line, top
// first: first the header call-back with the size and format (3 greyscale, 6 colour), then
// one call per line with its index. Colour lines are B, G, R bytes per pixel; grey lines one
// byte per pixel.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// A JPEG the library cannot decode (or one whose sides exceed the picture bound).
class JpegLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TJpegLoader {
 public:
  using LineCallback = std::function<void(const uint8_t* line, int32_t index)>;
  using HeaderCallback = std::function<void(int32_t width, int32_t height, int32_t format)>;

  static constexpr int32_t kFormatGrey = 3;
  static constexpr int32_t kFormatColour = 6;

  void SetColourLineCallback(LineCallback callback) { colourLine_ = std::move(callback); }
  void SetGreyLineCallback(LineCallback callback) { greyLine_ = std::move(callback); }
  void SetHeaderCallback(HeaderCallback callback) { header_ = std::move(callback); }

  // False for a missing or empty stream, without calling anything. Decodes from the
  // stream's position; a decoding error throws JpegLoadError (call-backs made so far stay
  // made). An exception of a call-back passes through.
  bool LoadFromStream(Stream* stream);

  int32_t Format() const { return format_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Greyscale() const { return greyscale_; }

 private:
  int32_t format_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool greyscale_ = false;
  LineCallback colourLine_;
  LineCallback greyLine_;
  HeaderCallback header_;
  std::vector<uint8_t> line_;
};

}  // namespace kel
