/*
 * Exercises TARGB8888CellDraw, which collects logged drawing records into horizontal bands 100
 * rows high and, on Render, repaints only the bands whose records changed since the previous
 * frame. Each test sizes the drawer, logs records such as fills, sprite rects, quads, blits and
 * effects, and calls Render. It then checks the painted bands, the per-band logs or the pixels of
 * FrameImage. Render's first argument is the background colour, which comes out opaque, and its
 * last is the order limit; 0x20000 lies above every order used here. The global integer-coordinate
 * and interlace switches are turned back off before their tests end.
 */
#include "graphics/ARGB8888CellDraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "graphics/ImageDrawing.h"

namespace kel {
namespace {

// With 100-row bands, band k covers rows 100k to 100k+99, which PaintedBandsOf relies on.
constexpr int32_t kW = 200, kH = 350;  // four bands, the last one 50 rows high

// An opaque 16x16 green sprite drawn at x 20 and row spriteY, so it covers columns 20 to 35 and
// rows spriteY to spriteY+15; HasAlpha is cleared to mark it opaque.
struct Scene {
  TARGB8888 sprite;
  float spriteY = 10;
  uint32_t play = 0;
  Scene() {
    sprite.SetSize(16, 16);
    sprite.Bitmap()->FillRect(0, 0, 16, 16, 0xFF00FF00u);
    sprite.Bitmap()->HasAlpha = 0;
  }
  // The scene is logged again before each Render; an identical log repaints nothing, as the
  // "unchanged" case shows.
  void Log(TARGB8888CellDraw& cd) {
    cd.DrawImageRect(&sprite, play, 20, spriteY, 0, 0, 16, 16, 10, 255, 0, 0x00FFFFFF, 0, 1);
  }
};

// Turns each dirty band's top row into its band index by dividing by the band height, e.g. top 200
// gives band 2; the set drops duplicates.
std::set<int32_t> PaintedBandsOf(const TARGB8888CellDraw& cd) {
  std::set<int32_t> out;
  for (const auto& [top, bottom] : cd.DirtyBands()) out.insert(top / 100);
  return out;
}

// The band count rounds up: 250 rows need 3 bands and 350 rows need 4.
TEST(CellDrawTest, BandCount) {
  TARGB8888CellDraw cd;
  cd.SetSize(64, 250);
  EXPECT_EQ(cd.BandCount(), 3);
  cd.SetSize(kW, kH);
  EXPECT_EQ(cd.BandCount(), 4);
}

TEST(CellDrawTest, BandInvalidation) {
  // Moving the sprite from row 10 to 250 repaints its old band 0 and new band 2; at row 95 its
  // rows 95 to 110 reach into band 1; rows 150 to 210 touch bands 1 and 2; a new image stamp
  // repaints only the sprite's band, and a different play value alone repaints nothing.
  struct Case {
    const char* name;
    std::function<void(Scene&, TARGB8888CellDraw&)> change;
    std::set<int32_t> repainted;
  } cases[] = {
      {"unchanged", [](Scene&, TARGB8888CellDraw&) {}, {}},
      {"moved sprite", [](Scene& s, TARGB8888CellDraw&) { s.spriteY = 250; }, {0, 2}},
      {"new image stamp", [](Scene& s, TARGB8888CellDraw&) { s.sprite.UpdateStamp(); }, {0}},
      {"play position only", [](Scene& s, TARGB8888CellDraw&) { s.play = 99; }, {}},
      {"invalidated rows", [](Scene&, TARGB8888CellDraw& cd) { cd.InvalidateRect(0, 150, 10, 210); }, {1, 2}},
      {"sprite across bands", [](Scene& s, TARGB8888CellDraw&) { s.spriteY = 95; }, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    TARGB8888CellDraw cd;
    cd.SetSize(kW, kH);
    s.Log(cd);
    cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
    // The first render of a new drawer paints all four bands.
    EXPECT_EQ(PaintedBandsOf(cd).size(), 4u);
    c.change(s, cd);
    s.Log(cd);
    cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
    EXPECT_EQ(PaintedBandsOf(cd), c.repainted);
  }
}

TEST(CellDrawTest, ThePaintObserverBracketsThePainting) {
  Scene s;
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  std::vector<std::pair<bool, uint32_t>> calls;  // (painting, green of a pixel under the sprite)
  // The observer is called with true before painting and false after, so the pixel (25, 15) under
  // the sprite has no green on the first call and full green on the second.
  cd.SetPaintObserver([&](bool painting) { calls.push_back({painting, cd.FrameImage().GetPixel(25, 15) & 0xFF00}); });
  s.Log(cd);
  cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<bool, uint32_t>{true, 0}));  // before the sprite is drawn
  EXPECT_EQ(calls[1], (std::pair<bool, uint32_t>{false, 0xFF00}));
  s.Log(cd);
  cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);  // unchanged: nothing painted, no calls
  EXPECT_EQ(calls.size(), 2u);
}

