/*
 * Returns constant machine facts so output never varies by host: one OS, one CPU, fixed memory
 * sizes, one display, one sound device and a single root drive.
 */
#include "platform/headless/FixedSystemInfo.h"

namespace kel::platform {

OsFacts FixedSystemInfo::Os() { return {"Headless", "1.0", "headless"}; }

CpuFacts FixedSystemInfo::Cpu() {
  CpuFacts cpu;
  cpu.name = "Headless CPU";
  cpu.vendor = "Headless";
  cpu.family = 6;
  cpu.model = 0;
  cpu.stepping = 0;
  cpu.mhz = 1000;
  cpu.l1KB = 32;
  cpu.l2KB = 256;
  cpu.mmx = cpu.sse = cpu.sse2 = cpu.x8664 = true;
  return cpu;
}

MemoryFacts FixedSystemInfo::Memory() {
  constexpr uint64_t kMB = 1024 * 1024;
  return {512 * kMB, 1024 * kMB, 1536 * kMB, 2048 * kMB};
}

std::optional<DisplayFacts> FixedSystemInfo::Display(int index) {
  // Only index 0 exists, so enumerating by rising index stops after one display.
  if (index != 0) return std::nullopt;
  return DisplayFacts{"Headless Display", 1920, 1080, 32, 60};
}

std::optional<std::string> FixedSystemInfo::SoundDevice(int index) {
  if (index != 0) return std::nullopt;
  return "Headless Sound";
}

std::vector<std::string> FixedSystemInfo::Drives() { return {"/"}; }

std::optional<DriveFacts> FixedSystemInfo::Drive(std::string_view path) {
  // Every absolute path lies on the single root drive; empty or relative paths have none.
  if (path.empty() || path.front() != '/') return std::nullopt;
  constexpr uint64_t kMB = 1024 * 1024;
  return DriveFacts{"headless", "Fixed", "ext4", 10240 * kMB, 20480 * kMB};
}

}  // namespace kel::platform
