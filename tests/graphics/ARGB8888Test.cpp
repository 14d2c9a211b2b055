/*
 * Covers TARGB8888 itself: a picture that may be empty and whose Bitmap is either its own buffer
 * or a borrowed target. It carries a stamp from a global 24-bit counter, renewed by SetSize,
 * UpdateStamp and Clear, and optional providers that answer size and alpha queries ahead of the
 * buffer. Listed images join a registry. The remaining tests pin down rounded pixel reads, the
 * SHA-256 hash over pixel rows, Assign, CopyAlphaFrom and the free colour helpers.
 */
#include "graphics/ARGB8888.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Sha256.h"

namespace kel {
namespace {

// Fills w by h with pixels that encode their own position, x in the blue byte and y in the green,
// so (2, 1) with the default alpha reads 0xFF000102.
void FillTagged(TARGB8888& img, int w, int h, uint32_t alpha = 0xFF) {
  img.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Bitmap()->Rows[y][x] = (alpha << 24) | (y << 8) | x;
}

TEST(ARGB8888Test, NewImageIsEmpty) {
  TARGB8888 img;
  EXPECT_EQ(img.Bitmap(), nullptr);
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.GetHeight(), 0);
  EXPECT_TRUE(img.HasAlpha());
  // An empty image reads 0 at any position.
  EXPECT_EQ(img.GetPixel(0, 0), 0u);
  EXPECT_EQ(img.GetHash(), "");
  img.RecomputeAlpha();
  EXPECT_TRUE(img.HasAlpha());
}

TEST(ARGB8888Test, SetSizeGivesTransparentBlackAndANewStamp) {
  TARGB8888 img;
  TALSGBitmap outside;
  img.SetTarget(&outside);
  uint32_t before = img.Stamp();
  img.SetSize(3, 2);
  EXPECT_NE(img.Stamp(), before);
  ASSERT_NE(img.Bitmap(), nullptr);
  EXPECT_EQ(img.Bitmap(), img.OwnBitmap());  // target dropped
  EXPECT_EQ(img.Target(), nullptr);
  EXPECT_EQ(img.GetWidth(), 3);
  EXPECT_EQ(img.GetHeight(), 2);
  EXPECT_TRUE(img.HasAlpha());
  // The row and column one past each side are read too: the buffer has a one-pixel margin, and
  // SetSize zeroes it.
  for (int y = -1; y <= 2; ++y)
    for (int x = -1; x <= 3; ++x) EXPECT_EQ(*img.Bitmap()->Pixel(x, y), 0u);
  // Resizing to the same size still renews the stamp and clears the picture.
  img.Bitmap()->Rows[0][0] = 0xFFFFFFFF;
  uint32_t stamp = img.Stamp();
  img.SetSize(3, 2);
  EXPECT_NE(img.Stamp(), stamp);
  EXPECT_EQ(img.GetPixel(0, 0), 0u);
}

TEST(ARGB8888Test, StampCounterWrapsAt24Bits) {
  // NextStamp returns the counter and then advances it, wrapping from 0xFFFFFF to 0, so the next
  // three stamps, 1, 2 and 3, go to construction, UpdateStamp and Clear.
  SetNextStamp(0xFFFFFE);
  EXPECT_EQ(NextStamp(), 0xFFFFFEu);
  EXPECT_EQ(NextStamp(), 0xFFFFFFu);
  EXPECT_EQ(NextStamp(), 0u);
  TARGB8888 img;
  EXPECT_EQ(img.Stamp(), 1u);
  EXPECT_EQ(img.UpdateStamp(), 2u);
  EXPECT_EQ(img.Stamp(), 2u);
  img.Clear();
  EXPECT_EQ(img.Stamp(), 3u);
}

TEST(ARGB8888Test, RegistryHoldsListedImagesWhileTheyLive) {
  size_t base = ImageRegistry().size();
  // Only images constructed with true are listed; destroying one removes it, and the rest keep
  // their order.
  auto a = std::make_unique<TARGB8888>(true);
  TARGB8888 unlisted(false);
  auto b = std::make_unique<TARGB8888>(true);
  ASSERT_EQ(ImageRegistry().size(), base + 2);
  EXPECT_EQ(ImageRegistry()[base], a.get());
  a.reset();
  ASSERT_EQ(ImageRegistry().size(), base + 1);
  EXPECT_EQ(ImageRegistry()[base], b.get());
  b.reset();
  EXPECT_EQ(ImageRegistry().size(), base);
}

TEST(ARGB8888Test, TargetAndLinkedImage) {
  TARGB8888 img;
  img.SetSize(4, 4);
  TALSGBitmap outside;
  outside.SetSize(7, 5);
  // The target's size wins while it is set: 7 wide instead of the image's own 4.
  img.SetTarget(&outside);
  EXPECT_EQ(img.Bitmap(), &outside);
  EXPECT_EQ(img.GetWidth(), 7);
  TARGB8888 mask;
  mask.SetSize(2, 2);
  img.SetLinkedImage(&mask);
  // Linking stores the linked image's bitmap in the current buffer's Mask field.
  EXPECT_EQ(outside.Mask, mask.Bitmap());
  EXPECT_EQ(img.LinkedImage(), &mask);
  img.SetLinkedImage(nullptr);
  EXPECT_EQ(outside.Mask, nullptr);
  img.SetTarget(nullptr);
  EXPECT_EQ(img.Bitmap(), img.OwnBitmap());
  EXPECT_EQ(img.GetWidth(), 4);
  // Clear forgets the target, the linked image and every provider, and never frees the target.
  img.SetTarget(&outside);
  img.SetWidthProvider([] { return 99; });
  img.Clear();
  EXPECT_EQ(img.Bitmap(), nullptr);
  EXPECT_EQ(img.GetWidth(), 0);
  // Clear leaves the target's own size alone.
  EXPECT_EQ(outside.Width, 7);
}

TEST(ARGB8888Test, ProvidersAnswerFirst) {
  TARGB8888 img;
  img.SetSize(4, 3);
  img.SetWidthProvider([] { return 640; });
  img.SetHeightProvider([] { return 480; });
  bool alpha = false;
  // Providers are asked on every call, so changing alpha afterwards changes the answer.
  img.SetHasAlphaProvider([&] { return alpha; });
  EXPECT_EQ(img.GetWidth(), 640);
  EXPECT_EQ(img.GetHeight(), 480);
  EXPECT_FALSE(img.HasAlpha());
  alpha = true;
  EXPECT_TRUE(img.HasAlpha());
  // SetSize keeps providers.
  img.SetSize(2, 2);
  EXPECT_EQ(img.GetWidth(), 640);
  std::vector<uint32_t> calls;
  img.SetDrawNotification([&](uint32_t ms) { calls.push_back(ms); });
  img.NotifyDraw(1234);
  EXPECT_EQ(calls, std::vector<uint32_t>{1234});
}

TEST(ARGB8888Test, RecomputeAlpha) {
  struct Case {
    int w, h;
    uint32_t alpha;
    bool expect;
  };
  // Opaque pixels clear the flag for 2x2 and alpha 0xFE sets it, while the one-row images, 1x1 and
  // 5x1, still report alpha even when opaque.
  for (Case c : {Case{1, 1, 0xFF, true}, Case{2, 2, 0xFF, false}, Case{2, 2, 0xFE, true}, Case{5, 1, 0xFF, true}}) {
    TARGB8888 img;
    FillTagged(img, c.w, c.h, c.alpha);
    img.RecomputeAlpha();
    EXPECT_EQ(img.HasAlpha(), c.expect) << c.w << "x" << c.h;
  }
}

TEST(ARGB8888Test, GetPixelRoundsHalfAwayFromZero) {
  TARGB8888 img;
  FillTagged(img, 4, 3);
  struct Case {
    float x, y;
    uint32_t expect;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Coordinates round half away from zero: 1.5 reads column 2 and -0.4 reads column 0, but -0.5
  // becomes -1 and reads 0. So do 3.5, y 2.5, NaN and huge values, all outside 4x3.
  for (Case c : {Case{-0.4f, 0, 0xFF000000}, Case{-0.5f, 0, 0}, Case{1.5f, 0, 0xFF000002}, Case{2.49f, 1.5f, 0xFF000202},
                 Case{3.4f, 2.4f, 0xFF000203}, Case{3.5f, 0, 0}, Case{0, 2.5f, 0}, Case{nan, 0, 0}, Case{1e30f, 0, 0},
                 Case{-1e30f, 0, 0}}) {
    EXPECT_EQ(img.GetPixel(c.x, c.y), c.expect) << c.x << "," << c.y;
  }
}

TEST(ARGB8888Test, HashIsOverThePixelRowsTopFirst) {
  TARGB8888 a;
  a.SetSize(2, 2);
  a.Bitmap()->Rows[0][0] = 0x11223344;
  a.Bitmap()->Rows[1][1] = 0xAABBCCDD;
  // Each pixel contributes its four bytes low byte first, rows top to bottom, e.g. 0x11223344 as
  // 44 33 22 11.
  const uint8_t bytes[16] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(a.GetHash(), Sha256Hex(bytes, sizeof bytes));
  TARGB8888 b;
  b.Assign(&a);
  // A different stamp and alpha flag leave the hash unchanged; only pixels count.
  b.UpdateStamp();
  b.SetAlphaFlag(false);
  EXPECT_EQ(a.GetHash(), b.GetHash());
  b.Bitmap()->Rows[1][0] = 1;
  EXPECT_NE(a.GetHash(), b.GetHash());
}

TEST(ARGB8888Test, AssignCopiesTheCurrentBufferAndAlphaAnswer) {
  TARGB8888 src;
  src.SetSize(1, 1);
  TALSGBitmap outside;
  outside.SetSize(3, 2);
  outside.FillRect(0, 0, 3, 2, 0xFF204060);
  src.SetTarget(&outside);
  src.SetHasAlphaProvider([] { return false; });
  TARGB8888 dst;
  dst.SetTarget(&outside);
  // Assign reads src's current buffer, here its target, into dst's own bitmap, drops dst's target
  // and takes the alpha answer from src's provider.
  dst.Assign(&src);
  EXPECT_EQ(dst.Target(), nullptr);
  ASSERT_NE(dst.OwnBitmap(), nullptr);
  EXPECT_EQ(dst.GetWidth(), 3);
  EXPECT_EQ(dst.GetPixel(2, 1), 0xFF204060u);
  EXPECT_EQ(*dst.Bitmap()->Pixel(3, 2), 0xFF204060u);  // edges replicated
  EXPECT_FALSE(dst.HasAlpha());
  // A null source changes nothing, while an empty source empties dst and its alpha answer goes
  // back to true.
  dst.Assign(nullptr);
  EXPECT_EQ(dst.GetWidth(), 3);
  TARGB8888 empty;
  dst.Assign(&empty);
  EXPECT_EQ(dst.Bitmap(), nullptr);
  EXPECT_TRUE(dst.HasAlpha());
}

TEST(ARGB8888Test, CopyAlphaFromTakesBlueOverTheOverlap) {
  TARGB8888 img;
  img.SetSize(3, 2);
  img.Bitmap()->FillRect(0, 0, 3, 2, 0x00123456);
  TARGB8888 mask;
  mask.SetSize(2, 3);
  mask.Bitmap()->FillRect(0, 0, 2, 3, 0x01FFEE80);
  // Alpha comes from the mask's blue byte, 0x80, only where both images overlap, columns 0 and 1
  // of rows 0 and 1; column 2 keeps alpha 0.
  img.CopyAlphaFrom(&mask);
  EXPECT_EQ(img.GetPixel(0, 0), 0x80123456u);
  EXPECT_EQ(img.GetPixel(1, 1), 0x80123456u);
  EXPECT_EQ(img.GetPixel(2, 0), 0x00123456u);
  TARGB8888 none;
  // An empty or null mask changes nothing.
  img.CopyAlphaFrom(&none);
  img.CopyAlphaFrom(nullptr);
  EXPECT_EQ(img.GetPixel(0, 0), 0x80123456u);
}

TEST(ARGB8888Test, ColourHelpers) {
  EXPECT_EQ(SwapRedBlue(0x11223344), 0x11443322u);
  // MakeARGB keeps the low byte of each argument; AddARGB saturates per channel, so 0x80+0x90 and
  // 0xFF+0x01 both stay 0xFF.
  EXPECT_EQ(MakeARGB(0x1AA, 0x2BB, 0x3CC, 0x4DD), 0xAABBCCDDu);
  EXPECT_EQ(AddARGB(0x80FF0102, 0x90010102), 0xFFFF0204u);
  // MulARGB scales each channel by x*y/255, e.g. 0xFF times 0x80 gives 0x80; LerpARGB mixes by
  // t/255, so 0xFF toward 0 at t 128 gives 0x7F.
  EXPECT_EQ(MulARGB(0xFF80FF00, 0x80FF80FF), 0x80808000u);
  EXPECT_EQ(LerpARGB(0x00000000, 0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(LerpARGB(0x00000000, 0xFFFFFFFF, 255), 0xFFFFFFFFu);
  EXPECT_EQ(LerpARGB(0x000000FF, 0x00000000, 128), 0x0000007Fu);
}

}  // namespace
}  // namespace kel