TEST(CellDrawTest, OpaqueFullBandCommandEmptiesTheBand) {
  Scene s;
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  s.Log(cd);
  cd.FillRect(0xFF102030u, 0, 0, 0, kW, 100, 20, 0);      // covers band 0 over the sprite
  cd.FillRect(0x80102030u, 0, 0, 100, kW, 200, 20, 0);    // half transparent: band 1 keeps the rest
  cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
  // The opaque fill spans all of band 0 and hides every earlier record there, so band 0's log
  // keeps that one record and drops the background and the sprite.
  EXPECT_EQ(cd.BandLog(0).Count(), 1u);
  // Band 1: the background, the translucent fill, and the first fill, whose bottom edge at
  // row 100 reaches into it.
  EXPECT_EQ(cd.BandLog(1).Count(), 3u);
  // Pixel (25, 15) lies under the sprite, yet the later opaque fill's colour shows there.
  EXPECT_EQ(*cd.FrameImage().Bitmap()->Pixel(25, 15), 0xFF102030u);
}

TEST(CellDrawTest, PixelsOfAFillAndASprite) {
  Scene s;
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  s.Log(cd);
  // The fill's right and bottom edges are exclusive: columns 100 to 129 and rows 120 to 139 turn
  // red, while (130, 139) and (129, 140) keep the background.
  cd.FillRect(0xFFFF0000u, 0, 100, 120, 130, 140, 5, 0);
  // The background 0x123456 comes out with alpha 0xFF.
  cd.Render(0x123456, false, 0, 0, 1, 1, 0, 0x20000);
  const TALSGBitmap& b = *cd.FrameImage().Bitmap();
  EXPECT_EQ(*b.Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(*b.Pixel(100, 120), 0xFFFF0000u);
  EXPECT_EQ(*b.Pixel(129, 139), 0xFFFF0000u);
  EXPECT_EQ(*b.Pixel(130, 139), 0xFF123456u);
  EXPECT_EQ(*b.Pixel(129, 140), 0xFF123456u);
  // The sprite at (20, 10) covers (20, 10) through (35, 25); column 36 is background again.
  EXPECT_EQ(*b.Pixel(20, 10), 0xFF00FF00u);
  EXPECT_EQ(*b.Pixel(35, 25), 0xFF00FF00u);
  EXPECT_EQ(*b.Pixel(36, 25), 0xFF123456u);
}

// Integer-coordinate drawing puts a smoothly enlarged sprite at (20.4, 10.6) exactly where
// one at (20, 11) goes; without it the sprite is resampled between the pixels. Turning it on
// repaints an unchanged scene.
TEST(CellDrawTest, IntegerCoordinatesPlaceCornersOnWholePixels) {
  TARGB8888 sprite;
  sprite.SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) sprite.Bitmap()->Pixel(x, y)[0] = 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16);
  sprite.Bitmap()->HasAlpha = 0;
  // Draws the 16x16 sprite stretched onto a 24x24 quad whose top-left corner is (x, y), renders,
  // and returns the first 40 rows, which hold the whole quad for the positions used.
  auto frame = [&](TARGB8888CellDraw& cd, float x, float y) {
    TARGB8888CellDraw::Polygon2D p;
    const float xs[4] = {0, 24, 24, 0}, ys[4] = {0, 0, 24, 24}, us[4] = {0, 16, 16, 0}, vs[4] = {0, 0, 16, 16};
    for (int k = 0; k < 4; ++k) {
      p.X[k] = x + xs[k];
      p.Y[k] = y + ys[k];
      p.U[k] = us[k];
      p.V[k] = vs[k];
    }
    cd.DrawQuad(p, &sprite, 2, 0, 0x00FFFFFF, 0, 255, 0, 0, 10);
    cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
    const TALSGBitmap& b = *cd.FrameImage().Bitmap();
    std::vector<uint32_t> rows;
    for (int32_t row = 0; row < 40; ++row) rows.insert(rows.end(), b.Pixel(0, row), b.Pixel(0, row) + b.Width);
    return rows;
  };
  TARGB8888CellDraw whole, cd;
  whole.SetSize(kW, kH);
  cd.SetSize(kW, kH);
  const std::vector<uint32_t> expected = frame(whole, 20, 11);
  EXPECT_NE(frame(cd, 20.4f, 10.6f), expected);
  // The switch is global, so it is turned off again below before the test ends.
  SetIntegerCoordinateDrawing(true);
  EXPECT_EQ(frame(cd, 20.4f, 10.6f), expected);
  EXPECT_EQ(frame(whole, 20, 11), expected);
  SetIntegerCoordinateDrawing(false);
  EXPECT_NE(frame(cd, 20.4f, 10.6f), expected);
}

