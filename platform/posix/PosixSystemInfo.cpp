/*
 * Gathers facts about the machine, its processor, memory, system name and mounted drives, from
 * text under /proc, /sys and /etc and from uname and statvfs. The parsers take text rather than
 * files, so each reading method reads with ReadText, hands the text to a parser, and converts host
 * strings from UTF-8 to CP932. Drives and Drive read the mount table afresh on every call and pick
 * or classify entries by mount point, device and file system type.
 */
#include "platform/posix/PosixSystemInfo.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/Cp932.h"

namespace kel::platform {

namespace {

// Spaces and tabs go from the front; at the back CR and LF go too, so a line ending in CR trims
// clean.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// Calls fn(line) for each line.
template <class Fn>
void ForEachLine(std::string_view text, Fn fn) {
  // A final newline gives no empty last line: "a\nb\n" yields "a" and "b".
  while (!text.empty()) {
    size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Leading decimal digits as an int; -1 when there are none or they overflow.
int LeadingInt(std::string_view text) {
  // from_chars stops at the first non-digit, so "3200.000" gives 3200; a leading minus is parsed
  // and then rejected.
  text = TrimSpaces(text);
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() || value < 0) return -1;
  return value;
}

// Words are split at single spaces and compared whole, so "sse" does not match inside "sse2".
bool HasWord(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    size_t space = list.find(' ');
    if (list.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return false;
}

// Files under /proc and /sys report no size, so they are read to their end (with a cap).
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text;
  char buffer[4096];
  // Reading stops at end of file or once 1 MiB has been gathered; a file that cannot be opened
  // gives empty text.
  while (file && text.size() < (1u << 20)) {
    file.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<size_t>(file.gcount()));
  }
  return text;
}

std::string FirstLine(std::string_view text) { return std::string(TrimSpaces(text.substr(0, text.find('\n')))); }

// Undoes the octal escapes of the mount table: "\040" gives 0*64 + 4*8 + 0 = 32, a space. A
// backslash not followed by three octal digits, or whose value reaches 256, is kept as it is.
std::string DecodeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal && value < 256) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountEntry> ReadMounts() { return ParseMounts(ReadText("/proc/mounts")); }

// Whether the block device behind a mount says it is removable.
bool IsRemovableDevice(const std::string& device) {
  // A link such as one under /dev/disk is resolved to the real node, whose name finds its folder
  // under /sys/class/block; that folder's removable flag is asked first and its parent's second,
  // and the first non-empty answer decides.
  if (!device.starts_with("/dev/")) return false;
  std::error_code ec;
  std::filesystem::path node = std::filesystem::canonical(device, ec);
  if (ec) return false;
  std::filesystem::path sys = std::filesystem::canonical("/sys/class/block" / node.filename(), ec);
  if (ec) return false;
  for (const auto& folder : {sys, sys.parent_path()}) {
    std::string flag = ReadText(folder / "removable");
    if (!flag.empty()) return flag[0] == '1';
  }
  return false;
}

}  // namespace

