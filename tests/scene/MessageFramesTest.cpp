// Typed pages composed into a frame with the pinned font, as the player shows them:
// horizontal text with a colour and a size change, ruby over its base, and vertical
// lines. Each picture is pinned by its hash; the probes say what it shows, so a changed
// hash can be read.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/SystemData.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/SystemFontCache.h"
#include "platform/Cp932.h"
#include "platform/GlyphRasterizer.h"
#include "scene/MessageLib.h"

namespace kel {
namespace {

constexpr int kFrameW = 320, kFrameH = 160;
constexpr uint32_t kBack = 0xFF203040u;

class MessageFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(platform::kPinnedFontFile)) GTEST_SKIP() << "pinned font file missing";
    InitSystemConfig();
    SystemConfig().ScreenWidth = kFrameW;
    SystemConfig().ScreenHeight = kFrameH;
    GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
    frame.SetSize(kFrameW, kFrameH);
  }
  void TearDown() override {
    GlyphCache().SetRasterizer(nullptr);
    InitSystemConfig();
  }
  // The window at (10, 10), its text typed at once, drawn over the background.
  const TARGB8888& Compose(TMessageLib& window, std::string_view utf8) {
    window.MoveTo(10, 10, 0, 100, 100, 0, 0);
    window.Show();
    window.DefaultSpeed = 0;
    window.AddText(platform::Utf8ToCp932(utf8));
    window.Draw(&frame, 0xFFFFFFFFu, 0, 0, 1, 1, 0);
    frame.Render(kBack, false, 0, 0, 1, 1, 0, 0x20000);
    // KEL_DUMP names a folder that gets each picture as a BMP file, to look at.
    if (const char* dump = std::getenv("KEL_DUMP")) {
      MemoryStream bmp;
      frame.FrameImage().SaveToStream(&bmp);
      const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      if (std::FILE* f = std::fopen((std::string(dump) + "/" + name + ".bmp").c_str(), "wb")) {
        std::fwrite(bmp.Bytes().data(), 1, bmp.Bytes().size(), f);
        std::fclose(f);
      }
    }
    return frame.FrameImage();
  }
  uint32_t At(int x, int y) { return *frame.FrameImage().Bitmap()->Pixel(x, y) & 0xFFFFFFu; }
  // Pixels of the frame in [x1, x2) × [y1, y2) that are not the background.
  int Ink(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += At(x, y) != (kBack & 0xFFFFFFu);
    return n;
  }
  // Pixels of exactly that colour.
  int Count(int x1, int y1, int x2, int y2, uint32_t rgb) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += At(x, y) == rgb;
    return n;
  }

  TARGB8888CellDraw frame;
};

TEST_F(MessageFramesTest, HorizontalPage) {
  TMessageLib window;
  window.SetWindowRect(0, 0, 300, 140);
  window.SetFontSize(24, 24);
  Compose(window, "あいう[c,$ffff4040]赤[c]です。[n]Text [s,32,32]Big[s] end");
  // Line 1 at y 10..33: three kana, each in its 24-pixel cell from x 10.
  for (int k = 0; k < 3; ++k) EXPECT_GT(Ink(10 + 24 * k, 10, 34 + 24 * k, 34), 20) << k;
  // The fourth cell is the red kanji: red ink there, none white.
  EXPECT_GT(Count(82, 10, 106, 34, 0xFF4040), 20);
  EXPECT_EQ(Count(82, 10, 106, 34, 0xFFFFFF), 0);
  // Nothing right of the line's end ("。" ends at 10 + 7 × 24).
  EXPECT_EQ(Ink(178, 10, 310, 34), 0);
  // Line 2 from y 34: "Text " in half cells, then "Big" in 32-pixel cells (their 16-pixel
  // halves), reaching below the 24-pixel line.
  EXPECT_GT(Ink(10, 34, 58, 58), 20);
  EXPECT_GT(Ink(70, 58, 118, 66), 0);   // the tall word hangs below y 58
  EXPECT_EQ(Ink(10, 58, 70, 66), 0);    // the small one does not
  EXPECT_EQ(frame.FrameImage().GetHash(), "3116DE9329F25365688BA41BAA22FBD57E84AA060215922B8C2E7AFFAF4EE1E8");
}

TEST_F(MessageFramesTest, RubyOverItsBase) {
  TMessageLib window;
  window.SetWindowRect(0, 0, 300, 140);
  window.SetFontSize(24, 24);
  Compose(window, "[p,0,20][rs,12,12][rb,漢字,かんじ]です");
  // The base at y 30..53 from x 10; the ruby (12-pixel cells) 8 pixels above the base's
  // top, centred over the two characters' 48 pixels.
  EXPECT_GT(Ink(10, 30, 58, 54), 40);
  EXPECT_GT(Ink(10, 22, 58, 30), 10);
  EXPECT_EQ(Ink(10, 10, 310, 20), 0);   // nothing above the ruby
  EXPECT_EQ(Ink(106, 22, 310, 30), 0);  // no ruby over "です"
  EXPECT_EQ(frame.FrameImage().GetHash(), "0EAE47CDEFAF822FFA3F2E409524E1321E874350A4236BC7608A263CB9ABCE11");
}

TEST_F(MessageFramesTest, VerticalLines) {
  TMessageLib window;
  window.SetWindowRect(0, 0, 120, 140);
  window.SetVertical(true);
  window.SetFontSize(24, 24);
  Compose(window, "縦書き。[n]二行目");
  // The first line is the rightmost column (x 10 + 120 - 24 = 106), four characters down.
  for (int k = 0; k < 4; ++k) EXPECT_GT(Ink(106, 10 + 24 * k, 130, 34 + 24 * k), 5) << k;
  // The second line left of it, three characters.
  for (int k = 0; k < 3; ++k) EXPECT_GT(Ink(82, 10 + 24 * k, 106, 34 + 24 * k), 5) << k;
  EXPECT_EQ(Ink(82, 82, 106, 140), 0);
  EXPECT_EQ(Ink(10, 10, 82, 150), 0);
  EXPECT_EQ(frame.FrameImage().GetHash(), "4EFA08317CE80B0F3166D9828FB6FC12D4CFBBAA01F700277822DE5BBDDE993E");
}

}  // namespace
}  // namespace kel
