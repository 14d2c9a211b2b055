// Runs arbitrary bytes as "StartUp.s" for a few frames, with every object command set: whatever
// a script says, the interpreter answers with error-log lines, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/ObjectCommandSets.h"
#include "engine/interpreter/KelScript.h"
#include "fuzz/ScriptFuzzServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  ScriptFuzzServices rig("kel_script_fuzz_", "@@top\r\n" + std::string(reinterpret_cast<const char*>(data), size),
                         {"startup.s", "other.s"});
  TKelScript context("GameThread");
  InstallObjectCommands(context.ObjectCommands());
  if (context.Setup(rig.Services(), nullptr)) {
    context.StartAt("StartUp.s", "@@top");
    context.State().SetLinesPerFrame(500);
    ScriptFuzzServices::RunWithinBudget([&] {
      for (int frame = 0; frame < 4 && !ErrorFlag(); ++frame) {
        context.RunFrame(16, true, true);
        context.Click(0, 0, frame & 1, false);
      }
    });
  }
  return 0;
}
