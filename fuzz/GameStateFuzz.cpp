// The game-state payload of a save on arbitrary bytes: a load either fails (and the game
// is reset) or succeeds and saves back to a payload that loads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interpreter/KelScript.h"
#include "fuzz/ScriptFuzzServices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  ScriptFuzzServices rig("kel_state_fuzz_", "@@top\r\n\\wait,1000\r\n@@next\r\n", {"startup.s"});
  TKelScript context("GameThread");
  if (!context.Setup(rig.Services(), nullptr)) return 0;
  MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  context.ResetAll();
  if (context.ReadGameState(in)) {
    MemoryStream saved;
    if (context.WriteGameState(saved)) {
      saved.Seek(0, SeekOrigin::Begin);
      context.ResetAll();
      if (!context.ReadGameState(saved)) __builtin_trap();
    }
    // Whatever was loaded must run.
    ScriptFuzzServices::RunWithinBudget([&] {
      for (int frame = 0; frame < 2 && !ErrorFlag(); ++frame) context.RunFrame(16, true, true);
    });
  }
  return 0;
}
