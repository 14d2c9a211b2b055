// The machine-fact readers and the query keys on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/bindings/DllSystemInfo.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/posix/PosixSystemInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every parser gets the same text and its result is dropped; only a fault counts.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kel::platform::ParseCpuInfo(text);
  kel::platform::ParseMemInfo(text);
  for (const auto& mount : kel::platform::ParseMounts(text)) kel::platform::IsDriveMount(mount);
  kel::platform::ParseOsRelease(text);
  kel::platform::ParseCacheSize(text);

  kel::platform::FixedSystemInfo machine;
  kel::SystemInfoLibrary library(machine);
  std::string key(text);
  char buffer[kel::TDllSystemInfo::kBufferSize];
  // A nonzero result must leave a NUL-terminated string in buffer that is shorter than
  // kBufferSize; otherwise the run traps.
  if (library.Get(key.c_str(), buffer) != 0 && std::strlen(buffer) >= sizeof buffer) __builtin_trap();
  return 0;
}
