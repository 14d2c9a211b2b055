// The demo game through the engine's own screens: in the scene of the engine's features a
// right click opens the menu over the darkened game, its save button the save screen,
// where the first slot is chosen and saved into; the next menu's load button shows that
// slot with the game's thumbnail, and loads it back.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/GameFileSystem.h"
#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// Ticks of 25 ms: the menu and the screens ignore input for 200 ms after they open and
// answer a click 150 ms after it.
// The scene of the engine's features stands test::kExtrasTicks later than the game's start.
constexpr int kMenuTick = 150, kSaveButtonTick = 170, kSlotTick = 190, kOpenTick = 200;
constexpr int kMenuAgainTick = 230, kLoadButtonTick = 250, kLoadSlotTick = 270, kLoadOpenTick = 280;
constexpr int kScreensTicks = 310;

// Points: the menu's save and load buttons, the first slot and "open" of the screens, the
// first slot's picture, and a point of sky.
constexpr int kSaveX = 320, kSaveY = 170, kLoadX = 320, kLoadY = 230, kSlotX = 340, kSlotY = 110;
constexpr int kOpenX = 540, kOpenY = 450, kThumbX = 110, kThumbY = 90, kScreensSkyX = 600, kScreensSkyY = 20;

TEST(DemoScreens, MenuSaveAndLoadThroughTheEnginesScreens) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  auto at = [](std::string_view item, int x, int y, int tick) {
    return std::string(item) + ":" + std::to_string(x) + "," + std::to_string(y) + "@" + std::to_string(tick) + " ";
  };
  const std::string input =
      test::ExtrasInput() + at("rclick", kScreensSkyX, kScreensSkyY, kMenuTick) + at("click", kSaveX, kSaveY, kSaveButtonTick) +
      at("click", kSlotX, kSlotY, kSlotTick) + at("click", kOpenX, kOpenY, kOpenTick) +
      at("rclick", kScreensSkyX, kScreensSkyY, kMenuAgainTick) + at("click", kLoadX, kLoadY, kLoadButtonTick) +
      at("click", kSlotX, kSlotY, kLoadSlotTick) + at("click", kOpenX, kOpenY, kLoadOpenTick);
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                              std::to_string(kScreensTicks) + " --seed 1 --frames " + (out / "frames").string() +
                              " --input \"" + input + "\" --dump-state " + (out / "state.json").string() +
                              " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  const std::string state = out.Read("state.json");
  EXPECT_NE(state.find("\"errors\": []"), std::string::npos) << "no error or warning";
  std::map<int, std::string> frames;  // tick -> file of its last frame
  static const std::regex entry(R"re(\{"tick":(\d+),"file":"([^"]+)","sha256":"[0-9a-f]+"\})re");
  for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i)
    frames[std::stoi((*i)[1])] = (*i)[2];
  struct Rgb {
    int r = 0, g = 0, b = 0;
  };
  auto pixel = [&](int tick, int x, int y) {
    test::RgbaImage image;
    const bool read = frames.count(tick) && test::ReadPng(out / "frames" / frames[tick], image);
    EXPECT_TRUE(read) << "tick " << tick;
    if (!read || x >= image.width || y >= image.height) return Rgb{};
    const size_t index = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
    const uint8_t* p = &image.rgba[index * 4];
    return Rgb{p[0], p[1], p[2]};
  };

  EXPECT_TRUE(platform::GameFileSystem(game.path()).IsFile("SaveData\\SaveData0.svd")) << "saved into the first slot";
  // The menu darkens the game; the sky is lighter again once it is gone.
  const auto sky = pixel(kMenuTick - 2, kScreensSkyX, kScreensSkyY), dimmed = pixel(kSaveButtonTick - 2, kScreensSkyX, kScreensSkyY);
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, (sky.r + sky.g + sky.b) / 2) << "the menu's tint";
  // The save screen shows the empty slot's picture; the load screen the save's thumbnail.
  const auto empty = pixel(kSlotTick - 2, kThumbX, kThumbY), thumb = pixel(kLoadSlotTick - 2, kThumbX, kThumbY);
  EXPECT_NEAR(empty.r, 50, 8);
  EXPECT_NEAR(empty.b, 60, 8);
  EXPECT_GT(std::abs(thumb.r - empty.r) + std::abs(thumb.g - empty.g) + std::abs(thumb.b - empty.b), 30)
      << "the thumbnail in place of the empty slot's picture";
  // Back in the game after the load: the sky is not darkened.
  const auto after = pixel(kScreensTicks, kScreensSkyX, kScreensSkyY);
  EXPECT_NEAR(after.r + after.g + after.b, sky.r + sky.g + sky.b, 24);
}

// On the title the right button opens the menu as in the story, with only loading open
// (saving and the backlog dimmed, "*OnLock"), and F9 the quick-load list.
TEST(DemoScreens, TheTitlesMenuOffersLoadingAndF9TheQuickLoad) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                              " --ticks 70 --seed 1 --frames " + (out / "frames").string() +
                              " --input \"rclick:600,20@20 rclick:600,20@45 key:F9@60\" --answers cancel --dump-state " +
                              (out / "state.json").string() + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  const std::string state = out.Read("state.json");
  EXPECT_NE(state.find("\"errors\": []"), std::string::npos) << "no error or warning";
  EXPECT_NE(state.find(R"({"kind":"quickload","caption":"クイックロード","answer":"cancel","text":""})"), std::string::npos)
      << state.substr(0, 2000);
  static const std::regex entry(R"re(\{"tick":40,"file":"([^"]+)","sha256":"[0-9a-f]+"\})re");
  std::smatch menu;
  ASSERT_TRUE(std::regex_search(state, menu, entry));
  test::RgbaImage image;
  ASSERT_TRUE(test::ReadPng(out / "frames" / menu[1].str(), image));
  auto at = [&image](int x, int y) { return &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4]; };
  // A point of each face left of its pictogram: the green of "セーブ" dimmed, the blue of "ロード" not.
  const uint8_t* save = at(250, 170);
  const uint8_t* load = at(250, 230);
  EXPECT_LT(save[1] * 3, load[2]) << "saving locked";
  EXPECT_GT(load[2], 150) << "loading open";
}

}  // namespace
}  // namespace kel
