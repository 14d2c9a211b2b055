/*
 * Runs a script interpreter over scripts held in memory, a virtual clock and a temporary folder
 * that takes the error log, so tests can add scripts, start at a file and label, run frames and
 * read variables and error lines. The constructor and StartAgain clear the error log and flag, so
 * each run reports only its own errors. The destructor resets the system settings after dropping
 * the script.
 */
#include "tests/engine/ScriptHarness.h"

#include "engine/interpreter/KelReader.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/Window.h"

namespace kel::test {

ScriptHarness::ScriptHarness() : files(dir.path()) {
  ClearErrorLog();
  SetErrorFlag(false);
  SetErrorLogFolder(dir.path());
  AutoPlayCountdown() = 0;
  services.clock = &clock;
  services.randomSeed = 1;
  // Folds the name and turns '/' into '\' before the lookup, so "Sub/Lib.s" finds a script added
  // as "sub\Lib.s"; an unknown name gives an empty string.
  services.resolveDataName = [this](std::string_view name) {
    std::string folded = CaseFold(name);
    for (char& c : folded)
      if (c == '/') c = '\\';
    return scripts_.count(folded) ? folded : std::string();
  };
  services.openDataFile = [this](std::string_view name, std::string& bytes) {
    auto it = scripts_.find(CaseFold(name));
    if (it == scripts_.end()) return false;
    bytes = it->second;
    return true;
  };
  script_ = std::make_unique<TKelScript>("GameThread");
}

ScriptHarness::~ScriptHarness() {
  script_.reset();
  SetErrorFlag(false);
  // What the script set (settings, through "cfg" and the like) is gone with it.
  InitSystemConfig();
}

void ScriptHarness::AddScript(std::string_view name, std::string_view text) { scripts_[CaseFold(name)] = text; }

bool ScriptHarness::Start(std::string_view file, std::string_view label) {
  if (!script_->Setup(services, nullptr)) return false;
  return script_->StartAt(file, label);
}

bool ScriptHarness::Restart(std::string_view file, std::string_view label) {
  Stop();
  return StartAgain(file, label);
}

void ScriptHarness::Stop() { script_.reset(); }

// Logs and the error flag are cleared before the new script is built, so errors left from the
// stopped run do not show.
bool ScriptHarness::StartAgain(std::string_view file, std::string_view label) {
  fileUseLog.Clear();
  readTextLog.Clear();
  ClearErrorLog();
  SetErrorFlag(false);
  script_ = std::make_unique<TKelScript>("GameThread");
  return Start(file, label);
}

// Stops early once an error is flagged or the script has ended; each frame moves the clock by
// `elapsed` before input is polled and the frame runs.
void ScriptHarness::Run(int frames, int elapsed) {
  for (int i = 0; i < frames && !ErrorFlag() && !Ended(); ++i) {
    clock.Advance(static_cast<uint32_t>(elapsed));
    input.Poll();
    script_->RunFrame(elapsed, true, true);
  }
}

void ScriptHarness::Key(uint16_t key, bool down) {
  platform::Event e;
  // Codes 0 to 4 are sent as mouse buttons, every other code as a keyboard key.
  e.kind = key <= 4 ? (down ? platform::EventKind::MouseDown : platform::EventKind::MouseUp)
                    : (down ? platform::EventKind::KeyDown : platform::EventKind::KeyUp);
  e.key = key;
  input.HandleEvent(e);
}

bool ScriptHarness::RunScript(std::string_view text, int frames) {
  AddScript("StartUp.s", text);
  if (!Start()) return false;
  Run(frames);
  return true;
}

// Error reporting is off and the flag is restored, so reading an undeclared name neither logs nor
// stops Run.
int32_t ScriptHarness::Int(std::string_view reference) {
  const bool wasSet = ErrorFlag();
  script_->Calculation().SetErrorReport(false);
  const TReturnValue v = script_->EvalParam(reference);
  script_->Calculation().SetErrorReport(true);
  SetErrorFlag(wasSet);
  return v.Int;
}

std::string ScriptHarness::Str(std::string_view reference) {
  const bool wasSet = ErrorFlag();
  script_->Calculation().SetErrorReport(false);
  const TReturnValue v = script_->EvalParam(reference);
  script_->Calculation().SetErrorReport(true);
  SetErrorFlag(wasSet);
  // An integer result's text may be left over from an operand.
  return v.Kind == kValueInt ? IntToText(v.Int) : v.Text;
}

std::vector<std::string> ScriptHarness::Errors() const { return ErrorLogLines(); }

// Warnings are skipped; the 8-character "[ERROR]:" prefix is cut off.
std::string ScriptHarness::FirstError() const {
  for (const std::string& line : ErrorLogLines())
    if (line.starts_with("[ERROR]:")) return line.substr(8);
  return {};
}

// False until Setup has succeeded; then true only at the end of the script with no wait pending.
bool ScriptHarness::Ended() {
  return script_->IsSetUp() && script_->Reader().IsAtEnd() && script_->CurrentRoutine().WaitKind == 0;
}

}  // namespace kel::test
