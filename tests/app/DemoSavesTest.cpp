// The demo game saved and loaded through its script commands while the badge glides: S
// saves to "SaveData\Demo.svd" and L loads it, M keeps a snapshot and N goes back to it.
// Each load shows the very picture the game showed when it was saved, and the frames after
// it go on as they went on then.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/GameFileSystem.h"
#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// Keys are held for two ticks: the scripts run every second tick ("ScriptFrameSkip" 1) and
// see the key held down once. They run on odd ticks here, so each key acts a tick after it
// goes down. The feature scene is reached from the title first.
constexpr int kSavesT0 = test::kExtrasTicks;
constexpr int kSaveTick = kSavesT0 + 50, kLoadTick = kSavesT0 + 80, kSnapshotTick = kSavesT0 + 90, kBackTick = kSavesT0 + 100;
constexpr int kSavesTicks = kSavesT0 + 120;

TEST(DemoSaves, ALoadShowsThePictureOfTheSave) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  std::string input = test::ExtrasInput();
  for (auto [key, tick] : {std::pair{'S', kSaveTick}, {'L', kLoadTick}, {'M', kSnapshotTick}, {'N', kBackTick}})
    input += std::string("down:") + key + "@" + std::to_string(tick) + " up:" + key + "@" + std::to_string(tick + 2) + " ";
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                              std::to_string(kSavesTicks) + " --seed 1 --frames " + (out / "frames").string() +
                              " --input \"" + input + "\" --dump-state " + (out / "state.json").string() +
                              " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  const std::string state = out.Read("state.json");
  EXPECT_NE(state.find("\"errors\": []"), std::string::npos) << "no error or warning";
  std::map<int, std::string> frames;  // tick -> SHA-256 of its last frame
  static const std::regex entry(R"re(\{"tick":(\d+),"file":"[^"]+","sha256":"([0-9a-f]+)"\})re");
  for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i)
    frames[std::stoi((*i)[1])] = (*i)[2];
  ASSERT_EQ(frames.size(), static_cast<size_t>(kSavesTicks));

  EXPECT_TRUE(platform::GameFileSystem(game.path()).IsFile("SaveData\\Demo.svd"));

  for (auto [saved, loaded] : {std::pair{kSaveTick, kLoadTick}, {kSnapshotTick, kBackTick}}) {
    // The scene moves on every tick, so equal frames are the loaded state, not a still one.
    EXPECT_NE(frames[saved + 1], frames[saved + 2]);
    for (int after = 1; after <= 8; ++after)
      EXPECT_EQ(frames[loaded + after], frames[saved + after]) << "saved at " << saved << ", loaded at " << loaded
                                                                << ", " << after << " ticks on";
  }
  EXPECT_NE(frames[kLoadTick], frames[kSaveTick]) << "the game had moved on before the load";
}

}  // namespace
}  // namespace kel
