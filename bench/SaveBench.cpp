// Saving and loading a game of 10 000 variables and 200 display objects (150 showing a
// picture, 50 message windows with a typed page of text) through the real save file, each against the limit of the same run: the bare
// compressor, scrambler and atomic file write of the same payload bytes. Target: each at
// most 1.5 times the limit. The thumbnail's share of a save is measured on its own, and the
// bare read, unscrambling and expansion of the payload is shown beside the load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/HeadlessServices.h"
#include "commands/ObjectCommandSets.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/Compressor.h"
#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "foundation/Scrambler.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "platform/GameFileSystem.h"

namespace kel {
namespace {

constexpr int kVariables = 10000, kObjects = 200, kWindows = 50, kImages = kObjects - kWindows;

std::string MakeScript() {
  std::string s = "@@top\r\n";
  for (int i = 0; i < kVariables / 2; ++i) {
    const std::string n = std::to_string(i);
    s += "\\gvar,int,v" + n + "\r\n\\cal,v" + n + "=" + std::to_string(i * 7919) + "\r\n";
    s += "\\gvar,str,s" + n + "\r\n\\cal,s" + n + "=\"text of variable " + n + "\"\r\n";
  }
  s += "\\gvar,img,im[" + std::to_string(kImages) + "]\r\n\\gvar,int,k\r\n";
  s += "\\for,k=0,k<" + std::to_string(kImages) + ",k++\r\n\\scp,im[k]\r\n\\l,\"pic.bmp\"\r\n";
  s += "\\p,k*3,k*2,k,0\r\n\\e,0\r\n\\next\r\n";
  // Each window types its page at once ("mc" finishes the typing), so a load types it again.
  s += "\\gvar,msg,mw[" + std::to_string(kWindows) + "]\r\n";
  s += "\\for,k=0,k<" + std::to_string(kWindows) + ",k++\r\n\\scp,mw[k]\r\n\\ts,0,0,560,112\r\n";
  s += "\\p,k*4,k*3,k+" + std::to_string(kImages) + ",0\r\n\\e,1\r\n";
  s += "\\t,[c,$ffffd070]\x83\x7E\x83\x4A[c]\x81\x75\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x49"
       "\x81\x76[n]This window holds a page of text typed at once, saved and typed again on load.\r\n";
  s += "\\mc\r\n\\next\r\n\\wait,999999\r\n";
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
    SetErrorLogFolder(root);
    script = MakeScript();
    picture = Picture();
    // The picture is a loose file of the game folder, found as the engine finds it.
    platform::WriteHostFileAtomic(root / "pic.bmp", picture);
    InstallDataFiles(&lookup);
    services.randomSeed = 1;
    services.parts = &headless.graphicParts;
    services.resolveDataName = [](std::string_view name) { return std::string(name); };
    services.openDataFile = [this](std::string_view name, std::string& bytes) {
      bytes = script;
      return name == "bench.s";
    };
    game.Setup(services, nullptr);
    InstallObjectCommands(game.ObjectCommands());
    game.StartAt("bench.s", "@@top");
    while (game.CurrentRoutine().WaitKind == 0 && !game.Reader().IsAtEnd() && !ErrorFlag())
      game.ExecNextCommand();
    // A script that stopped short would measure a smaller game than the one described.
    if (ErrorFlag()) {
      std::fprintf(stderr, "bench_save: the set-up script failed\n");
      std::abort();
    }
    game.WriteGameState(payload);
  }
  ~Rig() {
    InstallDataFiles(nullptr);
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root = std::filesystem::temp_directory_path() / "kel-save-bench";
  platform::GameFileSystem files{root};
  DataFileLookup lookup{files};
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

// The machine the figures come from is shared: each subject and its limit also run in
// turns within one iteration, and the ratio of their summed times is reported, so load
// that comes and goes weighs on both alike.
template <typename Subject, typename Limit>
void Paired(benchmark::State& state, Subject subject, Limit limit) {
  using Clock = std::chrono::steady_clock;
  Clock::duration subjectTime{}, limitTime{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    subject();
    const Clock::time_point t1 = Clock::now();
    limit();
    limitTime += Clock::now() - t1;
    subjectTime += t1 - t0;
  }
  state.counters["ratio"] = std::chrono::duration<double>(subjectTime).count() /
                            std::max(std::chrono::duration<double>(limitTime).count(), 1e-9);
}

void BM_SaveAgainstLimit(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::filesystem::path path = rig.root / "SaveData" / "Limit.bin";
  Paired(
      state, [&] { benchmark::DoNotOptimize(rig.game.SaveGame("Bench.svd", true)); },
      [&] {
        std::string packed = CompressBytes(rig.payload.Bytes());
        ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, 1);
        benchmark::DoNotOptimize(platform::WriteHostFileAtomic(path, packed));
      });
}
BENCHMARK(BM_SaveAgainstLimit)->Unit(benchmark::kMillisecond);

void BM_LoadAgainstLimit(benchmark::State& state) {
  Rig& rig = TheRig();
  const std::filesystem::path path = rig.root / "SaveData" / "Limit.bin";
  rig.game.SaveGame("Bench.svd", true);
  Paired(
      state, [&] { benchmark::DoNotOptimize(rig.game.LoadGame("Bench.svd")); },
      [&] {
        std::string packed = CompressBytes(rig.payload.Bytes());
        ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, 1);
        benchmark::DoNotOptimize(platform::WriteHostFileAtomic(path, packed));
      });
}
BENCHMARK(BM_LoadAgainstLimit)->Unit(benchmark::kMillisecond);

// The game-state stream alone: what a save adds to the limit's work.
void BM_WriteGameState(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) {
    MemoryStream out;
    benchmark::DoNotOptimize(rig.game.WriteGameState(out));
  }
}
BENCHMARK(BM_WriteGameState)->Unit(benchmark::kMillisecond);

// The system-data file every save and load writes first: a second flushed file.
void BM_WriteSystemData(benchmark::State& state) {
  Rig& rig = TheRig();
  for (auto _ : state) rig.game.WriteSystemData("SystemData.dat");
}
BENCHMARK(BM_WriteSystemData)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
