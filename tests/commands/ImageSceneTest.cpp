// Pictures from the scripts to the frame: image objects made through the real parts
// factory load pictures and animations from the data files, move, fade, change motion under
// the mouse through the animation's own hit areas, and keep drawing when swapped.

#include <gtest/gtest.h>

#include "commands/ObjectCommandSets.h"
#include "animation/AnimationBMP.h"
#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/KelGraphic.h"
#include "platform/Window.h"
#include "tests/engine/ScriptHarness.h"
#include "tools/AnimationWriter.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

constexpr uint32_t kBlue = 0xFF3060C0, kRed = 0xFFE02010, kGreen = 0xFF20C040;

std::string Bmp(int w, int h, uint32_t colour) { return test::SolidBmp(w, h, colour); }

TABMPKey ColourKey(uint8_t kind, uint32_t colour, int16_t size, uint32_t time) {
  TABMPKey k;
  k.Time = time;
  k.Kind = kind;
  k.Blend = 1;
  k.SizeX = k.SizeY = size;
  k.MulColor = colour & 0xFFFFFF;
  k.Opacity = 255;
  return k;
}

// Two motions, "*OffMouse" (red) and "*OnMouse" (green): an 8 x 8 square each, and a hit
// area over it.
std::string HoverAnimation() {
  TABMPData10 data;
  data.Width = data.Height = 8;
  data.SetCount(2);
  const std::pair<const char*, uint32_t> motions[] = {{"*OffMouse", kRed}, {"*OnMouse", kGreen}};
  for (size_t m = 0; m < 2; ++m) {
    TABMPMotion10& motion = data.Motion(m);
    motion.MotionName = motions[m].first;
    motion.SetCount(2);
    for (size_t l = 0; l < 2; ++l) {
      const uint8_t kind = l == 0 ? 1 : 6;
      motion.Layer(l).Keys = {ColourKey(kind, motions[m].second, 8, 0), ColourKey(kind, motions[m].second, 8, 100000)};
    }
  }
  return WriteAnimationFile(data, {});
}

class ImageSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 64;
    SystemConfig().ScreenHeight = 48;
    InstallDataFiles(&lookup_);
    // Scripts come from the harness, pictures from the game folder.
    auto scripts = h.services.resolveDataName;
    h.services.resolveDataName = [this, scripts](std::string_view name) {
      std::string found = scripts(name);
      return found.empty() ? lookup_.ResolveDataName(name) : found;
    };
    h.services.parts = &h.headless.graphicParts;
    InstallObjectCommands(h.Script().ObjectCommands());
    h.inputDevice.SetClientSize(64, 48);
    h.dir.Write("blue.bmp", Bmp(4, 3, kBlue));
    h.dir.Write("red.bmp", Bmp(2, 2, kRed));
    h.dir.Write("hover.b", HoverAnimation());
  }
  void TearDown() override {
    InstallDataFiles(nullptr);
    InitSystemConfig();
  }
  // Runs frames of 100 ms, each drawn as the engine draws it.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      h.Run(1, 100);
      h.Script().DrawScene(0, true, 0x20000, 0, 0, 0, 0, 0);
    }
  }
  uint32_t Pixel(int x, int y) { return h.Script().Graphic().GetBuffer()->GetPixel(x, y) & 0xFFFFFF; }
  void Exec(const std::string& line) { h.Script().ExecCommandText(line); }
  void MoveMouse(int x, int y) {
    platform::Event e;
    e.kind = platform::EventKind::MouseMove;
    e.x = x;
    e.y = y;
    h.input.HandleEvent(e);
  }

  test::ScriptHarness h;
  DataFileLookup lookup_{h.files};
};

