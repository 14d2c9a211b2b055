#include "engine/core/SingleInstance.h"

#include "foundation/CaseFold.h"
#include "foundation/Sha256.h"

namespace kel {

std::string SingleInstanceName(std::string_view executablePath, std::string_view gameFolder) {
  size_t slash = executablePath.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  // A digest, not the path itself: any folder gives a short name of plain characters.
  return "Application_" + CaseFold(name) + "_" + Sha256Hex(gameFolder.data(), gameFolder.size()).substr(0, 16);
}

bool AcquireSingleInstance(platform::InstanceLock& lock, std::string_view executablePath, std::string_view gameFolder) {
  return lock.Acquire(SingleInstanceName(executablePath, gameFolder));
}

}  // namespace kel
