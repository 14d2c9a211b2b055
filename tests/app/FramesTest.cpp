// Shown pictures written as PNG files: the recorder against libpng's decoder, and
// kelrun --frames end to end.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/FrameRecorder.h"
#include "foundation/Sha256.h"
#include "graphics/ARGB8888.h"
#include "tests/app/PngRead.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

// Folds a hex digest to lower case so it compares equal to the recorder's digests however
// Sha256Hex cases its letters; each char goes through unsigned char because std::tolower is
// undefined for negative values.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// With every third picture kept, seven pictures shown at ticks 10 to 16 leave pictures 0, 3 and 6,
// so frames[1] is picture 3 at tick 13.
TEST(FrameRecorder, WritesEveryKthPictureAsTheScreenShowsIt) {
  test::TempDir dir;
  FrameRecorder recorder(dir / "frames", 3);
  ASSERT_TRUE(recorder.Prepare());
  const int w = 7, h = 5;
  std::vector<uint32_t> pixels(w * h);
  // Pixel i gets i in red, 2i in green and 3i in blue (i = 2 gives 0x00020406), and every third
  // pixel also gets a set top byte, which the PNG must drop.
  for (int i = 0; i < w * h; ++i) pixels[i] = 0x00010203u * static_cast<uint32_t>(i) + (i % 3 == 0 ? 0x80000000u : 0);
  for (int shown = 0; shown < 7; ++shown) {
    recorder.SetTick(10 + shown);
    // Pixel 0 changes with each picture so that no two recorded pictures are alike; after the loop
    // the vector holds picture 6, the one read back below.
    pixels[0] = 0xFF000000u | static_cast<uint32_t>(shown);
    recorder.Record(pixels.data(), w, h);
  }
  ASSERT_TRUE(recorder.Error().empty()) << recorder.Error();
  const auto& frames = recorder.Frames();
  ASSERT_EQ(frames.size(), 3u);  // pictures 0, 3 and 6
  EXPECT_EQ(frames[1].file, "frame-000003.png");
  EXPECT_EQ(frames[1].tick, 13);

  test::RgbaImage image;
  ASSERT_TRUE(test::ReadPng(dir / "frames" / "frame-000006.png", image));
  ASSERT_EQ(image.width, w);
  ASSERT_EQ(image.height, h);
  for (int i = 0; i < w * h; ++i) {
    const uint32_t p = pixels[i];
    EXPECT_EQ(image.rgba[i * 4 + 0], (p >> 16) & 0xFF) << i;
    EXPECT_EQ(image.rgba[i * 4 + 1], (p >> 8) & 0xFF) << i;
    EXPECT_EQ(image.rgba[i * 4 + 2], p & 0xFF) << i;
    EXPECT_EQ(image.rgba[i * 4 + 3], 255) << i;  // the top byte is no alpha on the screen
  }
  // The listed hash is of the decoded RGBA bytes with alpha forced to 255, not of the PNG file's
  // bytes.
  EXPECT_EQ(frames[2].sha256, Lower(Sha256Hex(image.rgba.data(), image.rgba.size())));
}

// A folder cannot be made under a regular file, so Prepare fails and leaves a message in Error.
TEST(FrameRecorder, AFolderThatCannotBeMadeIsAnError) {
  test::TempDir dir;
  dir.Write("file", "x");
  FrameRecorder recorder(dir / "file" / "frames", 1);
  EXPECT_FALSE(recorder.Prepare());
  EXPECT_FALSE(recorder.Error().empty());
}

// Each test gets a fresh 64 by 48 game whose script only waits, and a separate folder for kelrun's
// output.
class KelrunFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(game_ / "GameData");
    tools::WriteArchiveFiles(game_ / "GameData" / "data0.pack",
                             {{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,99999\r\n"},
                              {"System\\etc\\Game.dat", "GameTitle=Test\r\nScreenWidth=64\r\nScreenHeight=48\r\n"}},
                             {});
  }
  int Run(const std::string& args) {
    const std::string command = std::string(KELRUN_PATH) + " " + game_.path().string() + " " + args +
                                " --dump-state " + (out_ / "state.json").string() + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    // A run killed by a signal gives -1, which no exit status can equal.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  test::TempDir game_, out_;
};

