// Bytes as "SaveData\SystemData.dat": the set-up reads what it can trust and starts empty
// otherwise. Most inputs are wrapped in a valid envelope (magic, enciphered check text,
// packed and enciphered variable table, two label logs, checksum), so that the bytes reach
// the variable-table and label-log readers; the rest go to the file as they are.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/CheckedStream.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"
#include "foundation/Scrambler.h"
#include "foundation/Stream.h"
#include "foundation/SystemData.h"
#include "platform/GameFileSystem.h"

namespace {

// The three parts of the input: variable table, file-use log, read-text log, cut at the
// places the first two bytes choose.
std::string Envelope(const uint8_t* data, size_t size) {
  using namespace kel;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const size_t cut1 = rest.size() * data[1] / 255, cut2 = cut1 + (rest.size() - cut1) * data[2] / 255;
  const uint32_t key = SystemConfig().CodeKey;
  MemoryStream body;
  std::string header(304, '\0');
  const std::string_view magic = "KELSYSDATA12", check = "q7v2m9x4k1r8t3w6z0p5n2b7c4d9f1h6";
  header.replace(0, magic.size(), magic);
  header.replace(16, check.size(), check);
  ScrambleBlock(header.data() + 16, check.size(), ScrambleMode::Encipher, key);
  body.WriteBytes(header);
  MemoryStream variables(std::string(rest.substr(0, cut1)));
  std::unique_ptr<MemoryStream> packed = CompressStream(variables, CompressMode::Compress);
  std::string packedBytes = packed ? packed->TakeBytes() : std::string();
  ScrambleBlock(packedBytes.data(), packedBytes.size(), ScrambleMode::Encipher, key);
  for (std::string_view block : {std::string_view(packedBytes), rest.substr(cut1, cut2 - cut1), rest.substr(cut2)}) {
    body.WriteU32(static_cast<uint32_t>(block.size()));
    body.WriteBytes(block);
  }
  MemoryStream file;
  WriteCheckedStream(body, file);
  return file.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  static const std::filesystem::path folder = [] {
    auto p = std::filesystem::temp_directory_path() / ("kel_sysdata_fuzz_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(p / "SaveData");
    return p;
  }();
  SetErrorLogFolder(folder);
  ClearErrorLog();
  platform::GameFileSystem files(folder);
  const bool wrap = size >= 3 && data[0] % 8 != 0;
  files.WriteFile("SaveData\\SystemData.dat",
                  wrap ? Envelope(data, size) : std::string(reinterpret_cast<const char*>(data), size));
  HeadlessServices headless(files, 2, 2);
  ScriptServices& services = headless.services;
  services.randomSeed = 1;
  TLabelLog& readText = headless.readTextLog;
  {
    TKelScript context("GameThread");
    context.Setup(services, nullptr);
    readText.GetValue("startup.s@@top");
  }
  SetErrorFlag(false);
  return 0;
}
