// The halt screens as the display shows them: the last picture of the game with the halt
// text written over it in light yellow on black. Recorded hashes of both screens, and pixel
// checks that say what those pictures show, so that a changed hash can be read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/app/PngRead.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using Files = std::vector<tools::ArchiveEntry>;

constexpr uint32_t kBackdrop = 0xFF3060A0;

// A backdrop over the whole picture, then either an error or a long wait.
Files HaltGame(bool error) {
  const std::string script = std::string("@@reset\r\n@@top\r\n\\gvar,img,bg\r\n\\scp,bg\r\n\\l,\"bg.bmp\"\r\n") +
                             "\\p,0,0,0,0\r\n\\e,0\r\n\\wait,100\r\n" +
                             (error ? "\\jmp,@@nowhere\r\n" : "\\wait,999999\r\n");
  return {{"StartUp.s", script}, {"bg.bmp", test::SolidBmp(640, 480, kBackdrop)}};
}

struct HaltRgb {
  int r, g, b;
  bool operator==(const HaltRgb&) const = default;
};

HaltRgb HaltPixel(const test::RgbaImage& image, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

// Pixels of the text colour and of the brush in rows [top, top + 12) from x = 20 on.
struct TextRow {
  int ink = 0, brush = 0, left = 1 << 30, right = -1;
};
TextRow ReadTextRow(const test::RgbaImage& image, int top) {
  TextRow row;
  for (int y = top; y < top + 12; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const HaltRgb p = HaltPixel(image, x, y);
      if (p == HaltRgb{0xFF, 0xFF, 0x88}) ++row.ink;
      if (p == HaltRgb{0, 0, 0}) {
        ++row.brush;
        row.left = std::min(row.left, x);
        row.right = std::max(row.right, x);
      }
    }
  }
  return row;
}

// The last picture the rig's display showed.
test::RgbaImage LastFrame(test::EngineRig& rig, const std::filesystem::path& folder, std::string* sha) {
  test::RgbaImage image;
  const std::vector<RecordedFrame> frames = rig.display.Frames();
  EXPECT_FALSE(frames.empty());
  if (frames.empty()) return image;
  if (sha) *sha = frames.back().sha256;
  EXPECT_TRUE(test::ReadPng(folder / frames.back().file, image));
  return image;
}

TEST(HaltScreen, ScriptErrorWritesTheLogOverTheLastPicture) {
  test::EngineRig rig(HaltGame(true));
  rig.composing = true;
  ASSERT_TRUE(rig.display.RecordFrames(rig.dir / "frames", 1));
  ASSERT_TRUE(rig.Start());
  for (int i = 0; i < 20 && rig.System().HaltMode == kHaltNone; ++i) rig.Step();
  ASSERT_EQ(rig.System().HaltMode, kHaltScriptError);
  std::string sha;
  const test::RgbaImage image = LastFrame(rig, rig.dir / "frames", &sha);
  ASSERT_EQ(image.width, 640);
  // "■スクリプトエラー" at (20, 100), the log's first line at (20, 150), then one line
  // every 12 pixels; the rest of the picture is the game's.
  const TextRow title = ReadTextRow(image, 100);
  EXPECT_GT(title.ink, 40);
  EXPECT_EQ(title.left, 20);
  const TextRow firstLine = ReadTextRow(image, 150);
  EXPECT_GT(firstLine.ink, 100);
  EXPECT_EQ(firstLine.left, 20);
  EXPECT_GT(firstLine.right, title.right);  // the error line is the longer one
  EXPECT_EQ(ReadTextRow(image, 162).brush, 0);  // the log's second line is empty
  EXPECT_GT(ReadTextRow(image, 174).ink, 20);   // the thread's name
  EXPECT_EQ((HaltPixel(image, 10, 105)), (HaltRgb{0x30, 0x60, 0xA0}));
  EXPECT_EQ((HaltPixel(image, 600, 400)), (HaltRgb{0x30, 0x60, 0xA0}));
  EXPECT_EQ(ReadTextRow(image, 112).brush + ReadTextRow(image, 112).ink, 0);  // between the title and the log
  EXPECT_EQ(sha, "6f01b3bd0e36a6e9492a560e84ff0a01e4a99a551f200725563d544c0fd38aa7")
      << "the script-error screen changed";

  // Refreshed at the halt pace while the window is active; a reset ends it with a full picture.
  EXPECT_EQ(rig.System().FrameInterval(), 100);
  rig.System().Reset({}, {});
  rig.Step();
  const test::RgbaImage after = LastFrame(rig, rig.dir / "frames", nullptr);
  EXPECT_EQ(ReadTextRow(after, 100).ink, 0);
}

TEST(HaltScreen, StoppedShowsBothPositions) {
  test::EngineRig rig(HaltGame(false));
  rig.composing = true;
  ASSERT_TRUE(rig.display.RecordFrames(rig.dir / "frames", 1));
  ASSERT_TRUE(rig.Start());
  rig.Step(10);
  rig.System().HaltMode = kHaltStopped;
  rig.Step();
  std::string sha;
  const test::RgbaImage image = LastFrame(rig, rig.dir / "frames", &sha);
  ASSERT_EQ(image.width, 640);
  // "■停止中" at (20, 100), the caller at (20, 150), the current position at (20, 170).
  const TextRow title = ReadTextRow(image, 100);
  EXPECT_GT(title.ink, 20);
  EXPECT_EQ(title.left, 20);
  EXPECT_GT(ReadTextRow(image, 150).ink, 100);
  EXPECT_GT(ReadTextRow(image, 170).ink, 100);
  for (int x = 0; x < image.width; ++x)  // between the two positions: the picture
    ASSERT_EQ((HaltPixel(image, x, 165)), (HaltRgb{0x30, 0x60, 0xA0})) << x;
  EXPECT_EQ(sha, "b5e69e3f1d34f668e651a165597e1e206cfbad160f1cc76202bf105e9a2c465b") << "the stopped screen changed";
}

// kelrun writes the script-error screen as the last picture of a run that halts on an error.
TEST(HaltScreen, KelrunFramesEndOnTheScriptErrorScreen) {
  test::TempDir game, out;
  std::filesystem::create_directories(game / "GameData");
  Files files = HaltGame(true);
  files.push_back({"System\\etc\\Game.dat", "GameTitle=Rig\r\nScreenWidth=640\r\nScreenHeight=480\r\n"});
  tools::WriteArchiveFiles(game / "GameData" / "data0.pack", files, {});
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks 50 --frames " +
                              (out / "frames").string() + " --dump-state " + (out / "state.json").string() +
                              " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 3);
  const std::string state = out.Read("state.json");
  static const std::regex entry(R"re(\{"tick":\d+,"file":"([^"]+)","sha256":"[0-9a-f]+"\})re");
  std::string last;
  for (std::sregex_iterator i(state.begin(), state.end(), entry), end; i != end; ++i) last = (*i)[1];
  test::RgbaImage image;
  ASSERT_TRUE(test::ReadPng(out / "frames" / last, image)) << state;
  EXPECT_GT(ReadTextRow(image, 100).ink, 40);
  EXPECT_GT(ReadTextRow(image, 150).ink, 100);
  EXPECT_EQ((HaltPixel(image, 600, 400)), (HaltRgb{0x30, 0x60, 0xA0}));
}

}  // namespace
}  // namespace kel
