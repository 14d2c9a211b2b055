// The game-state payload of a save on arbitrary bytes: a load either fails (and the game
// is reset) or succeeds and saves back to a payload that loads again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMemory.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("kel_state_fuzz_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  SetErrorLogFolder(Folder());
  ClearErrorLog();
  SetErrorFlag(false);
  const std::string script = "@@top\r\n\\wait,1000\r\n@@next\r\n";
  platform::GameFileSystem files(Folder());
  HeadlessServices headless(files, 4, 4);
  ScriptServices& services = headless.services;
  services.randomSeed = 1;
  services.resolveDataName = [](std::string_view name) {
    const std::string folded = CaseFold(name);
    return folded == "startup.s" ? folded : std::string();
  };
  services.openDataFile = [&](std::string_view, std::string& bytes) {
    bytes = script;
    return true;
  };
  TKelScript context("GameThread");
  if (!context.Setup(services, nullptr)) return 0;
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
    // Script data past its budget is the script's error, as the engine's frame treats it.
    ScriptMemory::SetLimit(uint64_t{256} << 20);
    try {
      for (int frame = 0; frame < 2 && !ErrorFlag(); ++frame) context.RunFrame(16, true, true);
    } catch (const ScriptMemoryError&) {
    }
  }
  SetErrorFlag(false);
  return 0;
}
