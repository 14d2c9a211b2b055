// The BMP reader on any bytes; pictures are kept small so each input runs quickly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto bitmap = kel::DecodeBmp(std::string_view(reinterpret_cast<const char*>(data), size), error, 2048);
  if (bitmap != nullptr) (void)kel::EncodeBmp32(*bitmap);
  return 0;
}
