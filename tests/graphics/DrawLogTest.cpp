/*
 * Checks the draw-command log: the order Sort leaves commands in, how SameCommand compares them,
 * and how TCellDrawTransformStack nests, inherits and applies transforms. It also checks how
 * ProjectPerspective projects and culls the result. At builds commands that differ only in their
 * two sort keys and a sequence number, and SortedSequences reads the sorted log back as those
 * numbers.
 */
#include "graphics/DrawLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kel {
namespace {

TDrawCommand At(float order1, float order2, int32_t seq) {
  TDrawCommand r;
  r.Order1 = order1;
  r.Order2 = order2;
  r.Sequence = seq;
  return r;
}

std::vector<int32_t> SortedSequences(std::vector<TDrawCommand> items) {
  TDrawLogStack log;
  for (const auto& r : items) log.Add(r);
  log.Sort();
  std::vector<int32_t> out;
  for (const auto& r : log) out.push_back(r.Sequence);
  return out;
}

TEST(DrawLogTest, SortOrder) {
  struct Case {
    std::vector<TDrawCommand> items;
    std::vector<int32_t> expected;
  } cases[] = {
      {{At(5, 0, 0), At(1, 0, 1), At(3, 0, 2)}, {1, 2, 0}},            // primary ascending
      {{At(1.9f, 0, 0), At(1.2f, 0, 1)}, {0, 1}},                      // closer than 1: sequence
      {{At(1, 0, 0), At(1, 0.5f, 1), At(1, 0.005f, 2)}, {1, 0, 2}},    // larger secondary first
      {{At(-65530, 0, 5), At(0, 0, 0)}, {5, 0}},                       // background first
      {{At(0, 0, 2), At(0.6f, 0, 1), At(1.2f, 0, 0)}, {0, 1, 2}},      // not transitive: a fixed answer
  };
  // Primary keys order commands only when at least 1 apart. Otherwise the larger secondary goes
  // first, and when the secondaries are close too the sequence decides: 0.005 against 0 puts 0
  // before 2. In the last case, 0 and 1.2 differ by more than 1, yet each is within 1 of 0.6. The
  // outcome therefore depends on the sort's comparisons and is pinned here.
  for (const auto& c : cases) EXPECT_EQ(SortedSequences(c.items), c.expected);
}

TEST(DrawLogTest, SortOfManyIsAStablePermutation) {
  std::vector<TDrawCommand> items;
  // Primaries in steps of 0.7 over 13 values and secondaries 0..2 give many near ties. Sorting the
  // sequences back shows each of the 1000 commands appears exactly once.
  for (int i = 0; i < 1000; ++i) items.push_back(At(float((i * 7919) % 13) * 0.7f, float(i % 3), i));
  TDrawLogStack log;
  for (const auto& r : items) log.Add(r);
  log.Sort();
  std::vector<int32_t> seqs;
  for (const auto& r : log) seqs.push_back(r.Sequence);
  std::sort(seqs.begin(), seqs.end());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seqs[i], i);
}

TEST(DrawLogTest, ComparisonCoversBothStampsButNotPlayPositions) {
  TDrawCommand a, b;
  b.PlayPosition1 = 7;
  b.PlayPosition2 = 9;
  // Play positions take no part in the comparison.
  EXPECT_TRUE(SameCommand(a, b));
  b.Stamp2 = 1;
  EXPECT_FALSE(SameCommand(a, b));
  TDrawCommand c;
  c.Stamp1 = 3;
  TDrawCommand d;
  d.Stamp1 = 1;
  d.Stamp2 = 2;  // 1 | 2 == 3: an OR of the stamps could not tell these apart
  EXPECT_FALSE(SameCommand(c, d));
}