TEST(CellDrawTest, PriorityLimitExcludesItsOwnOrder) {
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  cd.FillRect(0xFFFFFFFFu, 0, 0, 0, 10, 10, 100, 0);
  // The fill has order 100. With limit 100 the pixel stays the black background; with limit 101 it
  // turns white. So only orders below the limit are drawn.
  cd.Render(0, false, 0, 0, 1, 1, 0, 100);
  EXPECT_EQ(*cd.FrameImage().Bitmap()->Pixel(5, 5), 0xFF000000u);
  cd.FillRect(0xFFFFFFFFu, 0, 0, 0, 10, 10, 100, 0);
  cd.Render(0, false, 0, 0, 1, 1, 0, 101);
  EXPECT_EQ(*cd.FrameImage().Bitmap()->Pixel(5, 5), 0xFFFFFFFFu);
}

TEST(CellDrawTest, InterlacedBandIsPaintedInTwoFrames) {
  // Interlaced, an unchanged scene still repaints all four bands on the second render to fill the
  // other field, and only the third paints nothing; without interlace the second render already
  // paints nothing.
  for (bool interlaced : {false, true}) {
    TARGB8888CellDraw cd;
    cd.SetSize(kW, kH);
    cd.Render(0, interlaced, 0, 0, 1, 1, 0, 0x20000);
    cd.Render(0, interlaced, 0, 0, 1, 1, 0, 0x20000);
    EXPECT_EQ(cd.PaintedBands(), interlaced ? 4 : 0);
    cd.Render(0, interlaced, 0, 0, 1, 1, 0, 0x20000);
    EXPECT_EQ(cd.PaintedBands(), 0);
  }
}

// Interlaced, a render leaves alone the rows of the field the engine's tick set, and keeps
// the drawing operations' interlace option as it found it.
TEST(CellDrawTest, InterlacedRenderFollowsTheEnginesField) {
  // Starts from field 0 so the row checks below hold; the loop's two toggles bring the field back
  // to 0.
  if (InterlaceField() != 0) ToggleInterlaceField();
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  cd.Render(0x000000, false, 0, 0, 1, 1, 0, 0x20000);
  const auto row = [&](int y) { return *cd.FrameImage().Bitmap()->Pixel(5, y); };
  for (int field : {0, 1}) {
    ASSERT_EQ(InterlaceField(), field);
    cd.Render(0xFFFFFF, true, 0, 0, 1, 1, 0, 0x20000);
    EXPECT_FALSE(InterlaceOption());
    // In field 0 the white render leaves even row 10 black and paints odd row 11; in field 1 it
    // paints row 10, while row 11 stays white from before.
    EXPECT_EQ(row(10 + field), field == 0 ? 0xFF000000u : 0xFFFFFFFFu) << field;
    EXPECT_EQ(row(11 - field), 0xFFFFFFFFu) << field;
    ToggleInterlaceField();
  }
  // Both fields drawn: the whole picture is new.
  EXPECT_EQ(row(10), 0xFFFFFFFFu);
  EXPECT_EQ(row(11), 0xFFFFFFFFu);
  // With the option set, a non-interlaced render still paints every row and leaves the option on;
  // it is switched off again at the end.
  SetInterlaceOption(true);
  cd.Render(0x000000, false, 0, 0, 1, 1, 0, 0x20000);
  EXPECT_TRUE(InterlaceOption());
  EXPECT_EQ(row(10), 0xFF000000u);
  EXPECT_EQ(row(11), 0xFF000000u);
  SetInterlaceOption(false);
}

