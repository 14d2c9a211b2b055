// The demo played from its title to each ending by kelrun with scripted clicks, keys and
// answers, checked at named points: the story's variables and its score in the registry (shown
// at the end, before the title fades in), continuing from the title through the load screen, a
// run without a script error or an error-log line, chosen pictures (the backlog's among them)
// against the golden PNG files beside this test, a backlog line's voice played again, a load
// through the engine's load screen that shows again the very pictures the game showed when it
// was saved on the save screen, the quick slots, the window's close question, a settings
// change, and the music heard in the story and in the feature scene after an ending.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "platform/GameFileSystem.h"
#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/app/PlayThrough.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

struct RunFrame {
  std::string file, sha256;
};

// One play-through; its frames by the tick they were shown in (the last of a tick).
struct PlayRun {
  // The run's pictures: every `every`-th one (none when `every` is 0), as far as tick `ticks`;
  // with `audio`, its sound in "mix.raw".
  PlayRun(const test::PlayPath& path, int ticks, int every, bool audio = false) {
    test::CopyDemoGame(game.path());
    const std::string pictures =
        every > 0 ? " --frames " + (out / "frames").string() + " --frame-every " + std::to_string(every) : "";
    const std::string sound = audio ? " --audio " + (out / "mix.raw").string() : "";
    const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks " +
                                std::to_string(ticks) + " --seed 1" + pictures + sound +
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
  std::map<int, RunFrame> frames;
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

// A colour of a picture of the run.
struct RunRgb {
  int r = 0, g = 0, b = 0;
};
RunRgb Pixel(const PlayRun& run, int tick, int x, int y) {
  const auto found = run.frames.find(tick);
  test::RgbaImage image;
  const bool read = found != run.frames.end() && test::ReadPng(run.out / "frames" / found->second.file, image);
  EXPECT_TRUE(read) << "tick " << tick;
  if (!read || x >= image.width || y >= image.height) return {};
  const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2]};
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
  EXPECT_TRUE(platform::GameFileSystem(run.game.path()).IsFile("SaveData\\SaveData0.svd")) << "saved on the screen";
  // Seven pages read (the first once more after the load) and the sea's 300: the best score
  // of a registry that held none.
  EXPECT_TRUE(run.Has("story_score", "370"));
  EXPECT_TRUE(run.Has("story_best", "370")) << "the score kept in the registry";

  ExpectGolden(run, 149, "chapter1-page1.png");
  ExpectGolden(run, test::kLogDetourTick - 2, "choice.png");
  ExpectGolden(run, test::kLogDetourTick + test::kLogShownAfter, "backlog.png");
  ExpectGolden(run, test::kSeaChoiceTick + 115, "sea-ending.png");
  // The score and the best one over black, until a click (tick kSeaChoiceTick + 160); then
  // the title fades in from the black (its sky at the top right brightening).
  ExpectGolden(run, test::kSeaChoiceTick + 155, "score.png");
  const int fadeIn = test::kSeaChoiceTick + 160;
  EXPECT_LT(Pixel(run, fadeIn + 5, test::kSkyX, test::kSkyY).b + 60, Pixel(run, fadeIn + 25, test::kSkyX, test::kSkyY).b);
  EXPECT_LT(Pixel(run, fadeIn + 25, test::kSkyX, test::kSkyY).b + 30, Pixel(run, fadeIn + 45, test::kSkyX, test::kSkyY).b);
  ExpectGolden(run, test::kSeaChoiceTick + 295, "title.png");
}

