// The registry file's reader on any bytes: it never fails hard, and what it writes out (the
// lines it could not take among it, as they were) reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/FileRegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kel::platform::FileRegistryStore;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t skipped = 0;
  const FileRegistryStore::Tree tree = FileRegistryStore::Parse(text, skipped);
  const std::string written = FileRegistryStore::Format(tree);
  size_t again = 0;
  if (FileRegistryStore::Format(FileRegistryStore::Parse(written, again)) != written || again != skipped) std::abort();
  return 0;
}