TEST_F(ImageSceneTest, AnImageShowsItsPictureWhereItIsAndMoves) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,pic\n\\scp,pic\n\\l,\"blue.bmp\"\n\\p,10,5,0,0\n\\e\n\\stop,@@idle,9999999\n@@idle\n\\ret\n", 0));
  Frames(2);
  ASSERT_EQ(h.FirstError(), "");
  EXPECT_EQ(Pixel(10, 5), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(13, 7), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(9, 5), 0u);
  EXPECT_EQ(Pixel(14, 5), 0u);
  EXPECT_EQ(Pixel(10, 8), 0u);
  // Half of a linear move of 1 s.
  Exec("\\scp,pic\\p,30,25,0,1000");
  Frames(5);
  EXPECT_EQ(Pixel(20, 15), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(19, 15), 0u);
  EXPECT_EQ(Pixel(10, 5), 0u);
  Frames(5);
  EXPECT_EQ(Pixel(30, 25), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(29, 25), 0u);
}

TEST_F(ImageSceneTest, AFadeAtHalfTimeBlendsHalfWay) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,pic\n\\scp,pic\n\\l,\"blue.bmp\"\n\\e\n\\stop,@@idle,9999999\n@@idle\n\\ret\n", 0));
  Frames(20);
  Exec("\\scp,pic\\a,0,1000");
  Frames(5);
  // Opacity 255 to 0 at p = 512: 127.5, rounded away from zero. The reference is the picture
  // drawn at that opacity straight into a compositor.
  TAnimationBMP picture;
  MemoryStream file(Bmp(4, 3, kBlue));
  ASSERT_TRUE(picture.LoadFromStream(&file, "blue.bmp"));
  TARGB8888CellDraw reference;
  reference.SetSize(64, 48);
  TAnimationDrawArgs args;
  args.Target = &reference;
  args.Opacity = 128;
  picture.Draw(args);
  reference.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
  const uint32_t expected = reference.FrameImage().GetPixel(0, 0) & 0xFFFFFF;
  EXPECT_NE(expected, 0u);
  EXPECT_NE(expected, kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(0, 0), expected);
  EXPECT_EQ(Pixel(3, 2), expected);
  Frames(5);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(ImageSceneTest, TheMousePointSwitchesMotionsThroughTheAnimationsHitAreas) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,b\n\\scp,b\n\\l,\"hover.b\"\n\\p,20,10,0,0\n\\e\n\\stop,@@idle,9999999\n@@idle\n\\ret\n", 0));
  MoveMouse(2, 2);
  Frames(2);
  ASSERT_EQ(h.FirstError(), "");
  EXPECT_EQ(Pixel(20, 10), kRed & 0xFFFFFF);
  EXPECT_EQ(Pixel(27, 17), kRed & 0xFFFFFF);
  EXPECT_EQ(Pixel(28, 10), 0u);
  MoveMouse(25, 15);
  Frames(2);
  EXPECT_EQ(Pixel(20, 10), kGreen & 0xFFFFFF);
  MoveMouse(31, 15);
  Frames(2);
  EXPECT_EQ(Pixel(20, 10), kRed & 0xFFFFFF);
}

TEST_F(ImageSceneTest, SwappedImagesKeepDrawing) {
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,a,b\n\\scp,a\n\\l,\"blue.bmp\"\n\\e\n\\scp,b\n\\l,\"red.bmp\"\n"
                          "\\p,40,30,0,0\n\\e\n\\swap,a,b\n\\stop,@@idle,9999999\n@@idle\n\\ret\n",
                          0));
  Frames(2);
  ASSERT_EQ(h.FirstError(), "");
  EXPECT_EQ(Pixel(0, 0), kBlue & 0xFFFFFF);
  EXPECT_EQ(Pixel(41, 31), kRed & 0xFFFFFF);
  // The objects' names now lead to the other pictures.
  Exec("\\scp,a\\p,5,20,0,0");
  Frames(1);
  EXPECT_EQ(Pixel(6, 21), kRed & 0xFFFFFF);
  EXPECT_EQ(Pixel(41, 31), 0u);
  EXPECT_EQ(Pixel(0, 0), kBlue & 0xFFFFFF);
}

}  // namespace
}  // namespace kel
