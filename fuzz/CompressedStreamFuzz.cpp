// The compressed-stream decoder on arbitrary bytes: the first byte picks strict or legacy
// reading and the bare block form; nothing may crash or read outside the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string out;
  switch (data[0] % 4) {
    case 0: kel::DecompressBytes(input, true, out); break;
    case 1: kel::DecompressBytes(input, false, out); break;
    // Bare blocks as the identifier archive stores them, with a declared size from the input.
    case 2: kel::DecodePairBlocks(input, false, static_cast<size_t>(data[0]) << 8, out); break;
    default: kel::DecodePairBlocks(input, true, input.size() * 3, out); break;
  }
  return 0;
}