// The game saved through the menu and the save screen on the first page, and loaded back
// through the load screen on the second: from the first picture after the load on, the
// pictures are those that followed the save, the click mark blinking in the same step.
TEST(PlayThrough, ALoadThroughTheScreensShowsThePicturesOfTheSave) {
  const test::PlayPath path = test::SeaPath();
  const PlayRun run(path, test::kLoadDetourTick + test::kGameAgainAfter + 8, 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  const int saved = test::kSaveDetourTick + test::kGameAgainAfter, loaded = test::kLoadDetourTick + test::kGameAgainAfter;
  EXPECT_NE(run.Sha256(test::kLoadDetourTick - 1), run.Sha256(saved)) << "the game had moved on before the load";
  EXPECT_NE(run.Sha256(saved + 1), run.Sha256(saved + 6)) << "the pictures move while the page waits";
  for (int after = 0; after <= 6; ++after) {
    EXPECT_FALSE(run.Sha256(saved + after).empty());
    EXPECT_EQ(run.Sha256(loaded + after), run.Sha256(saved + after)) << after << " ticks after the load";
  }
  // The first slot's picture: the empty slot's on the save screen, the save's thumbnail (the
  // dusk scene, far from the empty slot's grey) on the load screen.
  constexpr int kThumbX = 110, kThumbY = 90;
  const RunRgb empty = Pixel(run, test::kSaveDetourTick + test::kSlotAfter - 2, kThumbX, kThumbY);
  const RunRgb thumb = Pixel(run, test::kLoadDetourTick + test::kSlotAfter - 2, kThumbX, kThumbY);
  EXPECT_GT(std::abs(thumb.r - empty.r) + std::abs(thumb.g - empty.g) + std::abs(thumb.b - empty.b), 30);
}

// Continuing from the title: "つづきから", dimmed while there is no save, is lit once the game
// was saved on the save screen and the window's close went back to the title; it opens the
// load screen, and the first slot loads the game: from the first picture after the load on,
// the pictures are those that followed the save.
TEST(PlayThrough, ContinuingFromTheTitleThroughTheLoadScreen) {
  const test::PlayPath path = test::ContinuePath();
  const PlayRun run(path, path.ticks, 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  EXPECT_NE(run.state.find(R"({"kind":"exit","caption":"夕焼けの丘","text":"ゲームを終了しますか？",)"
                           R"("buttons":["終了する","タイトルへ","キャンセル"],"answer":"no"})"),
            std::string::npos);
  // A point of the button's face left of its caption: dimmed ("*OnLock") at the start, as
  // lit as the others once the save exists.
  constexpr int kFaceX = 250;
  const RunRgb dimmed = Pixel(run, 9, kFaceX, test::kContinueY);
  const RunRgb lit = Pixel(run, test::kContinueTick - 1, kFaceX, test::kContinueY);
  const RunRgb start = Pixel(run, test::kContinueTick - 1, kFaceX, test::kStartY);
  EXPECT_GT(lit.r + lit.g + lit.b, dimmed.r + dimmed.g + dimmed.b + 90);
  EXPECT_GT(lit.b, 150) << "the face's blue";
  EXPECT_GT(start.b, 150);
  const int saved = test::kSaveDetourTick + test::kGameAgainAfter, loaded = test::kContinueTick + test::kContinueGameAfter;
  EXPECT_NE(run.Sha256(saved), run.Sha256(loaded - 2)) << "the load screen before the load";
  for (int after = 0; after <= 6; ++after) {
    EXPECT_FALSE(run.Sha256(saved + after).empty());
    EXPECT_EQ(run.Sha256(loaded + after), run.Sha256(saved + after)) << after << " ticks after the load";
  }
  EXPECT_TRUE(run.Has("story_on", "1")) << "the story again";
}

// In the backlog a click on the first page's line plays its voice again: the sound of the run
// is the sound of the same run without that click up to the click, and louder from there on.
TEST(PlayThrough, TheBacklogPlaysTheFirstLinesVoiceAgain) {
  const test::PlayPath path = test::SeaPath();
  const std::string lineClick =
      test::At("click", test::kLogLineX, test::kLogLineY, test::kLogDetourTick + test::kLogLineAfter);
  test::PlayPath without = path;
  const size_t at = without.input.find(lineClick);
  ASSERT_NE(at, std::string::npos);
  without.input.erase(at, lineClick.size());
  const int ticks = test::kLogDetourTick + test::kLogLeaveAfter;
  const PlayRun clicked(path, ticks, 0, true), unclicked(without, ticks, 0, true);
  EXPECT_EQ(clicked.status, 0);
  EXPECT_EQ(unclicked.status, 0);
  EXPECT_NE(clicked.state.find("\"errors\": []"), std::string::npos) << clicked.state;
  const std::string a = clicked.out.Read("mix.raw"), b = unclicked.out.Read("mix.raw");
  ASSERT_EQ(a.size(), b.size());
  size_t first = 0;
  while (first < a.size() && a[first] == b[first]) ++first;
  // 44100 frames of 4 bytes a second, 25 ms a tick: nothing differs before the backlog scrolled.
  constexpr size_t kBytesPerTick = 44100 * 4 / 40;
  EXPECT_GE(first, static_cast<size_t>(test::kLogDetourTick + test::kWheelAfter) * kBytesPerTick);
  ASSERT_LT(first, a.size()) << "the voice was not played again";
  double energy = 0;
  size_t samples = 0;
  for (size_t i = first & ~size_t{1}; i + 1 < a.size(); i += 2, ++samples) {
    const int sa = static_cast<int16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
    const int sb = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
    energy += static_cast<double>(sa - sb) * (sa - sb);
  }
  EXPECT_GT(energy / static_cast<double>(samples), 1000.0 * 1000.0) << "the voice heard, not a rounding step";
}

// The sound of a run between two times (seconds): its root mean square, over both channels.
double Rms(const std::string& raw, double from, double to) {
  constexpr size_t kBytesPerSecond = 44100 * 4;
  const size_t begin = static_cast<size_t>(from * kBytesPerSecond) & ~size_t{3};
  const size_t end = std::min(raw.size(), static_cast<size_t>(to * kBytesPerSecond) & ~size_t{3});
  double sum = 0;
  for (size_t i = begin; i + 1 < end; i += 2) {
    const int v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
    sum += static_cast<double>(v) * v;
  }
  return end > begin ? std::sqrt(sum / static_cast<double>((end - begin) / 2)) : 0;
}

// The music as the story plays it: faded in from silence as the first scene comes up and heard
// under the pages, faded out with the picture at the end, so that the title is silent; and the
// feature scene opened from the title after that ending plays its music again (at full volume,
// though the ending left the channel at 0).
TEST(PlayThrough, TheMusicIsHeardInTheStoryAndAfterItsEnd) {
  test::PlayPath path = test::SeaPath();
  const int extras = path.ticks + 2;
  path.input += "move:" + std::to_string(test::kExtrasX) + "," + std::to_string(test::kExtrasY) + "@" +
                std::to_string(extras - 2) + " click:" + std::to_string(test::kExtrasX) + "," +
                std::to_string(test::kExtrasY) + "@" + std::to_string(extras);
  const PlayRun run(path, extras + 110, 0, true);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.state.find("\"errors\": []"), std::string::npos) << run.state;
  const std::string raw = run.out.Read("mix.raw");
  constexpr double kTick = 0.025;
  // Between the save and the load of the first page (ticks 200 to 240) the music plays alone.
  EXPECT_GT(Rms(raw, 200 * kTick, 240 * kTick), 1000.0) << "the story's music";
  // The title after the ending, until "おまけ" (tick `extras` begins at (extras - 1) x 25 ms).
  const double title = (test::kSeaChoiceTick + 200) * kTick;
  EXPECT_LT(Rms(raw, title, (extras - 2) * kTick), 50.0) << "the title is silent";
  // The feature scene's music alone after its chime and its first line's voice.
  EXPECT_GT(Rms(raw, extras * kTick + 2.2, extras * kTick + 2.7), 1000.0) << "the feature scene's music after the ending";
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
  EXPECT_TRUE(run.Has("story_best", "270")) << "seven pages and home's 200";
  const platform::GameFileSystem files(run.game.path());
  EXPECT_TRUE(files.IsFile("SaveData\\SaveData1.svd")) << "S saved";
  EXPECT_FALSE(files.IsFile("SaveData\\SaveData0.svd")) << "nothing saved on the screen";
  // The window's close asked, and the game played on.
  EXPECT_NE(run.state.find(R"({"kind":"exit","caption":"夕焼けの丘","text":"ゲームを終了しますか？",)"
                           R"("buttons":["終了する","タイトルへ","キャンセル"],"answer":"cancel"})"),
            std::string::npos);
  // "セーブしました" at the top right for a while after S (tick 200): the notice's dark plate over
  // the sky; none once L (tick 224) loaded that save; again after F5 (tick 420), fading in.
  auto plate = [&run](int tick) {
    const RunRgb c = Pixel(run, tick, 460, 20);
    return c.r + c.g + c.b;
  };
  EXPECT_LT(plate(219) + 100, plate(199)) << "the notice after S";
  EXPECT_EQ(plate(229), plate(199)) << "no notice in the game loaded from that save";
  EXPECT_LT(plate(427) + 50, plate(416)) << "the notice after F5";
  // F5 saved to the first quick slot, F9 loaded it back from the quick-load list.
  EXPECT_TRUE(files.IsFile("SaveData\\QuickSaveData0.svd"));
  EXPECT_NE(run.state.find(R"({"kind":"quickload","caption":"クイックロード","answer":"ok","text":"QuickSaveData0.svd"})"),
            std::string::npos);
  // The settings changed in the dialog are the user's settings written at the end.
  EXPECT_NE(run.state.find(R"({"kind":"settings","caption":"コンフィグ設定","answer":"ok","text":""})"),
            std::string::npos);
  const std::string settings = run.game.Read("GameData/System/config.txt");
  EXPECT_NE(settings.find("BGMVolume=127\r\n"), std::string::npos) << settings;

  ExpectGolden(run, 149, "chapter1-page1.png");
  ExpectGolden(run, test::kHomeChoiceTick + 117, "home-ending.png");
  ExpectGolden(run, test::kHomeChoiceTick + 356, "title.png");
}

}  // namespace
}  // namespace kel
