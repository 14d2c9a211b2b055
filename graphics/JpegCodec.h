#pragma once
// JPEG pictures through libjpeg: colour decoding with the accurate integer transform and
// smooth upsampling, the greyscale mask decoding of the ".argb" container, and encoding.

#include <memory>
#include <string>
#include <string_view>

#include "graphics/ALSGBitmap.h"

namespace kel {

struct JpegDecodeOptions {
  // Interblock smoothing of the early stages of a progressive picture (libjpeg's default).
  bool blockSmoothing = true;
  // The alpha byte of every pixel: 255, or 0 for a picture that gets its alpha from a mask.
  uint8_t alpha = 255;
};

// The picture in colour (a greyscale JPEG gives grey colours), edges replicated and
// has-alpha computed; nullptr with the library's reason in error.
std::unique_ptr<TALSGBitmap> DecodeJpeg(std::string_view bytes, std::string& error,
                                        const JpegDecodeOptions& options = {},
                                        int32_t maxSide = kMaxBitmapSide);

// The picture as greyscale reduced by libjpeg's one-pass quantiser to 236 evenly spread
// grey levels with its default dithering; each pixel gets its level in blue, green and red
// and alpha 0.
std::unique_ptr<TALSGBitmap> DecodeJpegGreyMask(std::string_view bytes, std::string& error,
                                                int32_t maxSide = kMaxBitmapSide);

// The picture as a baseline JPEG of the given quality (alpha dropped); false with the
// reason in error for a picture without pixels.
bool EncodeJpeg(const TALSGBitmap& bitmap, int quality, std::string& out, std::string& error);

}  // namespace kel
