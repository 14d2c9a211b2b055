/*
 * Exercises TALSGBitmap, a 32-bit ARGB picture kept bottom-up in padded storage with a two-pixel
 * guard ring, and the free copy routine beneath it. Pictures are filled with Tag pixels, whose low
 * bytes hold x + 1 and y + 1, so any copied or replicated pixel can be traced back to its source.
 * The tests cover the storage layout and Rows table, clipping in CopyRect and FillRect, and how
 * those and UpdateHasAlpha keep the HasAlpha flag. They also cover edge replication into the inner
 * guard ring, Assign, and the BMP, JPEG and PNG loaders and savers.
 */
#include "graphics/ALSGBitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

// Distinct opaque pixels that say where they came from.
uint32_t Tag(int x, int y) { return 0xFF000000u | (static_cast<uint32_t>(y + 1) << 8) | static_cast<uint32_t>(x + 1); }

// Sizes the picture, then tags each visible pixel; guard pixels stay as SetSize leaves them.
void Paint(TALSGBitmap& b, int w, int h) {
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Rows[y][x] = Tag(x, y);
}

TEST(ALSGBitmapTest, NewBufferIsTwoByTwoWithGuardRing) {
  TALSGBitmap b;
  // A fresh picture is 2 x 2: padded width 8 gives Stride -32 bytes and storage of 8 x (2 + 4)
  // pixels.
  EXPECT_EQ(b.Width, 2);
  EXPECT_EQ(b.Height, 2);
  EXPECT_EQ(b.HasAlpha, 1);
  EXPECT_EQ(b.SkipParity, -1);
  EXPECT_EQ(b.Mask, nullptr);
  EXPECT_EQ(b.Stride, -32);
  EXPECT_EQ(b.Storage().size(), 8u * 6u);
}

TEST(ALSGBitmapTest, LayoutIsPaddedBottomUpWithGuard) {
  struct Case {
    int w, h, padded;
  };
  // The padded width is w + 4 rounded up to a multiple of 4 (5 gives 9, then 12), leaving two
  // guard pixels on each side. Storage adds two guard rows above and two below.
  for (Case c : {Case{1, 1, 8}, Case{4, 2, 8}, Case{5, 3, 12}, Case{0, 0, 4}, Case{8, 1, 12}, Case{13, 2, 20}}) {
    TALSGBitmap b;
    b.SetSize(c.w, c.h);
    EXPECT_EQ(b.PaddedWidth(), c.padded) << c.w;
    EXPECT_EQ(b.Stride, -4 * c.padded);
    EXPECT_EQ(b.Storage().size(), static_cast<size_t>(c.padded * (c.h + 4)));
    EXPECT_EQ(b.HasAlpha, 0);
    ASSERT_EQ(b.Rows.size(), static_cast<size_t>(c.h));
    // Scan line y + 2 of a bottom-up picture, two pixels in.
    const uint32_t* base = b.Storage().data();
    for (int y = 0; y < c.h; ++y) {
      // Rows are bottom-up. For 5 x 3 (padded 12), Rows[0] is storage row 4, at 4 * 12 + 2 = 50
      // pixels from the base, and each later row lies one Stride, a negative byte count, lower in
      // memory.
      EXPECT_EQ(b.Rows[y], base + (c.h + 3 - (y + 2)) * c.padded + 2);
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.Rows[y]),
                reinterpret_cast<const uint8_t*>(b.Rows0()) + y * b.Stride);
    }
  }
}

TEST(ALSGBitmapTest, SameSizeKeepsPixelsAndFlag) {
  TALSGBitmap b;
  b.SetSize(3, 3);
  b.Rows[1][1] = 0x12345678;
  b.HasAlpha = 1;
  // Setting the same size keeps the pixels and HasAlpha, while any other size resets HasAlpha to
  // 0.
  b.SetSize(3, 3);
  EXPECT_EQ(b.Rows[1][1], 0x12345678u);
  EXPECT_EQ(b.HasAlpha, 1);
  b.SetSize(3, 4);
  EXPECT_EQ(b.HasAlpha, 0);
}

