#pragma once
#include <string>
#include <string_view>

#include "platform/InstanceLock.h"

namespace kel {

// The guard's name: "Application_" + the executable's file name (no folder), folded, then
// "_" and a key of the game folder's resolved path. One program plays many games here, so
// the guard keeps a second copy off the same game only.
std::string SingleInstanceName(std::string_view executablePath, std::string_view gameFolder);
// True when this copy may run; false when another copy of the same program plays the same game.
bool AcquireSingleInstance(platform::InstanceLock& lock, std::string_view executablePath, std::string_view gameFolder);

}  // namespace kel