TEST(DrawLogTest, TransformStackDepthAndInheritance) {
  TCellDrawTransformStack s;
  // Pop on an empty stack is ignored.
  s.Pop();
  EXPECT_EQ(s.Depth(), 0);
  TDrawCommand push;
  push.Kind = kDrawPushTransform;
  push.ScaleX() = push.ScaleY() = push.ScaleZ() = 1;
  push.Mode = 5;
  push.Alpha = 128;
  s.Push(push);
  push.Mode = 1;  // inherits
  push.Alpha = 128;
  s.Push(push);
  EXPECT_EQ(s.Top().Mode, 5);
  // Alphas combine as 128 * 128 / 255 = 64.
  EXPECT_EQ(s.Top().Alpha, 128 * 128 / 255);
  for (int i = 0; i < 100; ++i) s.Push(push);
  // Pushes stop adding depth at 63 levels.
  EXPECT_EQ(s.Depth(), 63);
  s.Reset();
  EXPECT_EQ(s.Depth(), 0);
}

TEST(DrawLogTest, TransformApply) {
  TCellDrawTransformStack s;
  s.SetFrameSize(200, 100);
  TDrawCommand push;
  push.OffsetX() = 10;
  push.OffsetY() = 5;
  push.ScaleX() = 2;
  push.ScaleY() = 2;
  push.ScaleZ() = 2;
  push.Rotation() = 0.25f;
  push.AddColor = 0x00F00010;
  push.MulColor = 0x0080FFFF;
  s.Push(push);
  TDrawCommand r;
  r.X[0] = 90;  // (90 + 10, 50 + 5) is (0, 5) from the centre (100, 50)
  r.Y[0] = 50;
  r.AddColor = 0x00200010;
  r.MulColor = 0x00FFFFFF;
  s.Apply(r);
  // A quarter turn: x' = sin * dy, y' = -sin * dx; then doubled about the centre.
  EXPECT_NEAR(r.X[0], 100 + 2 * 5, 1e-3);
  EXPECT_NEAR(r.Y[0], 50, 1e-3);
  // Adds saturate per channel: 0xF0 + 0x20 stops at 0xFF and 0x10 + 0x10 gives 0x20. Multiplying
  // by 0xFF per channel leaves the pushed 0x0080FFFF.
  EXPECT_EQ(r.AddColor, 0x00FF0020u);
  EXPECT_EQ(r.MulColor, 0x0080FFFFu);
}

TEST(DrawLogTest, ProjectionAndCulling) {
  TDrawCommand r;
  r.Count = 4;
  const float xs[4] = {0, 100, 100, 0}, ys[4] = {0, 0, 100, 100};
  for (int k = 0; k < 4; ++k) {
    r.X[k] = xs[k];
    r.Y[k] = ys[k];
  }
  {  // one near vertex: kept, projected as at depth 10
    TDrawCommand p = r;
    p.Z[0] = 5;
    // ProjectPerspective returns true when the command is dropped.
    EXPECT_FALSE(ProjectPerspective(p, 50, 50));
    EXPECT_FLOAT_EQ(p.X[0], (0 - 50) * 100.0f + 50);
  }
  {  // all near: dropped
    TDrawCommand p = r;
    for (float& z : p.Z) z = 1;
    EXPECT_TRUE(ProjectPerspective(p, 50, 50));
  }
  struct Case {
    int cull;
    bool reversed;
    bool dropped;
  } cases[] = {{0, false, false}, {0, true, false}, {1, false, false}, {1, true, true}, {2, false, true}, {2, true, false}};
  for (const auto& c : cases) {
    TDrawCommand p = r;
    p.Cull = c.cull;
    if (c.reversed) {
      // Swapping vertices 1 and 3 reverses the winding. Cull 1 drops the reversed square, cull 2
      // the original one, and cull 0 neither.
      std::swap(p.X[1], p.X[3]);
      std::swap(p.Y[1], p.Y[3]);
    }
    EXPECT_EQ(ProjectPerspective(p, 50, 50), c.dropped) << c.cull << c.reversed;
  }
}

}  // namespace
}  // namespace kel
