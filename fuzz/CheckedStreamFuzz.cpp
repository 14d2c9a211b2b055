// The checksummed envelope reader over a stream of envelopes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/CheckedStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  while (auto body = kel::ReadCheckedStream(in)) {
    if (body->Size() > static_cast<int64_t>(size)) __builtin_trap();
  }
  return 0;
}