CpuFacts ParseCpuInfo(std::string_view text) {
  CpuFacts cpu;
  bool done = false;
  // Only the first processor's block is read; blank lines before any fact has been found do not
  // end it.
  ForEachLine(text, [&](std::string_view line) {
    if (done) return;
    if (TrimSpaces(line).empty()) {
      // The first processor's block ends at its blank line.
      done = !cpu.vendor.empty() || !cpu.name.empty() || cpu.family >= 0;
      return;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = TrimSpaces(line.substr(0, colon));
    std::string_view value = TrimSpaces(line.substr(colon + 1));
    // Keys are compared whole after trimming, so "model" never takes the "model name" line.
    if (key == "vendor_id") cpu.vendor = value;
    else if (key == "model name") cpu.name = value;
    else if (key == "cpu family") cpu.family = LeadingInt(value);
    else if (key == "model") cpu.model = LeadingInt(value);
    else if (key == "stepping") cpu.stepping = LeadingInt(value);
    else if (key == "cpu MHz") cpu.mhz = LeadingInt(value);
    else if (key == "flags") {
      // The flags use the kernel's names: "ht" for hyper-threading and "lm" for long mode, which
      // marks a 64-bit x86 processor.
      cpu.mmx = HasWord(value, "mmx");
      cpu.sse = HasWord(value, "sse");
      cpu.sse2 = HasWord(value, "sse2");
      cpu.amd3dnow = HasWord(value, "3dnow");
      cpu.htt = HasWord(value, "ht");
      cpu.x8664 = HasWord(value, "lm");
    }
  });
  return cpu;
}

MemoryFacts ParseMemInfo(std::string_view text) {
  uint64_t total = 0, avail = 0, free = 0, swapTotal = 0, swapFree = 0;
  bool haveAvail = false;
  ForEachLine(text, [&](std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = line.substr(0, colon);
    std::string_view value = TrimSpaces(line.substr(colon + 1));
    uint64_t kb = 0;
    // Values are in kB, and from_chars stops before the " kB" suffix. Scaling saturates: 8000000
    // kB gives 8192000000 bytes, and a count too large to multiply by 1024 becomes the largest
    // value.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), kb);
    if (ec != std::errc() || end == value.data()) return;
    uint64_t bytes = kb > std::numeric_limits<uint64_t>::max() / 1024 ? std::numeric_limits<uint64_t>::max() : kb * 1024;
    if (key == "MemTotal") total = bytes;
    else if (key == "MemAvailable") avail = bytes, haveAvail = true;
    else if (key == "MemFree") free = bytes;
    else if (key == "SwapTotal") swapTotal = bytes;
    else if (key == "SwapFree") swapFree = bytes;
  });
  auto sum = [](uint64_t a, uint64_t b) { return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b; };
  MemoryFacts memory;
  memory.totalPhysical = total;
  // MemFree stands in when there is no MemAvailable line.
  memory.availPhysical = haveAvail ? avail : free;
  // Page totals add swap to physical memory, saturating as well.
  memory.totalPage = sum(total, swapTotal);
  memory.availPage = sum(memory.availPhysical, swapFree);
  return memory;
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
  std::vector<MountEntry> mounts;
  ForEachLine(text, [&](std::string_view line) {
    // The fields are the device, the mount point and the type, split at runs of spaces; a line
    // with fewer than three is skipped and any later fields are ignored.
    std::string_view fields[3];
    for (auto& field : fields) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      size_t space = line.find(' ');
      field = line.substr(0, space);
      line.remove_prefix(space == std::string_view::npos ? line.size() : space);
    }
    if (fields[2].empty()) return;
    mounts.push_back({DecodeMountField(fields[0]), DecodeMountField(fields[1]), std::string(fields[2])});
  });
  return mounts;
}

std::string ParseOsRelease(std::string_view text) {
  std::string name;
  ForEachLine(text, [&](std::string_view line) {
    // The last PRETTY_NAME line wins; 12 is the length of "PRETTY_NAME=", and a value between
    // matching single or double quotes loses them.
    if (!line.starts_with("PRETTY_NAME=")) return;
    std::string_view value = TrimSpaces(line.substr(12));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    name = value;
  });
  return name;
}

// Sizes without a unit or in K count as KB, and M is multiplied by 1024 when the result fits in an
// int: "32K" gives 32, "8M" gives 8192, "4G" gives -1.
int ParseCacheSize(std::string_view text) {
  text = TrimSpaces(text);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data() || value < 0) return -1;
  std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
  if (unit == "K" || unit == "KB" || unit == "") return value;
  if ((unit == "M" || unit == "MB") && value <= std::numeric_limits<int>::max() / 1024) return value * 1024;
  return -1;
}

bool IsDriveMount(const MountEntry& mount) {
  // The root always counts; other mounts need a /dev device or a network file system.
  if (mount.mountPoint == "/") return true;
  if (mount.type == "squashfs") return false;  // read-only package images
  if (mount.device.starts_with("/dev/")) return true;
  return DriveTypeOf(mount.type) == "Network";
}

