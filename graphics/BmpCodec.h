#pragma once
// Windows BMP files: every depth the format knows (1, 4, 8 with a palette, RLE4, RLE8, 16,
// 24, 32, bit fields, top-down rows), read by hand; written as 32-bit bottom-up files, or
// 15-bit ones for save thumbnails.

#include <memory>
#include <string>
#include <string_view>

#include "graphics/ALSGBitmap.h"

namespace kel {

// The picture of a BMP file, edges replicated and has-alpha computed; nullptr with the
// reason in error. Pictures below 32 bits are opaque; a 32-bit picture keeps the alpha its
// file stores (its fourth byte, or the alpha bit field when one is given).
std::unique_ptr<TALSGBitmap> DecodeBmp(std::string_view bytes, std::string& error,
                                       int32_t maxSide = kMaxBitmapSide);

// The picture as a 32-bit BMP file (BI_RGB, bottom-up, B, G, R, A per pixel).
std::string EncodeBmp32(const TALSGBitmap& bitmap);
// The picture as a 16-bit BMP file at 15-bit colour (BI_RGB, 5-5-5, bottom-up, rows padded
// to 4 bytes), alpha dropped: the form of save thumbnails.
std::string EncodeBmp15(const TALSGBitmap& bitmap);

}  // namespace kel