// A logged rectangle blit is the drawing operations' rule blit, clipped to the bands.
TEST(CellDrawTest, BlitIsTheRuleBlit) {
  TARGB8888 rule;
  rule.SetSize(23, 150);
  // Alpha and colour change from pixel to pixel, so a misplaced or missing row shows in the
  // comparison.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 23; ++x) *rule.Bitmap()->Pixel(x, y) = uint32_t(x * 11 + y) << 24 | uint32_t(x * 7919 + y * 31);
  rule.Bitmap()->HasAlpha = 1;
  TARGB8888 expected;
  expected.SetSize(kW, kH);
  expected.Bitmap()->FillRect(0, 0, kW, kH, 0xFF405060u);
  // The expected picture is the opaque background with the rule blitted once over the whole
  // picture, with no bands involved.
  RuleBlit(rule, expected, 30.5f, -20.5f, 1, 0, 24, 150, 140, 2, 0, kH);  // odd width, halves
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  cd.LogImageBlit(&rule, 140, 30.5f, -20.5f, 1, 0, 24, 150, 5, 0, 0x00FFFFFF, 3, 2);
  cd.Render(0x405060, false, 0, 0, 1, 1, 0, 0x20000);
  // Every pixel is compared, the band seams at rows 100, 200 and 300 included.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_EQ(*cd.FrameImage().Bitmap()->Pixel(x, y), *expected.Bitmap()->Pixel(x, y)) << x << "," << y;
}

TEST(CellDrawTest, BlendInDissolvesOverSixteenFrames) {
  TARGB8888CellDraw cd;
  cd.SetSize(kW, kH);
  cd.Render(0, false, 0, 0, 1, 1, 0, 0x20000);
  // A full-redraw request plus invalidating every band makes the following renders dissolve from
  // the black frame into the new white one.
  cd.RequestFullRedraw();
  cd.InvalidateAll();
  for (int frame = 1; frame <= 17; ++frame) {
    cd.Render(0xFFFFFF, false, 0, 0, 1, 1, 0, 0x20000);
    const uint32_t p = *cd.FrameImage().Bitmap()->Pixel(3, 3);
    if (frame == 1) {
      EXPECT_EQ(p, 0xFE7F7F7Fu);  // alpha is averaged too
    }
    // Frames 1 to 16 are still between the two pictures; the 17th render shows the final white,
    // and the render after it has nothing left to paint.
    if (frame <= 16) {
      EXPECT_NE(p, 0xFFFFFFFFu) << frame;
    } else {
      EXPECT_EQ(p, 0xFFFFFFFFu);
    }
  }
  cd.Render(0xFFFFFF, false, 0, 0, 1, 1, 0, 0x20000);
  EXPECT_EQ(cd.PaintedBands(), 0);
}