std::string DriveTypeOf(std::string_view fileSystem) {
  for (std::string_view network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph"})
    if (fileSystem == network) return "Network";
  if (fileSystem == "iso9660" || fileSystem == "udf") return "CD-ROM";
  if (fileSystem == "tmpfs" || fileSystem == "ramfs") return "RAM Disk";
  return "Fixed";
}

OsFacts PosixSystemInfo::Os() {
  OsFacts os;
  utsname names{};
  bool haveUname = uname(&names) == 0;
  // The distribution's name comes first, with uname's system name in its place when there is none;
  // the kernel release and version fill build and service pack.
  os.name = Utf8ToCp932(ParseOsRelease(ReadText("/etc/os-release")));
  if (os.name.empty() && haveUname) os.name = Utf8ToCp932(names.sysname);
  if (haveUname) {
    os.build = Utf8ToCp932(names.release);
    os.servicePack = Utf8ToCp932(names.version);
  }
  return os;
}

CpuFacts PosixSystemInfo::Cpu() {
  CpuFacts cpu = ParseCpuInfo(ReadText("/proc/cpuinfo"));
  cpu.name = Utf8ToCp932(cpu.name);
  cpu.vendor = Utf8ToCp932(cpu.vendor);
  std::error_code ec;
  // Each indexN folder of the first processor describes one cache; when the folder cannot be read
  // the sizes stay as ParseCpuInfo left them. A level-2 cache is taken whatever its type, and a
  // later one replaces an earlier.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/devices/system/cpu/cpu0/cache", ec)) {
    if (!entry.path().filename().string().starts_with("index")) continue;
    int level = LeadingInt(FirstLine(ReadText(entry.path() / "level")));
    std::string type = FirstLine(ReadText(entry.path() / "type"));
    int size = ParseCacheSize(FirstLine(ReadText(entry.path() / "size")));
    if (level == 1 && type == "Data") cpu.l1KB = size;
    if (level == 2) cpu.l2KB = size;
  }
  return cpu;
}

MemoryFacts PosixSystemInfo::Memory() { return ParseMemInfo(ReadText("/proc/meminfo")); }

std::vector<std::string> PosixSystemInfo::Drives() {
  std::vector<std::string> drives;
  for (const MountEntry& mount : ReadMounts()) {
    std::error_code ec;
    // Mount points that are not folders are skipped, and a point mounted more than once is listed
    // once.
    if (!IsDriveMount(mount) || !std::filesystem::is_directory(mount.mountPoint, ec)) continue;
    std::string name = Utf8ToCp932(mount.mountPoint);
    bool seen = false;
    for (const std::string& drive : drives) seen = seen || drive == name;
    if (!seen) drives.push_back(name);
  }
  // Without a usable mount table (a chroot, a container) the root still is a drive.
  struct statvfs stats {};
  // The root goes first when statvfs can read it.
  if (std::find(drives.begin(), drives.end(), "/") == drives.end() && statvfs("/", &stats) == 0) {
    drives.insert(drives.begin(), "/");
  }
  return drives;
}

std::optional<DriveFacts> PosixSystemInfo::Drive(std::string_view path) {
  std::string host = Cp932ToUtf8(path);
  if (host.empty() || host.front() != '/') return std::nullopt;
  const MountEntry* best = nullptr;
  std::vector<MountEntry> mounts = ReadMounts();
  for (const MountEntry& mount : mounts) {
    const std::string& point = mount.mountPoint;
    // A mount covers the path when the two are equal, when it is the root, or when the path
    // continues it at a slash, so "/home2" is not under "/home"; the longest point wins, so
    // "/home/a" picks "/home" over "/".
    bool above = host == point || point == "/" ||
                 (host.starts_with(point) && host.size() > point.size() && host[point.size()] == '/');
    // Later mounts over the same point hide earlier ones, so ties go to the later.
    if (above && (!best || point.size() >= best->mountPoint.size())) best = &mount;
  }
  struct statvfs stats {};
  // statvfs is asked about the path itself, so a missing path gives nullopt even when a mount
  // covers it.
  if (statvfs(host.c_str(), &stats) != 0) return std::nullopt;
  DriveFacts drive;
  if (best) {
    drive.name = Utf8ToCp932(best->device);
    drive.fileSystem = Utf8ToCp932(best->type);
    drive.type = DriveTypeOf(best->type);
    // Only a drive typed "Fixed" is checked against sysfs for a removable device.
    if (drive.type == "Fixed" && IsRemovableDevice(best->device)) drive.type = "Removable";
  } else {
    // No mount entry covers the path (a chroot, a container): the sizes still hold.
    drive.name = Utf8ToCp932(host);
    drive.type = "Fixed";
  }
  // f_bavail counts the blocks open to unprivileged users, and both counts are in units of
  // f_frsize.
  drive.avail = static_cast<uint64_t>(stats.f_bavail) * stats.f_frsize;
  drive.total = static_cast<uint64_t>(stats.f_blocks) * stats.f_frsize;
  return drive;
}

}  // namespace kel::platform
