#include "engine/core/SingleInstance.h"

#include "foundation/CaseFold.h"

namespace kel {

std::string SingleInstanceName(std::string_view executablePath) {
  size_t slash = executablePath.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  return "Application_" + CaseFold(name);
}

bool AcquireSingleInstance(platform::InstanceLock& lock, std::string_view executablePath) {
  return lock.Acquire(SingleInstanceName(executablePath));
}

}  // namespace kel
