#pragma once
// The error log: every script and data error becomes a line "[ERROR]context:message",
// kept in memory and appended to "ERRORLOG.txt" in the game folder. The first line of a
// run (or after SetErrorLogFolder) starts the file anew; every later line of the run is
// appended, across resets. Logging never throws.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

void LogError(std::string_view message);
void LogError(std::string_view context, std::string_view message);
// A warning of the engine's own (a missing device, a skipped settings file, a damaged save
// refused): the line "[WARNING]context:message" goes to the log like an error's, but the
// error flag stays as it is, so the game goes on.
void LogWarning(std::string_view message);
void LogWarning(std::string_view context, std::string_view message);
void AppendErrorLogLine(std::string_view line);
// Empties the in-memory lines (the script-error screen's); the file keeps them.
void ClearErrorLog();

// The global error flag: set by LogError; the interpreter reads and clears it.
bool ErrorFlag();
void SetErrorFlag(bool on);

// The lines logged since the start or the last ClearErrorLog: the first kKeptErrorLogLines
// of them (a runaway script would otherwise grow the list without end); the file gets all.
inline constexpr size_t kKeptErrorLogLines = 1000;
const std::vector<std::string>& ErrorLogLines();
// The lines logged past the kept ones.
size_t DroppedErrorLogLines();
// The folder that receives "ERRORLOG.txt" (the game root; the current folder until set);
// its next line starts the file anew.
void SetErrorLogFolder(const std::filesystem::path& folder);
// The first field of each line; nothing in the engine sets it, so it stays empty.
void SetErrorContext(std::string_view context);

}  // namespace kel
