// The demo's feature scene (reached from the title) asks the player's name: P opens the text-input dialog over the scene, the
// runner types the name and confirms it, and a box greets the player by it. The dialog's
// first picture is pinned and checked against the scene it is drawn over.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

struct NameFrame {
  int tick;
  std::string file, sha256;
};

TEST(DemoName, AskedInADialogAndGreeted) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  // "太郎" typed; OK; the greeting's OK.
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                              " --ticks 70 --seed 1 --input \"" + test::ExtrasInput() + "down:P@30 up:P@50\" --answers " +
                              "'text:\xE5\xA4\xAA\xE9\x83\x8E,ok,ok' --frames " + (out / "frames").string() +
                              " --dump-state " + (out / "state.json").string() + " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  const std::string state = out.Read("state.json");
  EXPECT_NE(state.find(R"("name":"demo_name","type":"","kind":"str","key":0,"flags":255,"dims":[1,1,1,1],)"
                       R"("values":["太郎"])"),
            std::string::npos);
  EXPECT_NE(state.find(R"({"kind":"text","caption":"お名前","answer":"ok","text":"太郎"})"), std::string::npos);
  EXPECT_NE(state.find(R"("text":"ようこそ、太郎さん。","buttons":["OK"],"answer":"ok")"), std::string::npos);

  std::vector<NameFrame> frames;
  static const std::regex entry(R"re(\{"tick":(\d+),"file":"([^"]+)","sha256":"([0-9a-f]+)"\})re");
  for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i)
    frames.push_back({std::stoi((*i)[1]), (*i)[2], (*i)[3]});
  // The dialog's first picture: the first one showing the form's face where the scene has sky.
  test::RgbaImage scene, dialog;
  size_t at = 0;
  for (; at < frames.size(); ++at) {
    test::RgbaImage picture;
    ASSERT_TRUE(test::ReadPng(out / "frames" / frames[at].file, picture));
    const uint8_t* p = &picture.rgba[(static_cast<size_t>(250) * picture.width + 300) * 4];
    if (p[0] == 0xF0 && p[1] == 0xF0 && p[2] == 0xF0) {
      dialog = std::move(picture);
      break;
    }
    scene = std::move(picture);
  }
  ASSERT_LT(at, frames.size()) << "no dialog was shown";
  ASSERT_GT(at, 0u);
  // Around the dialog the scene shows as it was the frame before (the message window typing in
  // the middle, the two choice buttons at the left); the picture is pinned.
  auto pixel = [](const test::RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  for (auto [x, y] : {std::pair{600, 20}, {10, 470}, {630, 240}, {320, 100}})
    EXPECT_EQ(pixel(dialog, x, y), pixel(scene, x, y)) << x << "," << y;
  EXPECT_EQ(frames[at].sha256, "02a337f5a5057b851e0a469e148bd6d6ce954d78261566543cb17b77dfa90434");
}

}  // namespace
}  // namespace kel
