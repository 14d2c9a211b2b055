/*
 * Answers special folders from the fixed home and user-dirs text, and records Open targets instead
 * of launching them.
 */
#include "platform/headless/FixedDesktop.h"

namespace kel::platform {

std::optional<std::filesystem::path> FixedDesktop::SpecialFolder(int id) {
  const std::string home = facts_.home.string();
  // Only HOME resolves; every other variable reads as empty.
  return SpecialFolderOf(id, [&home](const char* name) { return std::string(name) == "HOME" ? home : std::string(); },
                         facts_.userDirs);
}

bool FixedDesktop::Open(std::string_view target) {
  if (target.empty()) return false;
  opened_.emplace_back(target);
  return true;
}

}  // namespace kel::platform
