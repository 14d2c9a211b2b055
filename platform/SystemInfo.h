#pragma once
// Facts about the machine for the environment report and the scripts' "info" queries.
// Texts are CP932; a number below 0 and an empty text mean "not known".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

struct OsFacts {
  std::string name;         // the distribution's name, else the kernel's
  std::string build;        // kernel release
  std::string servicePack;  // kernel version string
};

struct CpuFacts {
  std::string name;
  std::string vendor;
  int family = -1, model = -1, stepping = -1;
  int mhz = -1;
  int l1KB = -1, l2KB = -1;  // level-1 data and level-2 cache of the first processor
  bool mmx = false, sse = false, sse2 = false, amd3dnow = false, htt = false, x8664 = false;
};

struct MemoryFacts {  // bytes
  uint64_t availPhysical = 0, totalPhysical = 0;
  uint64_t availPage = 0, totalPage = 0;  // memory plus swap
};

struct DisplayFacts {
  std::string name;
  int width = -1, height = -1, bitsPerPixel = -1, refresh = -1;
};

struct DriveFacts {
  std::string name;        // the device mounted there
  std::string type;        // "Fixed", "Removable", "Network", "CD-ROM" or "RAM Disk"
  std::string fileSystem;  // file system type
  uint64_t avail = 0, total = 0;  // bytes
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual OsFacts Os() = 0;
  virtual CpuFacts Cpu() = 0;
  virtual MemoryFacts Memory() = 0;
  virtual std::optional<DisplayFacts> Display(int index) = 0;
  virtual std::optional<std::string> SoundDevice(int index) = 0;
  // Mount points of the storage the user sees, in mount order.
  virtual std::vector<std::string> Drives() = 0;
  // The drive holding a path (the longest mount point above it).
  virtual std::optional<DriveFacts> Drive(std::string_view path) = 0;
};

}  // namespace kel::platform
