#pragma once
// Writing a content tool's output file, with a reason a person can act on when it fails.

#include <filesystem>
#include <string>
#include <string_view>

namespace kel::tools {

// Writes the bytes to path (replacing the file); on failure returns the message to print,
// "cannot write PATH: REASON", where REASON names a missing folder or the system's error.
// Empty on success.
std::string WriteToolOutput(const std::filesystem::path& path, std::string_view bytes);

// The message for a write of path that failed just now (errno still holds its cause).
std::string CannotWrite(const std::filesystem::path& path);

}  // namespace kel::tools
