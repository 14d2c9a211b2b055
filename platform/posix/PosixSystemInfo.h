#pragma once
// Machine facts from /proc, /sys, /etc/os-release, uname and statvfs. Display and sound
// are not known here (the SDL layer adds them).

#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemInfo.h"

namespace kel::platform {

class PosixSystemInfo : public SystemInfo {
 public:
  OsFacts Os() override;
  CpuFacts Cpu() override;
  MemoryFacts Memory() override;
  std::optional<DisplayFacts> Display(int index) override { return std::nullopt; }
  std::optional<std::string> SoundDevice(int index) override { return std::nullopt; }
  std::vector<std::string> Drives() override;
  std::optional<DriveFacts> Drive(std::string_view path) override;
};

// The parsers behind it, for any text (a malformed line is skipped).
struct MountEntry {
  std::string device, mountPoint, type;
};
// The first processor's block of /proc/cpuinfo (caches are not there: they stay unknown).
CpuFacts ParseCpuInfo(std::string_view text);
MemoryFacts ParseMemInfo(std::string_view text);
// /proc/mounts lines, octal escapes ("\040") decoded.
std::vector<MountEntry> ParseMounts(std::string_view text);
// PRETTY_NAME of /etc/os-release, quotes removed; empty when absent.
std::string ParseOsRelease(std::string_view text);
// A cache size such as "32K" or "1M" in kilobytes; -1 when malformed.
int ParseCacheSize(std::string_view text);
// Whether a mount is storage the user sees (not a kernel or package file system).
bool IsDriveMount(const MountEntry& mount);
// The drive type of a file system type: "Network", "CD-ROM", "RAM Disk" or "Fixed".
std::string DriveTypeOf(std::string_view fileSystem);

}  // namespace kel::platform
