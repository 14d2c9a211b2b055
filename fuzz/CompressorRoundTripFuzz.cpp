// The compressor on arbitrary bytes: whatever it packs unpacks to the input, in the stream
// form (strict and legacy reading) and in the bare block form of both length widths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string packed = CompressBytes(input);
  std::string out;
  if (!DecompressBytes(packed, true, out) || out != input) __builtin_trap();
  out.clear();
  if (!DecompressBytes(packed, false, out) || out != input) __builtin_trap();
  for (bool u16Lengths : {false, true}) {
    std::string blocks;
    EncodePairBlocks(input, u16Lengths, blocks);
    out.clear();
    if (!DecodePairBlocks(blocks, u16Lengths, input.size(), out) || out != input) __builtin_trap();
  }
  return 0;
}
