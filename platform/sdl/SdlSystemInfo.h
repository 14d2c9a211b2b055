#pragma once
#include "platform/posix/PosixSystemInfo.h"

namespace kel::platform {

// The POSIX facts plus the display and sound device as SDL sees them.
class SdlSystemInfo : public PosixSystemInfo {
 public:
  std::optional<DisplayFacts> Display(int index) override;
  std::optional<std::string> SoundDevice(int index) override;
};

}  // namespace kel::platform
