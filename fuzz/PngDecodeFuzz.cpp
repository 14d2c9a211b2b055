// The PNG reader on any bytes; pictures are kept small so each input runs quickly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  (void)kel::DecodePng(std::string_view(reinterpret_cast<const char*>(data), size), error, 2048);
  return 0;
}