// Five ticks kept every second picture give pictures 0, 2 and 4; pictures 1 and 5 must not be
// written.
TEST_F(KelrunFramesTest, WritesTheShownFramesAndListsThemInTheState) {
  const auto frames = out_ / "frames";
  ASSERT_EQ(Run("--ticks 5 --frames " + frames.string() + " --frame-every 2"), 0);
  const std::string state = out_.Read("state.json");
  for (int shown : {0, 2, 4}) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", shown);
    test::RgbaImage image;
    ASSERT_TRUE(test::ReadPng(frames / name, image)) << name;
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // Nothing draws yet: the cleared back buffer, opaque black.
    std::vector<uint8_t> black(64 * 48 * 4, 0);
    // Alpha is every fourth byte, starting at offset 3.
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    EXPECT_EQ(image.rgba, black);
    // The start-up shows pictures of its own (the display's first, the reset's) in tick 1.
    const std::string entry = std::string(",\"file\":\"") + name +
                              "\",\"sha256\":\"" + Lower(Sha256Hex(image.rgba.data(), image.rgba.size())) + "\"}";
    EXPECT_NE(state.find(entry), std::string::npos) << entry << "\n" << state;
  }
  EXPECT_FALSE(std::filesystem::exists(frames / "frame-000001.png"));
  EXPECT_FALSE(std::filesystem::exists(frames / "frame-000005.png"));
}

TEST_F(KelrunFramesTest, APictureAScriptShowsIsInTheFrame) {
  TARGB8888 picture;
  picture.SetSize(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) *picture.Bitmap()->Pixel(x, y) = x < 3 ? 0xFF3060C0u : 0xFFE02010u;
  MemoryStream bmp;
  ASSERT_TRUE(picture.SaveToStream(&bmp));
  tools::WriteArchiveFiles(game_ / "GameData" / "data0.pack",
                           {{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,img,pic\r\n\\scp,pic\r\n\\l,\"pic.bmp\"\r\n"
                                          "\\p,20,10,0,0\r\n\\e\r\n\\wait,99999\r\n"},
                            {"pic.bmp", bmp.TakeBytes()},
                            {"System\\etc\\Game.dat", "GameTitle=Test\r\nScreenWidth=64\r\nScreenHeight=48\r\n"}},
                           {});
  const auto frames = out_ / "frames";
  // Past the blend-in that follows the start-up's full redraw.
  ASSERT_EQ(Run("--ticks 30 --frames " + frames.string() + " --frame-every 29"), 0);
  test::RgbaImage image;
  ASSERT_TRUE(test::ReadPng(frames / "frame-000029.png", image));
  ASSERT_EQ(image.width, 64);
  auto rgb = [&](int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * 64 + x) * 4];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  // Drawn at (20, 10), the 6 by 4 picture covers x 20 to 25 and y 10 to 13: the corners of each
  // half are checked, then one pixel past each edge must be black.
  EXPECT_EQ(rgb(20, 10), 0x3060C0u);
  EXPECT_EQ(rgb(22, 13), 0x3060C0u);
  EXPECT_EQ(rgb(23, 10), 0xE02010u);
  EXPECT_EQ(rgb(25, 13), 0xE02010u);
  EXPECT_EQ(rgb(26, 10), 0u);
  EXPECT_EQ(rgb(19, 10), 0u);
  EXPECT_EQ(rgb(20, 14), 0u);
  EXPECT_EQ(rgb(20, 9), 0u);
}

TEST_F(KelrunFramesTest, WithoutFramesTheListIsEmpty) {
  ASSERT_EQ(Run("--ticks 2"), 0);
  // With no --frames the state still holds the frames key, as an empty list.
  EXPECT_NE(out_.Read("state.json").find("\"frames\": []"), std::string::npos);
}

TEST_F(KelrunFramesTest, RefusesBadFrameOptions) {
  // Bad options end with status 2: --frames with no folder, a kept-every of 0, and --frame-every
  // without --frames; a frames path that is a file ends with status 1.
  EXPECT_EQ(Run("--ticks 1 --frames"), 2);
  EXPECT_EQ(Run("--ticks 1 --frames " + (out_ / "f").string() + " --frame-every 0"), 2);
  EXPECT_EQ(Run("--ticks 1 --frame-every 2"), 2);
  out_.Write("file", "x");
  EXPECT_EQ(Run("--ticks 1 --frames " + (out_ / "file").string()), 1);
}

}  // namespace
}  // namespace kel
