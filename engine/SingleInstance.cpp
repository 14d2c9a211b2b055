/*
 * Derives the lock name from the executable's file name, lower-casing only ASCII letters, so
 * "C:\Games\Kel.EXE" and "/opt/kel.exe" both lock "Application_kel.exe".
 */
#include "engine/SingleInstance.h"

namespace kel {

std::string SingleInstanceName(std::string_view executablePath) {
  size_t slash = executablePath.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return "Application_" + name;
}

bool AcquireSingleInstance(platform::InstanceLock& lock, std::string_view executablePath) {
  return lock.Acquire(SingleInstanceName(executablePath));
}

}  // namespace kel
