/*
 * Checks the system-information binding at three levels. SystemInfoLibrary answers a key into a
 * caller's char buffer through Get and returns 1 or 0. TDllSystemInfo wraps any function of that
 * shape and turns the buffer into a std::string through Query. LoadSystemInfoDLL joins the two
 * over a platform source. A fixed machine pins every key's answer, hand-written functions pin the
 * buffer rules, long answers test the cut at the buffer's end, and the real POSIX machine is
 * checked only for the form of its answers.
 */
#include "engine/bindings/DllSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/FixedSystemInfo.h"
#include "platform/posix/PosixSystemInfo.h"

namespace kel {
namespace {

// Known facts, a second display, a drive with a double-byte name.
class KnownMachine : public platform::FixedSystemInfo {
 public:
  // A stepping of -1 marks the fact as unknown, which the key table expects as an empty answer.
  platform::CpuFacts Cpu() override {
    platform::CpuFacts cpu = FixedSystemInfo::Cpu();
    cpu.amd3dnow = false;
    cpu.stepping = -1;  // not known
    return cpu;
  }
  // Only index 2 is added, so index 1 has no display and gives an empty name. Its refresh of -1 is
  // unknown and also answers empty.
  std::optional<platform::DisplayFacts> Display(int index) override {
    if (index == 2) return platform::DisplayFacts{"Second", 800, 600, 16, -1};
    return FixedSystemInfo::Display(index);
  }
  std::vector<std::string> Drives() override { return {"/", "/media/\x83\x66\x83\x42\x83\x58\x83\x4E"}; }
  // "/none" has no facts at all, so every question about it answers empty.
  std::optional<platform::DriveFacts> Drive(std::string_view path) override {
    if (path == "/none") return std::nullopt;
    return FixedSystemInfo::Drive(path);
  }
};

TEST(DllSystemInfoTest, AnswersEveryKey) {
  KnownMachine machine;
  auto info = LoadSystemInfoDLL(machine);
  struct Case {
    const char* key;
    const char* answer;
  };
  // Keys match regardless of case, as "cpu,mmx" shows, and are used with their spellings as they
  // stand. A display key without an index asks about display 0. Everything after the second comma
  // of a drive key is the path, commas included. The drive list is joined with commas, and unknown
  // or incomplete keys answer empty.
  const Case cases[] = {
      {"OS,Name", "Headless"}, {"OS,Build", "1.0"}, {"OS,CSDVersion", "headless"},
      {"DirectX,Version", "N/A"}, {"File,FileVersion,kelplayer", "N/A"}, {"File,FileVersion,ddraw.dll", "N/A"},
      {"CPU,Name", "Headless CPU"}, {"CPU,Famiry", "6"}, {"CPU,Model", "0"}, {"CPU,Stepping", ""},
      {"CPU,vender", "Headless"}, {"CPU,clock", "1000"}, {"CPU,L1Cache", "32"}, {"CPU,L2Cache", "256"},
      {"CPU,MMX", "1"}, {"CPU,SSE", "1"}, {"CPU,SSE2", "1"}, {"CPU,3DNow", "0"}, {"CPU,HTT", "0"},
      {"CPU,X8664", "1"}, {"cpu,mmx", "1"},
      {"MEM,AvailMemory", "512"}, {"MEM,TotalMemory", "1024"}, {"MEM,AvailPage", "1536"}, {"MEM,TotalPage", "2048"},
      {"DISPLAY,Name,0", "Headless Display"}, {"DISPLAY,Name,2", "Second"}, {"DISPLAY,Name,1", ""},
      {"DISPLAY,Name,x", ""}, {"DISPLAY,Width", "1920"}, {"DISPLAY,Height", "1080"}, {"DISPLAY,Color", "32"},
      {"DISPLAY,Refresh", "60"}, {"DISPLAY,Refresh,2", ""},
      {"SOUND,Name,0", "Headless Sound"}, {"SOUND,Name,1", ""},
      {"DRIVE,drives", "/,/media/\x83\x66\x83\x42\x83\x58\x83\x4E"},
      {"DRIVE,Name,/", "headless"}, {"DRIVE,Type,/", "Fixed"}, {"DRIVE,Avail,/", "10240"},
      {"DRIVE,Total,/home/a,b", "20480"}, {"DRIVE,FileSystem,/", "ext4"}, {"DRIVE,Total,/none", ""},
      {"DRIVE,Total,C:\\", ""},
      {"", ""}, {"OS", ""}, {"OS,", ""}, {"CPU,Unknown", ""}, {"Nothing,At,All", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(info->Query(c.key), c.answer) << c.key;
}

TEST(DllSystemInfoTest, BufferContract) {
  // A zero result gives nothing, whatever the library wrote.
  TDllSystemInfo refusing([](const char*, char* buffer) {
    // The library writes text yet returns 0, so Query must ignore the buffer.
    std::strcpy(buffer, "written");
    return 0;
  });
  EXPECT_EQ(refusing.Query("x"), "");
  // A library that fills the whole buffer without a terminator is read to the buffer's end only.
  TDllSystemInfo unterminated([](const char*, char* buffer) {
    // Every byte is filled and there is no terminator. The expected 1024 characters are the whole
    // buffer and nothing past it.
    std::memset(buffer, 'A', TDllSystemInfo::kBufferSize);
    return 1;
  });
  EXPECT_EQ(unterminated.Query("x"), std::string(1024, 'A'));
  // The key reaches the library as a zero-terminated text.
  TDllSystemInfo echo([](const char* key, char* buffer) {
    std::strcpy(buffer, key);
    return 1;
  });
  // The library sees a key with an embedded zero byte only up to that byte, so the echo is "ab".
  EXPECT_EQ(echo.Query(std::string("ab\0cd", 5)), "ab");
  // A TDllSystemInfo built with no function answers empty for any key.
  EXPECT_EQ(TDllSystemInfo().Query("OS,Name"), "");
}

class LongAnswers : public platform::FixedSystemInfo {
 public:
  explicit LongAnswers(std::string name) : name_(std::move(name)) {}
  // Only the OS name varies here. The other two OS fields are empty, and all other facts come from
  // FixedSystemInfo.
  platform::OsFacts Os() override { return {name_, "", ""}; }

 private:
  std::string name_;
};

TEST(DllSystemInfoTest, LongAnswersAreCutWholeCharacters) {
  struct Case {
    std::string name;
    size_t kept;
  };
  // At most 1023 bytes fit before the terminator. A two-byte character after 1022 bytes would need
  // 1024, so it is dropped whole. After 1021 bytes it ends exactly at 1023.
  const Case cases[] = {
      {std::string(1023, 'a'), 1023},
      {std::string(2000, 'a'), 1023},
      {std::string(1022, 'a') + "\x82\xA0", 1022},  // the double-byte character would not fit
      {std::string(1021, 'a') + "\x82\xA0", 1023},
  };
  for (const Case& c : cases) {
    LongAnswers machine(c.name);
    SystemInfoLibrary library(machine);
    char buffer[TDllSystemInfo::kBufferSize];
    // Filling with 0x7F first means strlen can only stop where Get wrote its own terminator.
    std::memset(buffer, 0x7F, sizeof buffer);
    ASSERT_EQ(library.Get("OS,Name", buffer), 1);
    EXPECT_EQ(std::strlen(buffer), c.kept);
    EXPECT_EQ(std::string(buffer), c.name.substr(0, c.kept));
  }
  char buffer[TDllSystemInfo::kBufferSize];
  LongAnswers machine("x");
  SystemInfoLibrary library(machine);
  // Get refuses a null key or a null buffer by returning 0.
  EXPECT_EQ(library.Get(nullptr, buffer), 0);
  EXPECT_EQ(library.Get("OS,Name", nullptr), 0);
}

// True only for a non-empty run of the digits 0 to 9; a sign, a space or a decimal point fails.
bool IsDecimal(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The values differ from machine to machine, so only their form is checked: digits for sizes and 0
// or 1 for processor flags.
TEST(DllSystemInfoTest, ThisMachineAnswersInShape) {
  platform::PosixSystemInfo machine;
  auto info = LoadSystemInfoDLL(machine);
  EXPECT_FALSE(info->Query("OS,Name").empty());
  EXPECT_FALSE(info->Query("OS,Build").empty());
  EXPECT_EQ(info->Query("DirectX,Version"), "N/A");
  for (const char* key : {"MEM,AvailMemory", "MEM,TotalMemory", "MEM,AvailPage", "MEM,TotalPage", "DRIVE,Total,/",
                          "DRIVE,Avail,/"})
    EXPECT_TRUE(IsDecimal(info->Query(key))) << key;
  EXPECT_GT(std::stoull(info->Query("MEM,TotalMemory")), 0u);
  for (const char* key : {"CPU,MMX", "CPU,SSE", "CPU,SSE2", "CPU,3DNow", "CPU,HTT", "CPU,X8664"}) {
    std::string flag = info->Query(key);
    EXPECT_TRUE(flag == "0" || flag == "1") << key;
  }
  for (const char* key : {"CPU,Famiry", "CPU,Model", "CPU,Stepping", "CPU,clock", "CPU,L1Cache", "CPU,L2Cache"}) {
    std::string number = info->Query(key);
    EXPECT_TRUE(number.empty() || IsDecimal(number)) << key;  // unknown on some processors
  }
  std::string drives = info->Query("DRIVE,drives");
  // The comma-joined drive list must begin with "/".
  EXPECT_EQ(drives.substr(0, 1), "/");
  EXPECT_FALSE(info->Query("DRIVE,FileSystem,/").empty());
}

}  // namespace
}  // namespace kel