TEST(ALSGBitmapTest, HostileSizesGiveAnEmptyPicture) {
  for (auto [w, h] : {std::pair{-1, 5}, {5, -1}, {kMaxBitmapSide + 1, 1}, {1, 0x7FFFFFFF}}) {
    TALSGBitmap b;
    // A negative side, a side over kMaxBitmapSide or a huge height makes SetSize fail and leaves 0
    // x 0. FillRect still returns the alpha of its colour.
    EXPECT_FALSE(b.SetSize(w, h));
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(b.Height, 0);
    EXPECT_EQ(b.FillRect(0, 0, 10, 10, 0xFF00FF00), 0xFFu);
  }
}

// The copy of a 5 x 4 tagged source into an 8 x 6 destination, clipped as the system clips.
TEST(ALSGBitmapTest, CopyRectClipping) {
  struct Case {
    int dstX, dstY, sl, st, sr, sb;
    int result;  // -1 or 255
    int x, y, w, h, sx, sy;  // the written destination area and where it came from
  };
  // Each case gives CopyRect's arguments, the expected result (-1 when nothing is written), and
  // the destination area that must change, with the source pixel feeding its top-left corner. A
  // negative destination coordinate trims the source on that side. A negative source left instead
  // moves the destination right: -2 puts source column 0 at x 2, and with destination x -1 the two
  // combine to x 1. Near-INT_MAX values must give -1 with no pixel written.
  const Case cases[] = {
      {1, 1, 0, 0, 5, 4, 255, 1, 1, 5, 4, 0, 0},     // whole source inside
      {-3, 0, 0, 0, 5, 4, 255, 0, 0, 2, 4, 3, 0},    // negative x cuts the source's left
      {0, -2, 0, 1, 5, 4, 255, 0, 0, 5, 1, 0, 3},    // negative y cuts the source's top
      {0, 0, -2, 0, 5, 4, 255, 2, 0, 5, 4, 0, 0},    // negative source left moves the destination
      {-1, 0, -2, 0, 5, 4, 255, 1, 0, 5, 4, 0, 0},   // both, in the system's order
      {6, 0, 0, 0, 5, 4, 255, 6, 0, 2, 4, 0, 0},     // right edge of the destination
      {0, 4, 0, 0, 5, 4, 255, 0, 4, 5, 2, 0, 0},     // bottom edge
      {0, 0, 2, 1, 10, 10, 255, 0, 0, 3, 3, 2, 1},   // source rectangle past the source
      {0, 0, 6, 0, 9, 4, -1, 0, 0, 0, 0, 0, 0},      // left of it past the source's width
      {0, 0, 5, 0, 9, 4, -1, 0, 0, 0, 0, 0, 0},      // nothing left at the source's width
      {0, 0, 0, 0, -1, 4, -1, 0, 0, 0, 0, 0, 0},     // right edge negative
      {8, 0, 0, 0, 5, 4, -1, 0, 0, 0, 0, 0, 0},      // destination x at the width
      {0, 6, 0, 0, 5, 4, -1, 0, 0, 0, 0, 0, 0},      // destination y at the height
      {0, 0, 3, 0, 2, 4, -1, 0, 0, 0, 0, 0, 0},      // inverted
      {-9, 0, 0, 0, 5, 4, -1, 0, 0, 0, 0, 0, 0},     // shifted wholly off
      {0, 0, -7, 0, 5, 4, 255, 7, 0, 1, 4, 0, 0},    // pushed to the last column
      {0, 0, -8, 0, 5, 4, -1, 0, 0, 0, 0, 0, 0},     // pushed past the destination
      {-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -1, 0, 0, 0, 0, 0, 0},
  };
  TALSGBitmap src;
  Paint(src, 5, 4);
  for (const Case& c : cases) {
    TALSGBitmap dst;
    dst.SetSize(8, 6);
    // The fill marks every pixel outside the expected area, so any stray write shows up.
    dst.FillRect(0, 0, 8, 6, 0x11111111);
    int r = dst.CopyRect(&src, c.dstX, c.dstY, c.sl, c.st, c.sr, c.sb, 0);
    EXPECT_EQ(r, c.result) << c.dstX << "," << c.dstY << " " << c.sl << "," << c.st;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        uint32_t expect = in ? Tag(c.sx + x - c.x, c.sy + y - c.y) : 0x11111111;
        ASSERT_EQ(dst.Rows[y][x], expect) << "case " << c.dstX << "," << c.dstY << "," << c.sl << "," << c.st
                                          << " at " << x << "," << y;
      }
    }
  }
}

