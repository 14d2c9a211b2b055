#pragma once
#include "platform/SystemInfo.h"

namespace kel::platform {

// The same machine on every host, so that headless runs and their dumps repeat exactly.
class FixedSystemInfo : public SystemInfo {
 public:
  OsFacts Os() override;
  CpuFacts Cpu() override;
  MemoryFacts Memory() override;
  std::optional<DisplayFacts> Display(int index) override;
  std::optional<std::string> SoundDevice(int index) override;
  std::vector<std::string> Drives() override;
  std::optional<DriveFacts> Drive(std::string_view path) override;
};

}  // namespace kel::platform
