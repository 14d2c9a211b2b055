/*
 * Writes a tool's output file and turns a failed write into a message naming its likely cause.
 * WriteToolOutput clears errno, writes through a truncating binary ofstream, and on any stream
 * failure hands the path to CannotWrite, which must run straight after so errno still holds the
 * failure.
 */
#include "tools/ToolOutput.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kel::tools {

std::string CannotWrite(const std::filesystem::path& path) {
  // Taken first, because the filesystem checks below may themselves change errno.
  const int error = errno;
  std::error_code ec;
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string reason;
  if (!std::filesystem::exists(folder, ec)) {
    reason = "the folder " + folder.string() + " does not exist";
  } else if (!std::filesystem::is_directory(folder, ec)) {
    reason = folder.string() + " is not a folder";
  } else if (std::filesystem::is_directory(path, ec)) {
    reason = "it is a folder";
  } else {
    reason = error ? std::strerror(error) : "the write failed";
  }
  return "cannot write " + path.string() + ": " + reason;
}

std::string WriteToolOutput(const std::filesystem::path& path, std::string_view bytes) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  return out ? std::string() : CannotWrite(path);
}

}  // namespace kel::tools
