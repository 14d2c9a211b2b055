// Runs arbitrary bytes as "StartUp.s" for a few frames: whatever a script says, the
// interpreter answers with error-log lines, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMemory.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("kel_script_fuzz_" + std::to_string(std::random_device()()));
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
  const std::string script = "@@top\r\n" + std::string(reinterpret_cast<const char*>(data), size);
  platform::GameFileSystem files(Folder());
  HeadlessServices headless(files, 4, 4);
  ScriptServices& services = headless.services;
  services.randomSeed = 1;
  services.resolveDataName = [](std::string_view name) {
    const std::string folded = CaseFold(name);
    return folded == "startup.s" || folded == "other.s" ? folded : std::string();
  };
  services.openDataFile = [&](std::string_view, std::string& bytes) {
    bytes = script;
    return true;
  };
  {
    TKelScript context("GameThread");
    if (context.Setup(services, nullptr)) {
      context.StartAt("StartUp.s", "@@top");
      context.State().SetLinesPerFrame(500);
      // Script data past its budget is the script's error, as the engine's frame treats it.
      ScriptMemory::SetLimit(uint64_t{256} << 20);
      try {
        for (int frame = 0; frame < 4 && !ErrorFlag(); ++frame) {
          context.RunFrame(16, true, true);
          context.Click(0, 0, frame & 1, false);
        }
      } catch (const ScriptMemoryError&) {
      }
    }
  }
  SetErrorFlag(false);
  return 0;
}