TEST(ALSGBitmapTest, CopyResultIsTheAlphaOfTheWrittenPixels) {
  TALSGBitmap src;
  Paint(src, 4, 4);
  src.Rows[2][3] = 0x80ABCDEF;
  src.Rows[3][0] = 0xC0000000;
  TALSGBitmap dst;
  dst.SetSize(4, 4);
  // The result is the AND of the alpha bytes of all written pixels, so one 0x80 pixel among opaque
  // ones gives 0x80.
  EXPECT_EQ(dst.CopyRect(&src, 0, 0, 0, 0, 4, 4, 0), 0x80);
  EXPECT_EQ(dst.Rows[2][3], 0x80ABCDEFu);
  // The last argument is ORed into each written pixel: 0xFF000000 forces every alpha to 0xFF, so
  // the pixel reads 0xFFABCDEF.
  EXPECT_EQ(dst.CopyRect(&src, 0, 0, 0, 0, 4, 4, 0xFF000000), 0xFF);
  EXPECT_EQ(dst.Rows[2][3], 0xFFABCDEFu);
  // The 3 x 3 area leaves out the translucent pixel in column 3, so every written alpha is 0xFF;
  // the mask's colour bits are ORed in.
  EXPECT_EQ(dst.CopyRect(&src, 0, 0, 0, 0, 3, 3, 0x00F00000), 0xFF);
  EXPECT_EQ(dst.Rows[1][1], Tag(1, 1) | 0x00F00000);
  EXPECT_EQ(dst.CopyRect(&src, 0, 0, 0, 3, 2, 4, 0), 0xC0);  // AND of 0xC0 and 0xFF
}

TEST(ALSGBitmapTest, CopyRectHasAlpha) {
  TALSGBitmap opaque;
  Paint(opaque, 4, 4);
  TALSGBitmap oneTranslucent;
  Paint(oneTranslucent, 4, 4);
  oneTranslucent.Rows[3][3] = 0xFE000000;
  TALSGBitmap small;
  Paint(small, 2, 2);

  struct Case {
    const TALSGBitmap* src;
    int dstX, dstY, sl, st, sr, sb;
    uint8_t before, after;
  };
  // HasAlpha is recomputed only when the copy covers the whole destination. Any partial or empty
  // copy leaves the previous flag unchanged.
  const Case cases[] = {
      {&opaque, 0, 0, 0, 0, 4, 4, 1, 0},          // whole opaque picture
      {&oneTranslucent, 0, 0, 0, 0, 4, 4, 0, 1},  // one pixel at 254
      {&opaque, 1, 1, 0, 0, 2, 2, 1, 1},          // part of the picture: unchanged
      {&opaque, 1, 1, 0, 0, 2, 2, 0, 0},
      {&opaque, 0, 0, 9, 9, 12, 12, 1, 1},        // nothing copied: unchanged
      {&opaque, -2, 0, 0, 0, 6, 4, 1, 1},         // clipped to part of the picture
      {&opaque, 0, 0, -1, -1, 4, 4, 1, 1},        // moved: row and column 0 kept
      {&small, 0, 0, 0, 0, 4, 4, 1, 1},           // whole rectangle asked, only 2 x 2 there
  };
  for (const Case& c : cases) {
    TALSGBitmap dst;
    dst.SetSize(4, 4);
    dst.HasAlpha = c.before;
    dst.CopyRect(c.src, c.dstX, c.dstY, c.sl, c.st, c.sr, c.sb, 0);
    EXPECT_EQ(dst.HasAlpha, c.after) << c.dstX << "," << c.dstY << " " << c.sr;
  }
}

