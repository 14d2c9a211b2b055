// The back-log ring's stream loader on arbitrary bytes: a load either fails and leaves the
// ring empty, or succeeds and saves back to bytes that load to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/KelLogData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  TKelLogData log;
  log.Add("kept", "a", "v", 1, 2, 3, 4);
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!log.LoadFromStream(in)) {
    if (log.Count() != 0 || log.WriteIndex() != 0) __builtin_trap();
    return 0;
  }
  MemoryStream once;
  log.SaveToStream(once);
  TKelLogData copy;
  MemoryStream again(once.Bytes());
  MemoryStream twice;
  if (!copy.LoadFromStream(again) || !copy.SaveToStream(twice) || twice.Bytes() != once.Bytes()) __builtin_trap();
  return 0;
}
