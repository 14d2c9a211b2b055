#pragma once
// A script context over in-memory scripts and the null services, for running small
// scripts in-process and looking at their variables and the error log afterwards.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptThread.h"
#include "platform/GameFileSystem.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/TempDir.h"

namespace kel::test {

class ScriptHarness {
 public:
  ScriptHarness();
  ~ScriptHarness();

  // Adds a script file; "\n" line breaks are fine.
  void AddScript(std::string_view name, std::string_view text);
  // Sets the context up and jumps to the label of the file; false when either fails.
  bool Start(std::string_view file = "StartUp.s", std::string_view label = "@@top");
  // Ends the context (which writes the system-data file) and makes a new one over the
  // same folder with empty label logs, as the next run of the program would.
  bool Restart(std::string_view file = "StartUp.s", std::string_view label = "@@top");
  // The two halves of Restart.
  void Stop();
  bool StartAgain(std::string_view file = "StartUp.s", std::string_view label = "@@top");
  // Runs frames of `elapsed` ms each until the script ends, an error halts it or the
  // count is spent.
  void Run(int frames = 1, int elapsed = 16);
  // A key or mouse button going down or up, as the window would report it.
  void Key(uint16_t key, bool down);
  // Runs a script text as "StartUp.s" from "@@top" for up to `frames` frames.
  bool RunScript(std::string_view text, int frames = 1);

  // A variable's element read through the evaluator; empty / 0 when undefined.
  int32_t Int(std::string_view reference);
  std::string Str(std::string_view reference);
  // The error-log lines of this run.
  std::vector<std::string> Errors() const;
  // The first error line without its "[ERROR]:" prefix; empty when none.
  std::string FirstError() const;
  bool Ended();

  TKelScript& Script() { return *script_; }
  TempDir dir;
  platform::GameFileSystem files;
  HeadlessServices headless{files};
  platform::VirtualClock& clock = headless.clock;
  NullSound& sound = headless.sound;
  TInput& input = headless.input;
  platform::EventInputDevice& inputDevice = headless.inputDevice;
  TLabelLog& fileUseLog = headless.fileUseLog;
  TLabelLog& readTextLog = headless.readTextLog;
  ScriptServices& services = headless.services;

 private:
  std::map<std::string, std::string> scripts_;  // folded name -> bytes
  std::unique_ptr<TKelScript> script_;
};

}  // namespace kel::test
