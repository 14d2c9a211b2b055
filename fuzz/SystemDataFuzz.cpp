// Arbitrary bytes as "SaveData\SystemData.dat": the set-up reads what it can trust and
// starts empty otherwise.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "engine/KelScript.h"
#include "engine/LabelLog.h"
#include "engine/ScriptServices.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"
#include "scene/NullScene.h"
#include "screens/NullScreenData.h"
#include "sound/NullSound.h"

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
  NullSound sound(2, 2);
  NullInput input;
  NullLogData logData;
  NullStackSaveData stackSave;
  TLabelLog fileUse, readText;
  NullPartsFactory parts;
  ScriptServices services;
  services.files = &files;
  services.randomSeed = 1;
  services.sound = &sound;
  services.input = &input;
  services.logData = &logData;
  services.stackSave = &stackSave;
  services.fileUseLog = &fileUse;
  services.readTextLog = &readText;
  services.parts = &parts;
  {
    TKelScript context("GameThread");
    context.Setup(services, nullptr);
    readText.GetValue("startup.s@@top");
  }
  SetErrorFlag(false);
  return 0;
}
