// Runs the real kelimage program and loads every picture it writes through the image object.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Stream.h"
#include "graphics/ARGB8888.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

int RunKelimage(const std::string& args) {
  std::string command = std::string("'") + KELIMAGE_PATH + "' " + args + " > /dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KelimageTest, DemoPicturesLoadInEveryFormat) {
  test::TempDir dir;
  ASSERT_EQ(RunKelimage("demo '" + (dir / "image").string() + "'"), 0);
  struct Case {
    const char* name;
    int width, height;
    bool alpha;
  };
  for (Case c : {Case{"bg.png", 640, 480, false}, Case{"bg.jpg", 640, 480, false}, Case{"panel.bmp", 600, 120, false},
                 Case{"button.png", 160, 40, true}, Case{"chara.argb", 200, 300, true}, Case{"badge.argb", 64, 64, true}}) {
    MemoryStream stream(dir.Read(std::string("image/") + c.name));
    TARGB8888 image;
    ASSERT_TRUE(image.LoadFromStream(&stream, c.name)) << c.name;
    EXPECT_EQ(image.GetWidth(), c.width) << c.name;
    EXPECT_EQ(image.GetHeight(), c.height) << c.name;
    EXPECT_EQ(image.HasAlpha(), c.alpha) << c.name;
  }
  // The character's shape lives in its mask: solid inside, clear at the corner.
  MemoryStream chara(dir.Read("image/chara.argb"));
  TARGB8888 image;
  ASSERT_TRUE(image.LoadArgbFromStream(&chara));
  EXPECT_GE(image.GetPixel(100, 90) >> 24, 250u);
  EXPECT_LE(image.GetPixel(2, 2) >> 24, 5u);
}

// The engine screens' faces carry their names beside the pictogram, the headings theirs over
// a gold rule, and the notice its words: letters in the faces' white or the headings' gold
// where the pictures are otherwise of one colour.
TEST(KelimageTest, ScreensPicturesAreLettered) {
  test::TempDir dir;
  ASSERT_EQ(RunKelimage("demo '" + (dir / "image").string() + "'"), 0);
  struct Case {
    const char* name;
    int width, height, x1, y1, x2, y2;  // the letters' area
    uint32_t letters;                    // their colour, RGB
  };
  for (Case c : {Case{"menu_save.png", 160, 40, 56, 8, 150, 32, 0xF5F5F5}, Case{"menu_log.png", 160, 40, 52, 8, 150, 32, 0xF5F5F5},
                 Case{"heading_save.png", 400, 64, 100, 0, 300, 36, 0xFFE0A0},
                 Case{"heading_load.png", 400, 64, 0, 44, 400, 64, 0xEBEBF0},
                 Case{"saved.png", 176, 36, 8, 6, 168, 30, 0xFFE0A0}}) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(dir.Read(std::string("image/") + c.name));
    TARGB8888 image;
    ASSERT_TRUE(image.LoadFromStream(&stream, c.name));
    ASSERT_EQ(image.GetWidth(), c.width);
    ASSERT_EQ(image.GetHeight(), c.height);
    int letters = 0;
    for (int y = c.y1; y < c.y2; ++y)
      for (int x = c.x1; x < c.x2; ++x) letters += (image.GetPixel(x, y) & 0xFFFFFF) == c.letters;
    EXPECT_GT(letters, 40);
  }
}

TEST(KelimageTest, Usage) {
  EXPECT_EQ(RunKelimage("--help"), 0);
  EXPECT_EQ(RunKelimage(""), 2);
  EXPECT_EQ(RunKelimage("draw x"), 2);
}

}  // namespace
}  // namespace kel
