// The script-state stream loader on arbitrary bytes: a load either fails and leaves the
// stack as it was, or succeeds and saves back to bytes that load to the same stack.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"

namespace {

std::string Save(kel::TScriptThread& thread) {
  kel::MemoryStream s;
  if (!thread.SaveToStream(s)) __builtin_trap();  // loaded texts always fit again
  return s.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::SetErrorLogFolder("/nonexistent/kel-fuzz");
  kel::ClearErrorLog();
  kel::TScriptThread thread;
  thread.Push().Push().LabelName = "@@top";
  const std::string original = Save(thread);

  kel::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!thread.LoadFromStream(in)) {
    if (in.Position() != 0 || Save(thread) != original) __builtin_trap();
    return 0;
  }
  const std::string saved = Save(thread);
  kel::TScriptThread copy;
  kel::MemoryStream again(saved);
  if (!copy.LoadFromStream(again) || again.Position() != again.Size() || Save(copy) != saved) __builtin_trap();
  kel::ClearErrorLog();
  return 0;
}
