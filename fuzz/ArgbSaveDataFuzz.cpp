// The ".argb" container reader on any bytes, and the image object's loaders behind it.
// Pictures are kept small so each input runs quickly.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Stream.h"
#include "graphics/ArgbSaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::MemoryStream stream{std::string(reinterpret_cast<const char*>(data), size)};
  kel::ArgbSaveData result = kel::ReadARGBSaveData(&stream, 2048);
  if (result.bitmap != nullptr && (result.bitmap->Width < 1 || result.bitmap->Height < 1)) __builtin_trap();
  return 0;
}