TEST(ALSGBitmapTest, CopyCoreOnRawRowsHonoursStrides) {
  // A top-down source with a positive stride and padding, as movie frames arrive.
  const int w = 3, h = 2, pitch = 5;
  // Padding columns hold a distinct filler, so a copy that ignored the pitch would pick it up.
  std::vector<uint32_t> raw(pitch * h, 0xDEADBEEF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) raw[y * pitch + x] = Tag(x, y);
  TALSGBitmap dst;
  dst.SetSize(4, 4);
  // Strides are byte counts of either sign: the destination's is negative and the source's pitch *
  // 4 is positive. Destination origin (1, 2) places source (0, 0) at Rows[2][1] and source (2, 1)
  // at Rows[3][3].
  EXPECT_EQ(CopyRectOrMask(dst.Rows0(), dst.Stride, dst.Width, dst.Height, raw.data(), pitch * 4, w, h, 1, 2, 0,
                           0, w, h, 0),
            255);
  EXPECT_EQ(dst.Rows[2][1], Tag(0, 0));
  EXPECT_EQ(dst.Rows[3][3], Tag(2, 1));
  // A null destination or source gives -1.
  EXPECT_EQ(CopyRectOrMask(nullptr, 0, 4, 4, raw.data(), pitch * 4, w, h, 0, 0, 0, 0, w, h, 0), -1);
  EXPECT_EQ(CopyRectOrMask(dst.Rows0(), dst.Stride, 4, 4, nullptr, 0, w, h, 0, 0, 0, 0, w, h, 0), -1);
}

TEST(ALSGBitmapTest, FillRect) {
  struct Case {
    int x1, y1, x2, y2;
    int fx1, fy1, fx2, fy2;  // the filled area
  };
  // Each edge is clipped on its own: a negative y1 starts at row 0 while x1 stays, x2 and y2 past
  // the size stop at 5 and 4, and x1 > x2 fills nothing.
  const Case cases[] = {
      {1, 1, 3, 2, 1, 1, 3, 2},     {2, -5, 4, 2, 2, 0, 4, 2},  // negative y1 fills from row 0, keeps x1
      {-3, 2, 99, 99, 0, 2, 5, 4}, {3, 1, 2, 3, 0, 0, 0, 0},  // inverted: nothing
      {0, 0, 5, 4, 0, 0, 5, 4},
  };
  for (const Case& c : cases) {
    TALSGBitmap b;
    b.SetSize(5, 4);
    // FillRect returns the fill colour's alpha byte, here 0x7F.
    EXPECT_EQ(b.FillRect(c.x1, c.y1, c.x2, c.y2, 0x7F102030), 0x7Fu);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        bool in = x >= c.fx1 && x < c.fx2 && y >= c.fy1 && y < c.fy2;
        ASSERT_EQ(b.Rows[y][x], in ? 0x7F102030u : 0u) << c.x1 << "," << c.y1 << " at " << x << "," << y;
      }
    // The guard ring is never filled.
    EXPECT_EQ(*b.Pixel(-1, 0), 0u);
    EXPECT_EQ(*b.Pixel(5, 3), 0u);
  }
}

TEST(ALSGBitmapTest, FillRectHasAlpha) {
  TALSGBitmap b;
  b.SetSize(4, 4);
  // A fully transparent fill over the whole picture sets HasAlpha.
  b.FillRect(0, 0, 4, 4, 0x00000000);
  EXPECT_EQ(b.HasAlpha, 1);
  // An opaque fill over part of a transparent picture must not declare it opaque.
  b.FillRect(0, 0, 2, 4, 0xFF112233);
  EXPECT_EQ(b.HasAlpha, 1);
  // Only an opaque fill that covers the whole picture clears the flag. A fill below 0xFF alpha
  // sets it whatever it covers, and an opaque partial fill leaves a clear flag clear.
  b.FillRect(-1, -1, 9, 9, 0xFF112233);
  EXPECT_EQ(b.HasAlpha, 0);
  b.FillRect(1, 1, 2, 2, 0xFE112233);
  EXPECT_EQ(b.HasAlpha, 1);
  b.HasAlpha = 0;
  b.FillRect(1, 1, 2, 2, 0xFF000000);
  EXPECT_EQ(b.HasAlpha, 0);
}

