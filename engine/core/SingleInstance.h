#pragma once
#include <string>
#include <string_view>

#include "platform/InstanceLock.h"

namespace kel {

// The guard's name: "Application_" + the executable's file name (no folder), folded.
std::string SingleInstanceName(std::string_view executablePath);
// True when this copy may run; false when another copy of the same program runs.
bool AcquireSingleInstance(platform::InstanceLock& lock, std::string_view executablePath);

}  // namespace kel
