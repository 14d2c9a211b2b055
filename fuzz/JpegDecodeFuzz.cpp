// The JPEG readers on any bytes: colour decoding, the dithered grey mask, and the line
// loader with its call-backs. Pictures are kept small so each input runs quickly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"
#include "graphics/JpegCodec.h"
#include "graphics/JpegDecompressor.h"
#include "graphics/JpegLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  (void)kel::DecodeJpeg(bytes, error, {}, 2048);
  (void)kel::DecodeJpegGreyMask(bytes, error, 2048);

  // The line loader takes any size up to the picture bound; keep to small pictures here.
  kel::JpegDecompressor header;
  if (!header.ReadHeader(data, size) || header.Info().image_width > 2048 || header.Info().image_height > 2048) return 0;
  kel::TJpegLoader loader;
  size_t lines = 0;
  loader.SetColourLineCallback([&](const uint8_t* line, int32_t) { lines += line[0] & 1; });
  loader.SetGreyLineCallback([&](const uint8_t* line, int32_t) { lines += line[0] & 1; });
  kel::MemoryStream stream{std::string(bytes)};
  try {
    loader.LoadFromStream(&stream);
  } catch (const kel::JpegLoadError&) {
  }
  return 0;
}
