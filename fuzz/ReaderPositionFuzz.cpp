// The reader's share of a saved game on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/bindings/BRegExp.h"
#include "engine/interpreter/KelReader.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  LoadBregExpDLL("DLL\\BREGEXP.dll");
  // Errors are expected here: keep them off the disk and out of memory.
  SetErrorLogFolder("/dev/null/none");
  ClearErrorLog();
  const std::string script = "@@top\n\\a\\b\ntext\n@@!ev\n\\c\n";
  ScriptSource source{[](std::string_view name) { return std::string(name); },
                      [&](std::string_view name, std::string& bytes) {
                        if (CaseFold(name) != "main.s") return false;
                        bytes = script;
                        return true;
                      }};
  TKelReader reader(source);
  MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  if (reader.LoadFromStream(&stream)) {
    for (int i = 0; i < 16 && !reader.IsAtEnd(); ++i) reader.ReadCommand();
    MemoryStream again;
    reader.SaveToStream(&again);
  }
  return 0;
}
