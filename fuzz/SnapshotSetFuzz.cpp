// The snapshot set's stream reader on arbitrary bytes: a read either fails and leaves the
// set as it was, or takes exactly the bytes that saving the set gives back; skipping reads
// as far and keeps the set.

#include <cstddef>
#include <cstdint>
#include <string>

#include "screens/KelStackSaveData.h"

namespace {

std::string Saved(kel::KelStackSaveData& set) {
  kel::MemoryStream out;
  set.SaveToStream(out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  KelStackSaveData set;
  set.Put("kept", "bytes");
  const std::string before = Saved(set);
  MemoryStream skip(bytes);
  const bool skipped = set.SkipStream(skip);
  if (Saved(set) != before) __builtin_trap();
  MemoryStream in(bytes);
  if (!set.LoadFromStream(in)) {
    if (skipped || Saved(set) != before) __builtin_trap();
    return 0;
  }
  if (!skipped || skip.Position() != in.Position()) __builtin_trap();
  if (Saved(set) != bytes.substr(0, static_cast<size_t>(in.Position()))) __builtin_trap();
  return 0;
}