TEST(ALSGBitmapTest, ReplicateEdgesFillsTheInnerRing) {
  for (auto [w, h] : {std::pair{3, 2}, {1, 1}, {4, 5}}) {
    TALSGBitmap b;
    Paint(b, w, h);
    // ReplicateEdges copies the nearest edge pixel into the one-pixel inner ring, corners
    // included. The outer ring, at -2 and at w + 1 or h + 1, stays zero.
    b.ReplicateEdges();
    for (int y = -2; y <= h + 1; ++y) {
      for (int x = -2; x <= w + 1; ++x) {
        bool outer = x == -2 || y == -2 || x > w || y > h;
        uint32_t expect = outer ? 0 : Tag(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        EXPECT_EQ(*b.Pixel(x, y), expect) << w << "x" << h << " at " << x << "," << y;
      }
    }
  }
}

TEST(ALSGBitmapTest, UpdateHasAlpha) {
  struct Case {
    int w, h;
    int tx, ty;  // a pixel made translucent, or -1
    uint8_t expect;
  };
  // An opaque 2 x 2 picture reads 0, and any translucent pixel gives 1. Opaque pictures with a
  // side of 1 or 0 are also expected to report 1.
  for (Case c : {Case{2, 2, -1, -1, 0}, Case{2, 2, 1, 1, 1}, Case{7, 3, 6, 2, 1}, Case{7, 3, 0, 0, 1},
                 Case{1, 5, -1, -1, 1}, Case{5, 1, -1, -1, 1}, Case{0, 0, -1, -1, 1}}) {
    TALSGBitmap b;
    Paint(b, c.w, c.h);
    // Clearing the lowest bit of the alpha byte turns 0xFF into 0xFE.
    if (c.tx >= 0) b.Rows[c.ty][c.tx] &= 0xFEFFFFFF;
    b.UpdateHasAlpha();
    EXPECT_EQ(b.HasAlpha, c.expect) << c.w << "x" << c.h;
  }
}

TEST(ALSGBitmapTest, AssignCopiesEverything) {
  TALSGBitmap mask;
  TALSGBitmap src;
  Paint(src, 3, 2);
  src.Mask = &mask;
  src.HasAlpha = 1;
  TALSGBitmap dst;
  dst.SetSize(9, 9);
  // Assign takes the size, Mask, HasAlpha and pixels, inner guard ring included, so Pixel(-1, -1)
  // holds the corner pixel.
  dst.Assign(&src);
  EXPECT_EQ(dst.Width, 3);
  EXPECT_EQ(dst.Height, 2);
  EXPECT_EQ(dst.Mask, &mask);
  EXPECT_EQ(dst.HasAlpha, 1);
  for (int y = -1; y <= 2; ++y)
    for (int x = -1; x <= 3; ++x) EXPECT_EQ(*dst.Pixel(x, y), Tag(std::clamp(x, 0, 2), std::clamp(y, 0, 1)));

  // A null source resets the picture to the fresh 2 x 2 state, with no Mask and HasAlpha 1.
  dst.Assign(nullptr);
  EXPECT_EQ(dst.Width, 2);
  EXPECT_EQ(dst.Mask, nullptr);
  EXPECT_EQ(dst.HasAlpha, 1);
  TALSGBitmap empty;
  empty.SetSize(0, 3);
  // An empty 0 x 3 source and the picture itself both leave the size unchanged.
  dst.Assign(&empty);
  EXPECT_EQ(dst.Width, 2);
  dst.Assign(&dst);  // self
  EXPECT_EQ(dst.Width, 2);
}

TEST(ALSGBitmapTest, AddColorsSaturated) {
  // Each channel adds separately and stops at 0xFF: 0x80 + 0x90 gives 0xFF, and 0x10 + 0x30 gives
  // 0x40.
  EXPECT_EQ(AddColorsSaturated(0x80FF1020, 0x90013040), 0xFFFF4060u);
  EXPECT_EQ(AddColorsSaturated(0, 0x01020304), 0x01020304u);
  EXPECT_EQ(AddColorsSaturated(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST(ALSGBitmapTest, LoadersReplaceThePicture) {
  TALSGBitmap src;
  Paint(src, 5, 4);
  // A translucent pixel shows whether each format keeps alpha.
  src.Rows[1][1] = 0x40FFFFFF;
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(src, 90, jpeg, error));
  TALSGBitmap mask;
  struct Case {
    const char* what;
    std::string bytes;
    int load;  // 0 BMP, 1 JPEG, 2 PNG
    uint8_t hasAlpha;
  };
  // Expected HasAlpha per format: 32-bit BMP and RGBA PNG keep alpha, while JPEG and RGB PNG do
  // not.
  const Case cases[] = {
      {"bmp", EncodeBmp32(src), 0, 1},
      {"jpeg", jpeg, 1, 0},
      {"png", tools::EncodePng(src, tools::PngKind::Rgba), 2, 1},
      {"png without alpha", tools::EncodePng(src, tools::PngKind::Rgb), 2, 0},
  };
  for (const Case& c : cases) {
    TALSGBitmap b;
    // Loaders keep the Mask pointer while replacing the size and pixels.
    b.Mask = &mask;
    MemoryStream s(c.bytes);
    if (c.load == 0) b.LoadBmpStream(&s);
    if (c.load == 1) b.LoadJpegStream(&s);
    if (c.load == 2) {
      EXPECT_TRUE(b.LoadPngStream(&s));
    }
    EXPECT_EQ(b.Width, 5) << c.what;
    EXPECT_EQ(b.Height, 4) << c.what;
    EXPECT_EQ(b.HasAlpha, c.hasAlpha) << c.what;
    EXPECT_EQ(b.Mask, &mask) << c.what;
    // After a load the guard ring is filled from the edges, so the pixel past the bottom-right
    // corner repeats that corner.
    EXPECT_EQ(*b.Pixel(5, 4), b.Rows[3][4]) << c.what;
    if (c.load != 1) {
      // JPEG is lossy, so pixel values are checked only for the lossless formats; without alpha
      // the translucent pixel reads as opaque.
      EXPECT_EQ(b.Rows[1][1], c.hasAlpha ? 0x40FFFFFFu : 0xFFFFFFFFu) << c.what;
    }

    // A missing stream does nothing; a broken one throws and keeps the picture.
    b.LoadBmpStream(nullptr);
    EXPECT_FALSE(b.LoadPngStream(nullptr));
    MemoryStream broken("broken");
    EXPECT_THROW(c.load == 0 ? b.LoadBmpStream(&broken) : c.load == 1 ? b.LoadJpegStream(&broken)
                                                                      : (void)b.LoadPngStream(&broken),
                 ImageLoadError);
    EXPECT_EQ(b.Width, 5);
  }
  MemoryStream out;
  EXPECT_TRUE(src.SaveBmpToStream(&out));
  // Saving gives the same bytes as the standalone encoders at the same quality.
  EXPECT_EQ(out.Bytes(), EncodeBmp32(src));
  MemoryStream jpegOut;
  EXPECT_TRUE(src.SaveJpegToStream(&jpegOut, 90));
  EXPECT_EQ(jpegOut.Bytes(), jpeg);
  EXPECT_FALSE(src.SaveBmpToStream(nullptr));
  TALSGBitmap empty;
  empty.SetSize(0, 0);
  // An empty picture cannot be saved as JPEG.
  EXPECT_FALSE(empty.SaveJpegToStream(&jpegOut, 90));
}

TEST(ALSGBitmapTest, SpanRecordResetValues) {
  TSpanRecord r;
  r.XMin = 3;
  r.XMax = 4;
  r.Reset();
  EXPECT_EQ(r.XMin, 16777215.0f);
  EXPECT_EQ(r.XMax, -16777215.0f);
  // The record must stay exactly ten floats in size.
  static_assert(sizeof(TSpanRecord) == 10 * sizeof(float));
}

}  // namespace
}  // namespace kel
