/*
 * Tests hit areas tested one at a time and through a capped, depth-sorted collision stack, then
 * the key stack that folds group states into the layer states under them. Rect gives screen quads,
 * and a picture with U/V coordinates lets transparent pixels miss.
 */
#include "animation/CollusionStack.h"

#include <gtest/gtest.h>

#include "animation/KeyStack.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"

namespace kel {
namespace {

// Corners run top-left, top-right, bottom-right, bottom-left, so Rect(10, 20, 30, 40) spans x 10
// to 40 and y 20 to 60.
THitArea Rect(float x, float y, float w, float h, float depth = 0) {
  THitArea a;
  a.X = {x, x + w, x + w, x};
  a.Y = {y, y, y + h, y + h};
  a.Depth = depth;
  return a;
}

TEST(CollusionStackTest, ShapeEdgesAndOutside) {
  THitArea a = Rect(10, 20, 30, 40);
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{10, 20, true},   {40, 60, true},    {25, 40, true},   {9.9f, 30, false},
               {40.1f, 30, false}, {20, 19.9f, false}, {20, 60.1f, false}};
  // Points on the edges count as hits, and a tenth outside them misses.
  for (const auto& c : cases) EXPECT_EQ(HitAreaContains(a, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(CollusionStackTest, CapacityAndDepthOrder) {
  TCollusionStack stack(32);
  for (int i = 0; i < 33; ++i) {
    // Depths cycle 0 to 4, so the highest depth, 4, comes first, and equal depths follow Layer
    // upward.
    THitArea a = Rect(0, 0, 10, 10, static_cast<float>(i % 5));
    a.Layer = i;
    stack.Push(a);
  }
  // Thirty-three pushes leave 32, the stack's capacity.
  EXPECT_EQ(stack.Count(), 32);
  auto hits = stack.HitList(5, 5);
  ASSERT_EQ(hits.size(), 32u);
  for (size_t i = 1; i < hits.size(); ++i) {
    EXPECT_GE(hits[i - 1]->Depth, hits[i]->Depth);
    if (hits[i - 1]->Depth == hits[i]->Depth) {
      EXPECT_LT(hits[i - 1]->Layer, hits[i]->Layer);
    }
  }
  EXPECT_EQ(hits.front()->Depth, 4);
  EXPECT_FALSE(stack.HitTest(11, 5));
  stack.Reset();
  EXPECT_FALSE(stack.HitTest(5, 5));
}

TEST(CollusionStackTest, PixelTestUsesAlpha) {
  TARGB8888 picture;
  picture.SetSize(4, 4);
  // Left half opaque, right half at alpha 127 but for one pixel at 128.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) *picture.Bitmap()->Pixel(x, y) = (x < 2 ? 0xFF000000u : 0x7F000000u) | 0x123456;
  *picture.Bitmap()->Pixel(3, 3) = 0x80FFFFFF;
  // The picture drawn twice its size at (100, 100).
  THitArea a = Rect(100, 100, 8, 8);
  // U spans 0 to 4 across a screen width of 8, so x 103 samples texel 1.5 (opaque) and x 105
  // samples texel 2.5 (alpha 127, a miss). Point (107, 107) reaches pixel (3, 3), whose alpha of
  // 128 hits.
  a.U = {0, 4, 4, 0};
  a.V = {0, 0, 4, 4};
  a.Picture = &picture;
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{100, 100, true}, {103, 104, true},  {105, 104, false}, {107, 101, false},
               {107, 107, true}, {99, 104, false},  {109, 104, false}, {104, 99, false}};
  for (const auto& c : cases) EXPECT_EQ(HitAreaContains(a, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(CollusionStackTest, FlatAreaHitsOnlyItsLine) {
  TARGB8888 picture;
  picture.SetSize(4, 1);
  for (int x = 0; x < 4; ++x) *picture.Bitmap()->Pixel(x, 0) = 0xFF000000u;
  THitArea a;
  a.X = {0, 4, 4, 0};
  // All four Y are equal, so the area has no height and only y 5 hits.
  a.Y = {5, 5, 5, 5};
  a.U = {0, 4, 4, 0};
  a.Picture = &picture;
  EXPECT_TRUE(HitAreaContains(a, 2, 5));
  EXPECT_FALSE(HitAreaContains(a, 2, 6));
  EXPECT_FALSE(HitAreaContains(a, 5, 5));
}

TABMPLayerState State(float x, int32_t opacity) {
  TABMPLayerState s;
  s.Kind = 4;
  s.PosX = x;
  s.ScaleX = s.ScaleY = s.ScaleZ = 2;
  s.DepthScale = 1;
  s.MulColor = 0xFFFFFF;
  s.Opacity = opacity;
  return s;
}

TEST(KeyStackTest, GroupPlacementAndDoubleOpacity) {
  TKeyStack stack;
  TABMPLayerState opener = State(10, 128);
  stack.Apply(opener, 1);
  EXPECT_EQ(opener.PosX, 20);
  EXPECT_EQ(opener.ScaleX, 4);
  // Opacity 128 is applied twice: 128*128/255 = 64, then 64*128/255 = 32.
  EXPECT_EQ(opener.Opacity, 128 * 128 / 255 * 128 / 255);
  TABMPLayerState child = State(5, 255);
  stack.Apply(child, 0);
  EXPECT_EQ(child.PosX, 15);
  EXPECT_EQ(child.Opacity, 64);
  TABMPLayerState pixels = State(5, 255);
  pixels.Kind = 3;
  stack.Apply(pixels, 2);
  EXPECT_EQ(pixels.ScaleX, 2);  // a picture sized in pixels keeps its size
  EXPECT_EQ(stack.Depth(), 0);
  TABMPLayerState after = State(5, 255);
  // With the stack back at depth 0, the state keeps its own position.
  stack.Apply(after, 0);
  EXPECT_EQ(after.PosX, 5);
}

TEST(KeyStackTest, PushRefusedAtDepth31) {
  TKeyStack stack;
  for (int i = 0; i < 40; ++i) stack.Push(State(1, 255));
  EXPECT_EQ(stack.Depth(), 31);
  // Each of the 31 kept entries adds PosX 1 to those below it, so entry 30 holds 31. The nine
  // pushes past the cap change nothing.
  EXPECT_EQ(stack.Entry(30).PosX, 31);
  TABMPLayerState s = State(0, 255);
  stack.Combine(s, true);
  EXPECT_EQ(s.PosX, 31);
  for (int i = 0; i < 40; ++i) stack.Pop();
  EXPECT_EQ(stack.Depth(), 0);
}

}  // namespace
}  // namespace kel
