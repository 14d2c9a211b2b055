/*
 * Checks two clipping helpers against tables of cases, with rectangles written as left, top,
 * right, bottom and the right and bottom edges exclusive. ClipStretchRects cuts a destination
 * rectangle to its target and shrinks the source rectangle in the same proportion; ClipBlitRects
 * moves a 1:1 blit's position and source rectangle into both images. Each case runs on copies, and
 * a true result means nothing is left to draw.
 */
#include "graphics/RectClipping.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

// dstW × dstH is the target's size and srcW × srcH the source image's; wantDst and wantSrc only
// matter when empty is false.
struct StretchCase {
  const char* what;
  IntRect dst;
  int32_t dstW, dstH;
  IntRect src;
  int32_t srcW, srcH;
  bool empty;
  IntRect wantDst, wantSrc;
};

TEST(RectClippingTest, ClipStretchRects) {
  // In "both sides cut, scaled 5:1" the destination is 20 wide and the source 4, so each source
  // column covers 5 target columns: cutting 5 on the left and 5 on the right drops one source
  // column at each end, leaving source 1..3.
  const StretchCase cases[] = {
      {"inside", {1, 1, 5, 5}, 10, 10, {0, 0, 4, 4}, 4, 4, false, {1, 1, 5, 5}, {0, 0, 4, 4}},
      {"left cut 1:1", {-2, 0, 6, 4}, 10, 10, {0, 0, 8, 4}, 8, 4, false, {0, 0, 6, 4}, {2, 0, 8, 4}},
      {"edges given reversed", {6, 4, -2, 0}, 10, 10, {8, 4, 0, 0}, 8, 4, false, {0, 0, 6, 4}, {2, 0, 8, 4}},
      {"both sides cut, scaled 5:1", {-5, 0, 15, 10}, 10, 10, {0, 0, 4, 4}, 4, 4, false, {0, 0, 10, 10}, {1, 0, 3, 4}},
      {"bottom cut, scaled 1:2", {0, 6, 4, 14}, 10, 10, {0, 0, 4, 16}, 4, 16, false, {0, 6, 4, 10}, {0, 0, 4, 8}},
      {"source beyond its image", {0, 0, 8, 8}, 20, 20, {-2, 0, 6, 8}, 4, 8, false, {2, 0, 6, 8}, {0, 0, 4, 8}},
      {"destination right of target", {10, 0, 12, 4}, 10, 10, {0, 0, 2, 4}, 2, 4, true, {}, {}},
      {"destination above target", {0, -8, 4, 0}, 10, 10, {0, 0, 4, 8}, 4, 8, true, {}, {}},
      {"empty destination", {3, 3, 3, 9}, 10, 10, {0, 0, 4, 4}, 4, 4, true, {}, {}},
      {"empty source", {0, 0, 4, 4}, 10, 10, {0, 0, 0, 4}, 4, 4, true, {}, {}},
      {"source outside its image", {0, 0, 4, 4}, 10, 10, {4, 0, 8, 4}, 4, 4, true, {}, {}},
  };
  for (const StretchCase& c : cases) {
    IntRect dst = c.dst, src = c.src;
    bool empty = ClipStretchRects(dst, c.dstW, c.dstH, src, c.srcW, c.srcH);
    EXPECT_EQ(empty, c.empty) << c.what;
    // Once either side reports nothing left, the rectangles' contents are not part of the
    // expectation, so they are not compared.
    if (empty || c.empty) continue;
    EXPECT_EQ(dst, c.wantDst) << c.what;
    EXPECT_EQ(src, c.wantSrc) << c.what;
  }
}

// x, y is where the source's corner lands in the dstW × dstH target; src lies in an srcW × srcH
// image.
struct BlitCase {
  const char* what;
  int32_t x, y;
  IntRect src;
  int32_t srcW, srcH, dstW, dstH;
  bool empty;
  int32_t wantX, wantY;
  IntRect wantSrc;
};

TEST(RectClippingTest, ClipBlitRects) {
  // In the "negative source corner" case the source starts 2 left of its image, so clipping moves
  // it to 0 and moves x from 1 to 3 by the same amount.
  const BlitCase cases[] = {
      {"inside", 2, 3, {0, 0, 4, 4}, 4, 4, 10, 10, false, 2, 3, {0, 0, 4, 4}},
      {"negative destination", -2, -1, {0, 0, 5, 5}, 5, 5, 10, 10, false, 0, 0, {2, 1, 5, 5}},
      {"negative source corner moves the destination", 1, 1, {-2, 0, 3, 3}, 3, 3, 10, 10, false, 3, 1, {0, 0, 3, 3}},
      {"source clamped to its image", 0, 0, {0, 0, 9, 2}, 4, 4, 10, 10, false, 0, 0, {0, 0, 4, 2}},
      {"past the right and bottom edges", 8, 7, {0, 0, 5, 5}, 5, 5, 10, 10, false, 8, 7, {0, 0, 2, 3}},
      {"reversed source edges", 0, 0, {4, 4, 0, 0}, 4, 4, 10, 10, false, 0, 0, {0, 0, 4, 4}},
      {"destination at the right edge", 10, 0, {0, 0, 2, 2}, 2, 2, 10, 10, true, 0, 0, {}},
      {"source outside its image", 0, 0, {5, 0, 8, 3}, 4, 4, 10, 10, true, 0, 0, {}},
      {"destination cuts everything", -4, 0, {0, 0, 4, 4}, 4, 4, 10, 10, true, 0, 0, {}},
  };
  for (const BlitCase& c : cases) {
    int32_t x = c.x, y = c.y;
    IntRect src = c.src;
    bool empty = ClipBlitRects(x, y, src, c.srcW, c.srcH, c.dstW, c.dstH);
    EXPECT_EQ(empty, c.empty) << c.what;
    if (empty || c.empty) continue;
    EXPECT_EQ(x, c.wantX) << c.what;
    EXPECT_EQ(y, c.wantY) << c.what;
    EXPECT_EQ(src, c.wantSrc) << c.what;
  }
}

}  // namespace
}  // namespace kel
