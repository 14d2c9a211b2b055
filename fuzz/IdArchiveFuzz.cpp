// The identifier-archive reader: looked up by a fixed ID and by the first entry's own ID.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/IdArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string ids[2] = {"a", ""};
  if (size >= 256 + 268) {
    std::string_view first(bytes.data() + 256 + 12, 256);
    ids[1] = std::string(first.substr(0, first.find('\0')));
  }
  for (const std::string& id : ids) {
    kel::MemoryStream in(bytes);
    try {
      kel::ReadIdArchiveEntry(in, id);
    } catch (const kel::EQDAError&) {
    }
  }
  return 0;
}
