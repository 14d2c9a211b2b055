#pragma once
// PNG files of every colour type and bit depth through libpng, with no gamma correction:
// 16-bit samples keep their high byte, and only an alpha channel gives alpha (a
// transparency chunk never does).

#include <memory>
#include <string>
#include <string_view>

#include "graphics/ALSGBitmap.h"

namespace kel {

// The picture, edges replicated and has-alpha computed; nullptr with the reason in error.
// Every chunk's CRC is checked and the file must reach its end chunk.
std::unique_ptr<TALSGBitmap> DecodePng(std::string_view bytes, std::string& error,
                                       int32_t maxSide = kMaxBitmapSide);

}  // namespace kel
