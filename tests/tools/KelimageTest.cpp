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

TEST(KelimageTest, Usage) {
  EXPECT_EQ(RunKelimage("--help"), 0);
  EXPECT_EQ(RunKelimage(""), 2);
  EXPECT_EQ(RunKelimage("draw x"), 2);
}

}  // namespace
}  // namespace kel
