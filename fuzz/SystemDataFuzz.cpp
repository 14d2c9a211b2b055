// Arbitrary bytes as "SaveData\SystemData.dat": the set-up reads what it can trust and
// starts empty otherwise.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("kel_sysdata_fuzz_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(p / "SaveData");
    return p;
  }();
  SetErrorLogFolder(folder);
  ClearErrorLog();
  platform::GameFileSystem files(folder);
  files.WriteFile("SaveData\\SystemData.dat", std::string(reinterpret_cast<const char*>(data), size));
  HeadlessServices headless(files, 2, 2);
  ScriptServices& services = headless.services;
  services.randomSeed = 1;
  TLabelLog& readText = headless.readTextLog;
  {
    TKelScript context("GameThread");
    context.Setup(services, nullptr);
    readText.GetValue("startup.s@@top");
  }
  SetErrorFlag(false);
  return 0;
}
