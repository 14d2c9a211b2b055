#pragma once
// What the script-running fuzz targets share: a temporary folder of their own for the error
// log, a clean log and error flag for each input, and headless services whose data files are
// one script text under the names given. Declare it before the script context, so that the
// context goes first.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/HeadlessServices.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/ScriptMemory.h"
#include "platform/GameFileSystem.h"

namespace kel {

class ScriptFuzzServices {
 public:
  // folderPrefix names the temporary folder; names are the folded data names that resolve.
  ScriptFuzzServices(const char* folderPrefix, std::string script, std::vector<std::string> names)
      : files_(Folder(folderPrefix)), headless_(files_, 4, 4), script_(std::move(script)), names_(std::move(names)) {
    SetErrorLogFolder(Folder(folderPrefix));
    ClearErrorLog();
    SetErrorFlag(false);
    ScriptServices& services = headless_.services;
    services.randomSeed = 1;
    services.resolveDataName = [this](std::string_view name) {
      std::string folded = CaseFold(name);
      return std::find(names_.begin(), names_.end(), folded) != names_.end() ? folded : std::string();
    };
    services.openDataFile = [this](std::string_view, std::string& bytes) {
      bytes = script_;
      return true;
    };
  }
  ~ScriptFuzzServices() { SetErrorFlag(false); }
  ScriptFuzzServices(const ScriptFuzzServices&) = delete;
  ScriptFuzzServices& operator=(const ScriptFuzzServices&) = delete;

  ScriptServices& Services() { return headless_.services; }

  // Runs the frames under a script-data budget; going past it is the script's error, as the
  // engine's frame treats it.
  template <class Frames>
  static void RunWithinBudget(Frames&& frames) {
    ScriptMemory::SetLimit(uint64_t{256} << 20);
    try {
      frames();
    } catch (const ScriptMemoryError&) {
    }
  }

 private:
  // One folder per target (each target is a program of its own).
  static const std::filesystem::path& Folder(const char* prefix) {
    static const std::filesystem::path folder = [prefix] {
      auto p = std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device()()));
      std::filesystem::create_directories(p);
      return p;
    }();
    return folder;
  }

  platform::GameFileSystem files_;
  HeadlessServices headless_;
  std::string script_;
  std::vector<std::string> names_;
};

}  // namespace kel
