// Saving and loading a game of 10 000 variables and 200 display objects (each showing a
// picture) through the real save file, each against the limit of the same run: the bare
// compressor, scrambler and atomic file write of the same payload bytes. Target: each at
// most 1.5 times the limit. The thumbnail's share of a save is measured on its own, and the
// bare read, unscrambling and expansion of the payload is shown beside the load.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/HeadlessServices.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"
#include "foundation/Scrambler.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "platform/GameFileSystem.h"

namespace kel {
namespace {

constexpr int kVariables = 10000, kObjects = 200;

std::string MakeScript() {
  std::string s = "@@top\r\n";
  for (int i = 0; i < kVariables / 2; ++i) {
    const std::string n = std::to_string(i);
    s += "\\gvar,int,v" + n + "\r\n\\cal,v" + n + "=" + std::to_string(i * 7919) + "\r\n";
    s += "\\gvar,str,s" + n + "\r\n\\cal,s" + n + "=\"text of variable " + n + "\"\r\n";
  }
  s += "\\gvar,img,im[" + std::to_string(kObjects) + "]\r\n\\gvar,int,k\r\n";
  s += "\\for,k=0,k<" + std::to_string(kObjects) + ",k++\r\n\\scp,im[k]\r\n\\l,\"pic.bmp\"\r\n";
  s += "\\p,k*3,k*2,k,0\r\n\\e,0\r\n\\next\r\n\\wait,999999\r\n";
  return s;
}

std::string Picture() {
  TARGB8888 picture;
  picture.SetSize(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) *picture.Bitmap()->Pixel(x, y) = 0xFF000000u | static_cast<uint32_t>(x * 4 << 16 | y * 5);
  MemoryStream out;
  picture.SaveToStream(&out);
  return out.TakeBytes();
}

struct Rig {
  Rig() {
    InitSystemConfig();
    SystemConfig().ThumWidth = 160;
    SystemConfig().ThumHeight = 120;
    std::filesystem::create_directories(root / "SaveData");
    script = MakeScript();
    picture = Picture();
    services.randomSeed = 1;
    services.parts = &headless.graphicParts;
    services.resolveDataName = [](std::string_view name) { return std::string(name); };
    services.openDataFile = [this](std::string_view name, std::string& bytes) {
      bytes = name == "pic.bmp" ? picture : script;
      return true;
    };
    game.Setup(services, nullptr);
    game.StartAt("bench.s", "@@top");
    while (game.CurrentRoutine().WaitKind == 0 && !game.Reader().IsAtEnd() && !ErrorFlag())
      game.ExecNextCommand();
    game.WriteGameState(payload);
  }
  ~Rig() { std::filesystem::remove_all(root); }

  std::filesystem::path root = std::filesystem::temp_directory_path() / "kel-save-bench";
  platform::GameFileSystem files{root};
  HeadlessServices headless{files};
  ScriptServices& services = headless.services;
  std::string script, picture;
  TKelScript game{"GameThread"};
  MemoryStream payload;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_SaveGame(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) benchmark::DoNotOptimize(rig.game.SaveGame("Bench.svd", true));
  state.counters["payload_bytes"] = static_cast<double>(rig.payload.Size());
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) benchmark::DoNotOptimize(rig.game.MakeThumbnail(160, 120, 65535));
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state) {
  Rig& rig = TheRig();
  rig.game.SaveGame("Bench.svd", true);
  for (auto _ : state) benchmark::DoNotOptimize(rig.game.LoadGame("Bench.svd"));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

// The limit of a save: compress, scramble and write the same payload atomically.
void BM_Limit_SavePayload(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::filesystem::path path = rig.root / "SaveData" / "Limit.bin";
  for (auto _ : state) {
    std::string packed = CompressBytes(rig.payload.Bytes());
    ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, 1);
    benchmark::DoNotOptimize(platform::WriteHostFileAtomic(path, packed));
  }
}
BENCHMARK(BM_Limit_SavePayload)->Unit(benchmark::kMillisecond);

// The limit of a load: read the file, unscramble and expand the payload.
void BM_Limit_LoadPayload(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::filesystem::path path = rig.root / "SaveData" / "Limit.bin";
  std::string packed = CompressBytes(rig.payload.Bytes());
  ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, 1);
  platform::WriteHostFileAtomic(path, packed);
  for (auto _ : state) {
    std::string bytes, plain;
    platform::ReadHostFile(path, bytes);
    ScrambleBlock(bytes.data(), bytes.size(), ScrambleMode::Decipher, 1);
    benchmark::DoNotOptimize(DecompressBytes(bytes, true, plain));
  }
}
BENCHMARK(BM_Limit_LoadPayload)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
