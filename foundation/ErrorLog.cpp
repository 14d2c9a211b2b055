#include "foundation/ErrorLog.h"

#include "platform/ConfinedWrites.h"

namespace kel {

namespace {

struct ErrorLogState {
  std::vector<std::string> lines;
  std::filesystem::path folder;
  std::string context;
  size_t dropped = 0;
  bool started = false;  // a line of this run went to the file
  bool flag = false;
};

ErrorLogState& State() {
  static ErrorLogState state;
  return state;
}

}  // namespace

void LogError(std::string_view message) { LogError(State().context, message); }

void LogError(std::string_view context, std::string_view message) {
  std::string line = "[ERROR]";
  line.append(context).append(":").append(message);
  State().flag = true;
  AppendErrorLogLine(line);
}

void LogWarning(std::string_view message) { LogWarning(State().context, message); }

void LogWarning(std::string_view context, std::string_view message) {
  std::string line = "[WARNING]";
  line.append(context).append(":").append(message);
  AppendErrorLogLine(line);
}

void AppendErrorLogLine(std::string_view line) {
  ErrorLogState& s = State();
  try {
    if (s.lines.size() < kKeptErrorLogLines)
      s.lines.emplace_back(line);
    else
      ++s.dropped;
    const bool restart = !s.started;
    s.started = true;
    // The game folder may hold a link of the log's name: the log is never written through one.
    // An unwritable folder costs only the file, never the run.
    const std::filesystem::path folder = s.folder.empty() ? std::filesystem::path(".") : s.folder;
    platform::AppendFileIn(folder, "ERRORLOG.txt", std::string(line) + "\r\n", restart);
  } catch (...) {
    // Logging must not take the engine down.
  }
}

// The file keeps its lines: a reset must not wipe the failures logged before it.
void ClearErrorLog() {
  ErrorLogState& s = State();
  s.lines.clear();
  s.dropped = 0;
}

bool ErrorFlag() { return State().flag; }
void SetErrorFlag(bool on) { State().flag = on; }
const std::vector<std::string>& ErrorLogLines() { return State().lines; }
size_t DroppedErrorLogLines() { return State().dropped; }
void SetErrorLogFolder(const std::filesystem::path& folder) {
  State().folder = folder;
  State().started = false;
}
void SetErrorContext(std::string_view context) { State().context = context; }

}  // namespace kel
