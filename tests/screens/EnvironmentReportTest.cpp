// The environment report over the built-in system-information library and over a library
// that answers nothing.

#include "screens/EnvironmentReport.h"

#include <gtest/gtest.h>

#include "engine/bindings/DllSystemInfo.h"
#include "platform/headless/FixedSystemInfo.h"

namespace kel {
namespace {

// FixedSystemInfo gives fixed headless answers, so every machine line is known in advance.
TEST(EnvironmentReport, EveryLineInItsFormat) {
  platform::FixedSystemInfo machine;
  const std::unique_ptr<TDllSystemInfo> library = LoadSystemInfoDLL(machine);
  TSystemData config = InitialSystemData();
  // A non-default cache size proves the Cache line reads the config.
  config.CacheSize = 41943040;
  // The facts fill the APPLICATION section; the given version appears on the continuation line
  // under "Version:N/A".
  const ReportFacts facts{"2024/05/06", "Demo", "/games/demo/kelplayer", "1.02"};
  // Each key the report asks for is passed through to the library's Query.
  const std::string report =
      BuildEnvironmentReport(facts, config, [&](std::string_view key) { return library->Query(key); });
  // Every line ends with CRLF, and each section header starts with the same two-byte prefix;
  // values follow a label padded to seven characters and a colon.
  const std::string expected =
      "\x81\xA1" "APPLICATION\r\n"
      "Date   :2024/05/06\r\n"
      "Name   :Demo\r\n"
      "Path   :/games/demo/kelplayer\r\n"
      "Version:N/A\r\n"
      "       :1.02\r\n"
      "Type   :Relese\r\n"
      "\x81\xA1" "CONFIG\r\n"
      "Screen :0\r\n"
      "Color  :1\r\n"
      "FPSLim :40\r\n"
      "IL     :0\r\n"
      "SndLen :131072\r\n"
      "Movie  :1\r\n"
      "CRC    :1\r\n"
      "Cache  :41943040\r\n"
      "\x81\xA1" "OS\r\n"
      "Name   :Headless\r\n"
      "Version:Build 1.0 (headless)\r\n"
      "\x81\xA1" "DirectX\r\n"
      "Version:N/A \x88\xC8\x8F\xE3\r\n"
      "ddraw  :N/A\r\n"
      "dsound :N/A\r\n"
      "dinput :N/A\r\n"
      "d3d8   :N/A\r\n"
      "d3d9   :N/A\r\n"
      "\x81\xA1" "CPU\r\n"
      "Name   :Headless CPU (famiry6/model0/stepping0)\r\n"
      "Vender :Headless\r\n"
      "Clock  :1000MHz\r\n"
      "L1Cache:32KB\r\n"
      "L2Cache:256KB\r\n"
      "MMX    :1\r\n"
      "SSE    :1\r\n"
      "SSE2   :1\r\n"
      "3DNow  :0\r\n"
      "HTT    :0\r\n"
      "x8664  :1\r\n"
      "\x81\xA1" "MEMORY\r\n"
      "Memory :512/1024MB\r\n"
      "Page   :1536/2048\r\n"
      "\x81\xA1" "DISPLAY/VGA\r\n"
      "Name   :Headless Display\r\n"
      "State  :1920x1080 32bit 60Hz\r\n"
      "\x81\xA1" "SOUND\r\n"
      "Name   :Headless Sound\r\n"
      "\x81\xA1" "DRIVE\r\n"
      "/:\\    :headless [Fixed]\r\n"
      "/      :10240/20480MB ext4\r\n";
  EXPECT_EQ(report, expected);
}

TEST(EnvironmentReport, UnansweredKeysShowNotAvailable) {
  // Here every key gets an empty answer.
  const std::string report = BuildEnvironmentReport({}, TSystemData{}, [](std::string_view) { return std::string(); });
  // Each missing value shows as N/A, even inside composed values such as the memory pair and the
  // CPU name.
  EXPECT_NE(report.find("Memory :N/A/N/AMB\r\n"), std::string::npos);
  EXPECT_NE(report.find("Name   :N/A (famiryN/A/modelN/A/steppingN/A)\r\n"), std::string::npos);
  EXPECT_NE(report.find("State  :N/Ax"), std::string::npos);
  // With no drives, the report ends right after the DRIVE header.
  EXPECT_TRUE(report.ends_with("\x81\xA1" "DRIVE\r\n")) << "no drives, no drive lines";
  // A number that is not one is not shown as one.
  const std::string odd = BuildEnvironmentReport({}, TSystemData{}, [](std::string_view key) {
    // Only the available-memory key gets text that is not a number; every other key gets 3.
    return key == "MEM,AvailMemory" ? std::string("12x") : std::string("3");
  });
  // The unreadable "12x" becomes N/A in the first slot, while the total shows 3.
  EXPECT_NE(odd.find("Memory :N/A/3MB\r\n"), std::string::npos);
  // A null query function gives the same report as one that answers nothing.
  EXPECT_EQ(BuildEnvironmentReport({}, TSystemData{}, nullptr), report);
}

}  // namespace
}  // namespace kel
