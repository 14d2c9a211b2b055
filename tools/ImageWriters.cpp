/*
 * Encodes test pictures. EncodePng unpacks the bitmap's 0xAARRGGBB words into the byte layout of
 * the chosen PNG kind and lets libpng's simplified API compress them. EncodeArgbSaveData puts a
 * fixed 25-byte header before the colour and mask bytes.
 */
#include "tools/ImageWriters.h"

#include <png.h>

#include <vector>

#include "foundation/LittleEndian.h"

namespace kel::tools {

std::string EncodePng(const TALSGBitmap& bitmap, PngKind kind) {
  if (bitmap.Width < 1 || bitmap.Height < 1) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width);
  image.height = static_cast<png_uint_32>(bitmap.Height);
  int channels = 0;
  switch (kind) {
    case PngKind::Grey: image.format = PNG_FORMAT_GRAY, channels = 1; break;
    case PngKind::GreyAlpha: image.format = PNG_FORMAT_GA, channels = 2; break;
    case PngKind::Rgb: image.format = PNG_FORMAT_RGB, channels = 3; break;
    case PngKind::Rgba: image.format = PNG_FORMAT_RGBA, channels = 4; break;
  }
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(bitmap.Width) * bitmap.Height * channels);
  // Rows are packed with the kind's channels per pixel in its order; Grey keeps only green, so the
  // other colour channels are dropped.
  for (const uint32_t* row : bitmap.Rows) {
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      uint32_t p = row[x];
      uint8_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      switch (kind) {
        case PngKind::Grey: pixels.push_back(g); break;
        case PngKind::GreyAlpha: pixels.insert(pixels.end(), {g, a}); break;
        case PngKind::Rgb: pixels.insert(pixels.end(), {r, g, b}); break;
        case PngKind::Rgba: pixels.insert(pixels.end(), {r, g, b, a}); break;
      }
    }
  }
  // The first call, with a null buffer, only reports the size needed; the second writes into a
  // string of that size and leaves the bytes actually used in size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::string EncodeArgbSaveData(uint8_t kind, std::string_view colour, std::string_view mask, std::string_view tag) {
  return EncodeArgbSaveData(kind, colour, mask, static_cast<int32_t>(colour.size()), static_cast<int32_t>(mask.size()),
                            tag);
}

// The header holds the tag, cut to 16 bytes or zero-padded ("ARGBSaveData1" is 13, leaving 3
// zeros), the kind at 16, then colourSize and maskSize as u32 at 17 and 21; the declared sizes
// need not match the appended parts.
std::string EncodeArgbSaveData(uint8_t kind, std::string_view colour, std::string_view mask, int32_t colourSize,
                               int32_t maskSize, std::string_view tag) {
  std::string out(25, '\0');
  out.replace(0, std::min<size_t>(tag.size(), 16), tag.substr(0, 16));
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  p[16] = kind;
  PutU32(p + 17, static_cast<uint32_t>(colourSize));
  PutU32(p + 21, static_cast<uint32_t>(maskSize));
  out.append(colour);
  out.append(mask);
  return out;
}

}  // namespace kel::tools
