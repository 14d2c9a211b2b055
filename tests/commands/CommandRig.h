#pragma once
// A fixture for the command sets of the script objects: a running script context with
// every set installed and objects declared by type keyword, command lines run with one
// object in scope, and tables of lines checked against the results and the first error
// text they leave. Display objects get a recording animation and see the rig's files.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/engine/ScriptHarness.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
class TImageLib;
class TKelGraphic;
class TSound;
}

namespace kel::test {

class CommandRig {
 public:
  // Each object is (type keyword, variable name), declared with "\gvar" before the run.
  // `files` are added to the data files first (name, bytes). Without a sound system the
  // script runs on the harness's null sound; without a graphic maker, on the null graphic.
  using GraphicMaker = std::function<std::unique_ptr<TKelGraphic>(TSound* sound)>;
  explicit CommandRig(std::vector<std::pair<std::string, std::string>> objects,
                      std::vector<std::pair<std::string, std::string>> files = {}, TSound* sound = nullptr,
                      GraphicMaker makeGraphic = nullptr);
  virtual ~CommandRig();
  CommandRig(const CommandRig&) = delete;
  CommandRig& operator=(const CommandRig&) = delete;

  // Runs "\cmd,..\cmd,.." with the variable's object in scope.
  void Exec(std::string_view variable, std::string_view lines);
  // The object a variable names, nullptr when none.
  TKelObjectDataCustom* Object(std::string_view variable);
  // The display object of a variable's object and its recording animation.
  TImageLib* Display(std::string_view variable);
  FakeAnimation* Animation(std::string_view variable);
  TKelScript& Script() { return h.Script(); }

  ScriptHarness h;
  // Where "show" and "flash" movies are found by name; Theora movies come from the data files.
  std::filesystem::path movieFolder;

 private:
  class Parts;
  std::unique_ptr<Parts> parts_;
};

struct CommandRow {
  const char* lines;              // run with the object in scope; the last is usually a query
  std::vector<int32_t> ints;      // ResultInt[0..]
  std::vector<std::string> strs;  // ResultStr[0..]
  const char* error = "";         // the start of the first logged error; "" for none
};

// Runs each row on a fresh rig from `make` with `variable` in scope and checks it.
void CheckRows(const std::function<std::unique_ptr<CommandRig>()>& make, std::string_view variable,
               std::span<const CommandRow> rows);

}  // namespace kel::test
