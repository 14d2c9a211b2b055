// Picture placement in the window and the pointer's way back.

#include "platform/Placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kel::platform {
namespace {

TEST(Placement, Table) {
  struct Case {
    int pw, ph, ow, oh;
    int x, y, w, h;
  };
  const Case cases[] = {
      {800, 600, 800, 600, 0, 0, 800, 600},          // a window at the picture's size
      {800, 600, 1600, 1200, 0, 0, 1600, 1200},      // HiDPI: twice the pixels
      {800, 600, 1920, 1080, 240, 0, 1440, 1080},    // 4:3 on 16:9: bars left and right
      {1280, 720, 1024, 768, 0, 96, 1024, 576},      // 16:9 on 4:3: bars above and below
      {640, 480, 1366, 768, 171, 0, 1024, 768},      // odd margins round toward zero
      {3, 3, 10, 7, 1, 0, 7, 7},                     // the deciding side fills exactly
      {800, 600, 0, 0, 0, 0, 0, 0},                  // minimised: nothing to draw into
      {0, 600, 800, 600, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Placement p = PlacePicture(c.pw, c.ph, c.ow, c.oh, c.ow, c.oh);
    EXPECT_EQ(p.x, c.x) << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(p.y, c.y) << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(p.width, c.w) << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(p.height, c.h) << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh;
  }
}

TEST(Placement, PointerMapsBackThroughTheSamePlacement) {
  // 800 x 600 picture, full screen on a 1920 x 1080 HiDPI desktop reported as 960 x 540 points.
  const Placement p = PlacePicture(800, 600, 1920, 1080, 960, 540);
  int x = 0, y = 0;
  MapWindowPoint(p, 120, 0, x, y);  // the picture's top-left corner (240 px)
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  MapWindowPoint(p, 480, 270, x, y);  // the centre
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  MapWindowPoint(p, 839, 539, x, y);  // last point of the picture
  EXPECT_EQ(x, 798);
  EXPECT_EQ(y, 598);
  MapWindowPoint(p, 0, 0, x, y);  // in the left bar: left of the picture
  EXPECT_LT(x, 0);
  // The identity for a plain window.
  const Placement plain = PlacePicture(640, 480, 640, 480, 640, 480);
  for (int v : {0, 1, 320, 639}) {
    MapWindowPoint(plain, v, v * 3 / 4, x, y);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, v * 3 / 4);
  }
  MapWindowPoint(Placement{}, 5, 5, x, y);
  EXPECT_EQ(x, 0);
}

TEST(Placement, ConversionsSaturate) {
  EXPECT_EQ(SaturatingTrunc(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(SaturatingTrunc(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(SaturatingTrunc(std::nan("")), 0);
  EXPECT_EQ(SaturatingTrunc(-2.9), -2);
  const Placement p = PlacePicture(1, 1, 2147483647, 2147483647, 1, 1);
  EXPECT_EQ(p.width, 2147483647);
  int x = 0, y = 0;
  MapWindowPoint(p, 2147483647, -2147483647, x, y);  // no overflow, just far away
  EXPECT_GE(x, 0);
}

}  // namespace
}  // namespace kel::platform
