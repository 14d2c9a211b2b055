/*
 * Answers comma-separated system-information keys from the platform's facts and exposes them
 * through a C-style entry that copies the answer into a fixed buffer. A key splits into group,
 * item and argument, compared without regard to ASCII case. Each fact goes through a formatter
 * that yields no value when the fact is missing; the entry then reports 0 and Query returns an
 * empty string.
 */
#include "engine/bindings/DllSystemInfo.h"

#include <array>
#include <cstring>

#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// Only ASCII letters are folded; any other byte must match exactly.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A negative fact leaves its key unanswered, while zero is answered as "0".
std::optional<std::string> Number(int64_t value) {
  if (value < 0) return std::nullopt;
  return std::to_string(value);
}

// Truncates toward zero: 1,572,864 bytes gives "1", and anything under 1,048,576 bytes gives "0".
std::optional<std::string> Megabytes(uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)); }

std::optional<std::string> Flag(bool on) { return std::string(on ? "1" : "0"); }

std::optional<std::string> Text(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The device index after a key ("DISPLAY,Name,0"); 0 when none is given, -1 when malformed.
int Index(std::string_view text) {
  if (text.empty()) return 0;
  int value = 0;
  for (char c : text) {
    // The check runs before each digit is added, which bounds the value: "12345" is accepted but a
    // sixth digit is not. Any non-digit, a sign included, gives -1.
    if (c < '0' || c > '9' || value > 9999) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string TDllSystemInfo::Query(std::string_view key) const {
  if (!Get) return {};
  // The key is cut at its first NUL because the entry sees only a C string.
  std::string keyText(key.substr(0, key.find('\0')));
  std::array<char, kBufferSize> buffer{};
  if (Get(keyText.c_str(), buffer.data()) == 0) return {};
  // A library that fills the whole buffer without a terminator is read no further.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::optional<std::string> SystemInfoLibrary::Answer(std::string_view key) const {
  size_t first = key.find(',');
  std::string_view group = key.substr(0, first);
  // For "DISPLAY,Width,1" the group is "DISPLAY", the item "Width" and the argument "1". A key
  // without a comma is all group with an empty item, and an argument keeps any further commas.
  std::string_view rest = first == std::string_view::npos ? std::string_view() : key.substr(first + 1);
  size_t second = rest.find(',');
  std::string_view item = rest.substr(0, second);
  std::string_view argument = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  if (SameWord(group, "DirectX")) return std::string("N/A");
  if (SameWord(group, "File") && SameWord(item, "FileVersion")) return std::string("N/A");

  if (SameWord(group, "OS")) {
    platform::OsFacts os = machine_->Os();
    if (SameWord(item, "Name")) return Text(os.name);
    if (SameWord(item, "Build")) return Text(os.build);
    if (SameWord(item, "CSDVersion")) return Text(os.servicePack);
    return std::nullopt;
  }
  if (SameWord(group, "CPU")) {
    platform::CpuFacts cpu = machine_->Cpu();
    if (SameWord(item, "Name")) return Text(cpu.name);
    if (SameWord(item, "vender")) return Text(cpu.vendor);
    if (SameWord(item, "Famiry")) return Number(cpu.family);
    if (SameWord(item, "Model")) return Number(cpu.model);
    if (SameWord(item, "Stepping")) return Number(cpu.stepping);
    if (SameWord(item, "clock")) return Number(cpu.mhz);
    if (SameWord(item, "L1Cache")) return Number(cpu.l1KB);
    if (SameWord(item, "L2Cache")) return Number(cpu.l2KB);
    if (SameWord(item, "MMX")) return Flag(cpu.mmx);
    if (SameWord(item, "SSE")) return Flag(cpu.sse);
    if (SameWord(item, "SSE2")) return Flag(cpu.sse2);
    if (SameWord(item, "3DNow")) return Flag(cpu.amd3dnow);
    if (SameWord(item, "HTT")) return Flag(cpu.htt);
    if (SameWord(item, "X8664")) return Flag(cpu.x8664);
    return std::nullopt;
  }
  if (SameWord(group, "MEM")) {
    platform::MemoryFacts memory = machine_->Memory();
    if (SameWord(item, "AvailMemory")) return Megabytes(memory.availPhysical);
    if (SameWord(item, "TotalMemory")) return Megabytes(memory.totalPhysical);
    if (SameWord(item, "AvailPage")) return Megabytes(memory.availPage);
    if (SameWord(item, "TotalPage")) return Megabytes(memory.totalPage);
    return std::nullopt;
  }
  if (SameWord(group, "DISPLAY")) {
    // An empty argument asks for display 0, and a malformed one is unanswered without asking the
    // platform.
    int index = Index(argument);
    auto display = index < 0 ? std::nullopt : machine_->Display(index);
    if (!display) return std::nullopt;
    if (SameWord(item, "Name")) return Text(display->name);
    if (SameWord(item, "Width")) return Number(display->width);
    if (SameWord(item, "Height")) return Number(display->height);
    if (SameWord(item, "Color")) return Number(display->bitsPerPixel);
    if (SameWord(item, "Refresh")) return Number(display->refresh);
    return std::nullopt;
  }
  if (SameWord(group, "SOUND") && SameWord(item, "Name")) {
    int index = Index(argument);
    auto name = index < 0 ? std::nullopt : machine_->SoundDevice(index);
    return name ? Text(*name) : std::nullopt;
  }
  if (SameWord(group, "DRIVE")) {
    // The drive list is answered before any drive lookup, so it needs no argument. It joins the
    // drive names with commas and is unanswered when empty.
    if (SameWord(item, "drives")) {
      std::string list;
      for (const std::string& drive : machine_->Drives()) list += (list.empty() ? "" : ",") + drive;
      return Text(list);
    }
    auto drive = machine_->Drive(argument);
    if (!drive) return std::nullopt;
    if (SameWord(item, "Name")) return Text(drive->name);
    if (SameWord(item, "Type")) return Text(drive->type);
    if (SameWord(item, "Avail")) return Megabytes(drive->avail);
    if (SameWord(item, "Total")) return Megabytes(drive->total);
    if (SameWord(item, "FileSystem")) return Text(drive->fileSystem);
    return std::nullopt;
  }
  return std::nullopt;
}

int32_t SystemInfoLibrary::Get(const char* key, char* buffer) const {
  if (!key || !buffer) return 0;
  auto answer = Answer(key);
  if (!answer) return 0;
  size_t length = 0;
  while (length < answer->size()) {
    // Stops before any lead byte whose pair would pass 1023 bytes or the end of the answer. With a
    // lead byte at index 1022 the copy ends at 1022 bytes, and a lead byte ending the answer is
    // dropped.
    size_t step = IsSJISLeadByte((*answer)[length]) ? 2 : 1;
    if (length + step > TDllSystemInfo::kBufferSize - 1 || length + step > answer->size()) break;
    length += step;
  }
  std::memcpy(buffer, answer->data(), length);
  // The caller must give at least kBufferSize bytes; length never exceeds 1023, so the terminator
  // fits.
  buffer[length] = '\0';
  return 1;
}

std::unique_ptr<TDllSystemInfo> LoadSystemInfoDLL(platform::SystemInfo& machine) {
  SystemInfoLibrary library(machine);
  // The lambda copies the library, which keeps only a pointer to the machine, so the machine must
  // outlive the returned object.
  return std::make_unique<TDllSystemInfo>(
      [library](const char* key, char* buffer) { return library.Get(key, buffer); });
}

}  // namespace kel