TEST(CellDrawTest, GridSubdivision) {
  // Each case gives the record count a gx by gy grid yields: 4x4, 2x1 and 16x1 split the 64x64
  // quad into that many records, while 5x4, 1x1, negative and zero sizes leave a single record.
  struct Case {
    int gx, gy;
    size_t records;
  } cases[] = {{4, 4, 16}, {5, 4, 1}, {1, 1, 1}, {2, 1, 2}, {-2, -4, 1}, {16, 1, 16}, {0, 8, 1}};
  for (const auto& c : cases) {
    TARGB8888CellDraw cd;
    cd.SetSize(kW, kH);
    TDrawCommand r;
    const float xs[4] = {0, 64, 64, 0}, ys[4] = {0, 0, 64, 64};
    for (int k = 0; k < 4; ++k) {
      r.X[k] = xs[k];
      r.Y[k] = ys[k];
    }
    cd.DrawImage(r, c.gx, c.gy);
    EXPECT_EQ(cd.FrameLog().Count(), c.records) << c.gx << "x" << c.gy;
  }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// A scene that uses every record kind, rendered over a few frames.
std::vector<std::string> RenderScene(int threads) {
  TARGB8888 a, b;
  a.SetSize(64, 64);
  b.SetSize(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      *a.Bitmap()->Pixel(x, y) = uint32_t(x * 4) << 24 | uint32_t(y * 4) << 16 | 0x3399u;
      *b.Bitmap()->Pixel(x, y) = 0xFF000000u | uint32_t(x * y) << 8 | uint32_t(255 - x * 3);
    }
  }
  // Edges are replicated so that filtered sampling next to the border reads the edge colour.
  a.Bitmap()->ReplicateEdges();
  b.Bitmap()->ReplicateEdges();
  TARGB8888CellDraw cd;
  cd.SetThreadCount(threads);
  // 420 rows give five bands, the last one 20 rows high.
  cd.SetSize(300, 420);
  std::vector<std::string> hashes;
  // Over six frames the quad corners move by 7.5 px per frame, odd frames render interlaced and
  // frame 3 forces a full redraw, so partial and full repaints are both hashed.
  for (int frame = 0; frame < 6; ++frame) {
    if (frame == 3) cd.RequestFullRedraw();
    const float t = float(frame) * 7.5f;
    TDrawCommand r;
    r.Image = &a;
    r.Image2 = &b;
    r.Filter = 2;
    r.Alpha = 200;
    const float xs[4] = {10 + t, 250, 280 - t, 5}, ys[4] = {5, 20 + t, 400, 380 - t};
    const float us[4] = {0, 64, 64, 0}, vs[4] = {0, 0, 64, 64};
    for (int k = 0; k < 4; ++k) {
      r.X[k] = xs[k];
      r.Y[k] = ys[k];
      r.U[k] = r.U2[k] = us[k];
      r.V[k] = r.V2[k] = vs[k];
    }
    r.Order1 = 5;
    cd.DrawImage(r, 4, 4);
    r.Param1 = 100;
    r.Order1 = 6;
    cd.DrawImageEffect1(r, 2, 1);
    r.Order1 = 7;
    r.Param1 = 50;
    r.Param2 = 3;
    cd.DrawImageEffect3(r, 1, 1);
    cd.LogQuad8(20, -10, 0, 0.8f, 1.2f, 0.05f, 5, 0, 180, 0x101010, 0xFFE0C0, 8, 0);
    r.Order1 = 9;
    r.Mode = 1;
    cd.DrawImage(r, 1, 1);
    cd.LogMarker9(10, 0);
    cd.SetOverlayLevel(128, 11, 0);
    cd.FillRect(0xC0FF8000u, 9, 0, 150, 300, 260, 12, 0);
    r.Order1 = 13;
    r.Mode = 0;
    cd.DrawOverlayImage(r, 1, 1);
    cd.FillRect(0x80FFFFFFu, 4, 30, 30, 200, 330, 14, 0);
    cd.LogImageBlit(&a, 120, 40, 250, 0, 0, 64, 64, 15, 0, 0xFFFFFF, 3, 2);
    cd.Render(0x203040, frame % 2 == 1, 0, 0, 1, 1, 0, 0x20000);
    hashes.push_back(cd.FrameImage().GetHash());
  }
  return hashes;
}

// The sequence of frame hashes must match whether one, four or three threads paint the bands.
TEST(CellDrawTest, ThreadsPaintTheSamePicture) {
  const auto one = RenderScene(1);
  EXPECT_EQ(RenderScene(4), one);
  EXPECT_EQ(RenderScene(3), one);
}

}  // namespace
}  // namespace kel
