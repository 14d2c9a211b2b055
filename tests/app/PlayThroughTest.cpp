// The demo played from its title to each ending by kelrun with scripted clicks, keys and
// answers, checked at named points: the story's variables, a run without a script error or
// an error-log line, chosen pictures against the golden PNG files beside this test, and a
// load that shows again the very pictures the game showed when it saved.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/GameFileSystem.h"
#include "tests/app/PlayThrough.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

struct Frame {
  std::string file, sha256;
};

// One play-through; its frames by the tick they were shown in (the last of a tick).
struct PlayRun {
  // The run's pictures: every `every`-th one, as far as tick `ticks`.
  PlayRun(const test::PlayPath& path, int ticks, int every) {
    std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
    const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                                std::to_string(ticks) + " --seed 1 --frames " + (out / "frames").string() +
                                " --frame-every " + std::to_string(every) +
                                " --input \"" + path.input + "\" --answers '" + path.answers + "' --dump-state " +
                                (out / "state.json").string() + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    state = out.Read("state.json");
    static const std::regex entry(R"re(\{"tick":(\d+),"file":"([^"]+)","sha256":"([0-9a-f]+)"\})re");
    for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i)
      frames[std::stoi((*i)[1])] = {(*i)[2], (*i)[3]};
  }
  std::string Sha256(int tick) const {
    const auto found = frames.find(tick);
    return found == frames.end() ? std::string() : found->second.sha256;
  }
  // A game variable as the state document writes it, with its one value.
  bool Has(const std::string& name, const std::string& value) const {
    return state.find("{\"name\":\"" + name + "\",\"type\":\"\",\"kind\":\"" +
                      (value.front() == '"' ? "str" : "int") +
                      "\",\"key\":0,\"flags\":255,\"dims\":[1,1,1,1],\"values\":[" + value + "]}") != std::string::npos;
  }

  test::TempDir game, out;
  int status = -1;
  std::string state;
  std::map<int, Frame> frames;
};

// The run ended on the title again, as it was asked to end, with nothing logged.
void ExpectCleanRun(const PlayRun& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"halt\": \"ticks\""), std::string::npos);
  EXPECT_NE(run.state.find("\"haltMode\": 0"), std::string::npos);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  EXPECT_NE(run.state.find("\"label\":\"@@title\""), std::string::npos);
}

// A picture against its golden file: every pixel alike (the scenes draw nothing scaled or
// rotated, so no filtering step can differ between builds).
void ExpectGolden(const PlayRun& run, int tick, const char* golden) {
  SCOPED_TRACE(std::string(golden) + " at tick " + std::to_string(tick));
  const auto found = run.frames.find(tick);
  ASSERT_NE(found, run.frames.end());
  test::RgbaImage shown, expected;
  ASSERT_TRUE(test::ReadPng(run.out / "frames" / found->second.file, shown));
  ASSERT_TRUE(test::ReadPng(std::filesystem::path(PLAY_GOLDEN_DIR) / golden, expected));
  ASSERT_EQ(shown.width, expected.width);
  ASSERT_EQ(shown.height, expected.height);
  size_t differing = 0, first = shown.rgba.size();
  for (size_t i = 0; i < shown.rgba.size(); i += 4)
    if (shown.rgba[i] != expected.rgba[i] || shown.rgba[i + 1] != expected.rgba[i + 1] ||
        shown.rgba[i + 2] != expected.rgba[i + 2]) {
      if (differing++ == 0) first = i / 4;
    }
  EXPECT_EQ(differing, 0u) << "first at " << first % static_cast<size_t>(shown.width) << ","
                           << first / static_cast<size_t>(shown.width);
}

// Every tenth picture is written over the whole path (pictures 0, 10, ... are shown at
// the ticks the state document lists; the golden files hold the ones named here).
constexpr int kEvery = 10;

TEST(PlayThrough, ToTheSeaWithAnEnding) {
  const test::PlayPath path = test::SeaPath();
  const PlayRun run(path, path.ticks, kEvery);
  ExpectCleanRun(run);
  // The named points of the story.
  EXPECT_TRUE(run.Has("story_skipped", "1")) << "the opening movie was skipped";
  EXPECT_TRUE(run.Has("story_name", "\"アキ\"")) << "the name typed";
  EXPECT_NE(run.state.find(R"({"kind":"text","caption":"お名前","answer":"ok","text":"アキ"})"), std::string::npos);
  EXPECT_TRUE(run.Has("story_choice", "1")) << "the sea chosen";
  EXPECT_TRUE(run.Has("story_ending", "1")) << "the sea's ending";
  EXPECT_TRUE(run.Has("story_on", "0")) << "the story over";
  EXPECT_TRUE(run.Has("title_choice", "0")) << "the title waiting";
  EXPECT_TRUE(platform::GameFileSystem(run.game.path()).IsFile("SaveData\\SaveData1.svd"));

  ExpectGolden(run, 149, "chapter1-page1.png");
  ExpectGolden(run, 387, "choice.png");
  ExpectGolden(run, 517, "sea-ending.png");
  ExpectGolden(run, 687, "title.png");
}

// The save is made in the script frame of tick kSaveKeyTick + 1 and the load in that of
// kLoadKeyTick + 1: from then on the pictures are those that followed the save, the click
// mark blinking in the same step, though the game had gone on to its next page, until the
// next click (tick 230) is seen.
TEST(PlayThrough, ALoadShowsThePicturesOfTheSave) {
  const test::PlayPath path = test::SeaPath();
  const PlayRun run(path, test::kLoadKeyTick + 16, 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  const int saved = test::kSaveKeyTick + 1, loaded = test::kLoadKeyTick + 1;
  EXPECT_NE(run.Sha256(loaded - 1), run.Sha256(saved)) << "the game had moved on before the load";
  EXPECT_NE(run.Sha256(saved + 1), run.Sha256(saved + 6)) << "the pictures move while the page waits";
  for (int after = 0; after <= 6; ++after) {
    EXPECT_FALSE(run.Sha256(saved + after).empty());
    EXPECT_EQ(run.Sha256(loaded + after), run.Sha256(saved + after)) << after << " ticks after the load";
  }
}

TEST(PlayThrough, HomeWithTheNameAsOffered) {
  const test::PlayPath path = test::HomePath();
  const PlayRun run(path, path.ticks, kEvery);
  ExpectCleanRun(run);
  EXPECT_TRUE(run.Has("story_skipped", "1"));
  EXPECT_TRUE(run.Has("story_name", "\"ハル\"")) << "the name offered, confirmed";
  EXPECT_TRUE(run.Has("story_choice", "2")) << "home chosen";
  EXPECT_TRUE(run.Has("story_ending", "2")) << "home's ending";
  EXPECT_TRUE(run.Has("story_on", "0"));
  EXPECT_FALSE(platform::GameFileSystem(run.game.path()).IsFile("SaveData\\SaveData1.svd")) << "nothing saved";
  // The settings changed in the dialog are the user's settings written at the end.
  EXPECT_NE(run.state.find(R"({"kind":"settings","caption":"コンフィグ設定","answer":"ok","text":""})"),
            std::string::npos);
  const std::string settings = run.game.Read("GameData/System/config.txt");
  EXPECT_NE(settings.find("BGMVolume=127\r\n"), std::string::npos) << settings;

  ExpectGolden(run, 149, "chapter1-page1.png");
  ExpectGolden(run, 517, "home-ending.png");
  ExpectGolden(run, 687, "title.png");
}

}  // namespace
}  // namespace kel
