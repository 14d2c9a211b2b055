/*
 * Drives a camera that moves position, zoom and angle from where they stand to a target over a
 * duration given in milliseconds, with the easing curve chosen by a move mode. Zooms and angles
 * read back in thousandths, so a zoom of 2.0 is 2000. The camera advances by the delta passed to
 * Update. It saves to a 161-byte block: current, start and target values, elapsed time, duration
 * and mode, followed by zero padding. Loading repairs zero zooms and refuses short streams.
 */
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/LittleEndian.h"
#include "foundation/MiscMath.h"

namespace kel {
namespace {

// Saves the camera and returns the raw bytes; a failed save fails the calling test.
std::string Save(const TCamera& c) {
  MemoryStream s;
  EXPECT_TRUE(c.SaveToStream(s));
  return s.Bytes();
}

// Offsets 0 to 31 hold x and y as current, start and target, then elapsed and duration; the mode
// byte is at 32; from 33 come zoom X and Y as current, start and target, then angle as current,
// start and target, ending at 69. For mode 4 at 250 of 1000 ms, w = 0.25^3.8 ≈ 0.0052, so x rounds
// to 0, zoom X to 1005 and the angle to 1.
TEST(Camera, BlockLayout) {
  TCamera c;
  c.SetMoveMode(4);
  c.MoveTo(1000, -3.0f, 7.0f, 2.0f, 0.5f, 0.25f);
  c.Update(250);
  const std::string bytes = Save(c);
  ASSERT_EQ(bytes.size(), 161u);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  // Accelerating curve at a quarter: t^3.8.
  const double w = std::pow(0.25, 3.8);
  auto at = [&](int o) { return GetI32(p + o); };
  EXPECT_EQ(at(0), std::lround(-3 * w));
  EXPECT_EQ(at(4), std::lround(7 * w));
  EXPECT_EQ(at(8), 0);
  EXPECT_EQ(at(12), 0);
  EXPECT_EQ(at(16), -3);
  EXPECT_EQ(at(20), 7);
  EXPECT_EQ(at(24), 250);
  EXPECT_EQ(at(28), 1000);
  EXPECT_EQ(p[32], 4);
  EXPECT_EQ(at(33), std::lround(1000 + 1000 * w));
  EXPECT_EQ(at(37), std::lround(1000 - 500 * w));
  EXPECT_EQ(at(41), 1000);
  EXPECT_EQ(at(45), 1000);
  EXPECT_EQ(at(49), 2000);
  EXPECT_EQ(at(53), 500);
  EXPECT_EQ(at(57), std::lround(250 * w));
  EXPECT_EQ(at(61), 0);
  EXPECT_EQ(at(65), 250);
  // The 92 bytes after offset 69 are all zero.
  EXPECT_EQ(bytes.substr(69), std::string(92, '\0'));

  TCamera d;
  MemoryStream in(bytes);
  ASSERT_TRUE(d.LoadFromStream(in));
  EXPECT_EQ(Save(d), bytes);
}

// A new camera saves mode 1 with every zoom at 1000 and everything else at 0; a move with a
// duration of 0 sets the target at once.
TEST(Camera, ResetAndJumps) {
  TCamera c;
  EXPECT_EQ(Save(c).substr(0, 69),
            [] {
              uint8_t b[69] = {};
              b[32] = 1;
              for (int o : {33, 37, 41, 45, 49, 53}) PutU32(b + o, 1000);
              return std::string(reinterpret_cast<char*>(b), 69);
            }());
  c.MoveTo(0, 10.5f, -2.5f, 0.0f, -3.0f, 1.5f);
  EXPECT_EQ(c.X(), 10);  // halves to even
  EXPECT_EQ(c.Y(), -2);
  // A zoom of 0.0 and a zoom of -3.0 both read back as 1.
  EXPECT_EQ(c.ZoomX(), 1);
  EXPECT_EQ(c.ZoomY(), 1);
  EXPECT_EQ(c.Angle(), 1500);
  const std::string jumped = Save(c);
  c.Update(100);
  // Once a jump has finished, a later update leaves the block unchanged.
  EXPECT_EQ(Save(c), jumped);
}

// Modes 1, 2, 5 and 9 are linear, 3 decelerates, 4 accelerates, 7 and 8 split the move at its
// midpoint, and 0 holds the start until the end; every curve uses the exponent 3.8.
TEST(Camera, CurvesAgainstTheirFormulas) {
  struct Row {
    uint8_t mode;
    double (*weight)(double t);
  };
  const Row rows[] = {
      {0, [](double t) { return t < 1 ? 0.0 : 1.0; }},
      {1, [](double t) { return t; }},
      {2, [](double t) { return t; }},
      {5, [](double t) { return t; }},
      {9, [](double t) { return t; }},
      {3, [](double t) { return 1 - std::pow(1 - t, 3.8); }},
      {4, [](double t) { return std::pow(t, 3.8); }},
      {7, [](double t) { return t < 0.5 ? 0.5 * (1 - std::pow(1 - 2 * t, 3.8)) : 0.5 + 0.5 * std::pow(2 * t - 1, 3.8); }},
      {8, [](double t) { return t < 0.5 ? 0.5 * std::pow(2 * t, 3.8) : 0.5 + 0.5 * (1 - std::pow(2 - 2 * t, 3.8)); }},
  };
  for (const Row& row : rows) {
    TCamera c;
    c.SetMoveMode(row.mode);
    // A duration of 1024 makes t = ms / 1024 exact, and the 5000 ms sample checks that time past
    // the end stays at the target.
    c.MoveTo(1024, 1000.0f, -600.0f, 3.0f, 1.0f, 0.5f);
    int previous = 0;
    for (int ms : {0, 100, 256, 512, 700, 1023, 1024, 5000}) {
      // Update takes a delta, so each sample feeds the difference from the previous one.
      c.Update(ms - previous);
      previous = ms;
      const double t = std::min(ms, 1024) / 1024.0;
      SCOPED_TRACE(testing::Message() << "mode " << int(row.mode) << " at " << ms);
      EXPECT_NEAR(c.X(), 1000 * row.weight(t), 1.0);
      EXPECT_NEAR(c.Y(), -600 * row.weight(t), 1.0);
      EXPECT_NEAR(c.ZoomX(), 1000 + 2000 * row.weight(t), 1.0);
      EXPECT_EQ(c.ZoomY(), 1000);
      EXPECT_NEAR(c.Angle(), 500 * row.weight(t), 1.0);
    }
    EXPECT_EQ(c.X(), 1000);
    EXPECT_EQ(c.ZoomX(), 3000);
  }
}

// Mode 6 eases x with the decelerating curve and shakes it by up to 20 pixels, an amount that
// shrinks linearly to 0 at the end; zoom and angle run linearly.
TEST(Camera, ShakeWobblesThePositionOnly) {
  InitRandomTable();
  TCamera c;
  c.SetMoveMode(6);
  c.MoveTo(1000, 100.0f, 0.0f, 2.0f, 2.0f, 1.0f);
  bool wobbled = false;
  for (int i = 0; i < 9; ++i) {
    c.Update(100);
    // Progress is taken in 1024ths of elapsed over duration, with integer division, before it is
    // turned into a fraction.
    const double t = static_cast<double>(c.Elapsed() * 1024 / 1000) / 1024.0;
    const double eased = 100 * (1 - std::pow(1 - t, 3.8));
    const double amplitude = 20.0 * (1024 - c.Elapsed() * 1024 / 1000) / 1024;
    EXPECT_LE(std::abs(c.X() - eased), amplitude + 1);
    wobbled |= std::abs(c.X() - std::lround(eased)) > 0;
    EXPECT_EQ(c.Y(), 0);  // no move, no shake
    EXPECT_NEAR(c.ZoomX(), 1000 + 1000 * t, 1.0);  // linear
    EXPECT_NEAR(c.Angle(), 1000 * t, 1.0);
  }
  // At least one of the nine samples must leave the eased path, so the shake is really present.
  EXPECT_TRUE(wobbled);
  c.Update(100);
  EXPECT_EQ(c.X(), 100);
  EXPECT_EQ(c.ZoomX(), 2000);
  EXPECT_EQ(c.Angle(), 1000);
}

// Halfway through a linear move x is 500; switching to mode 0 puts it back at the start, 0, until
// the end.
TEST(Camera, ModeChangesDuringAMove) {
  TCamera c;
  c.MoveTo(1000, 1000.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  c.Update(500);
  EXPECT_EQ(c.X(), 500);
  c.SetMoveMode(0);
  c.Update(100);
  EXPECT_EQ(c.X(), 0);  // mode 0 stays at the start until the end
  // A new move starts from where the values stand.
  c.MoveTo(100, 50.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  c.SetMoveMode(1);
  c.Update(50);
  // The new move runs from 0 to 50 over 100 ms, so 50 ms in linear mode gives 25.
  EXPECT_EQ(c.X(), 25);
}

// An all-zero block apart from mode 1 loads with both zooms set to 1000, and every zoom saves back
// as 1000.
TEST(Camera, LoadMendsZeroZoomsAndRefusesShortBlocks) {
  std::string block(161, '\0');
  block[32] = 1;
  TCamera c;
  MemoryStream in(block);
  ASSERT_TRUE(c.LoadFromStream(in));
  EXPECT_EQ(c.ZoomX(), 1000);
  EXPECT_EQ(c.ZoomY(), 1000);
  const std::string saved = Save(c);
  for (int o : {33, 37, 41, 45, 49, 53}) EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(saved.data()) + o), 1000);

  c.MoveTo(0, 5.0f, 5.0f, 1.0f, 1.0f, 0.0f);
  MemoryStream shortIn(block.substr(0, 160));
  EXPECT_FALSE(c.LoadFromStream(shortIn));
  // The 160-byte stream fails and x stays at the 5 set by the jump above.
  EXPECT_EQ(c.X(), 5);

  // Hostile numbers: progress stays in range.
  std::string hostile(161, '\x7F');
  MemoryStream h(hostile);
  ASSERT_TRUE(c.LoadFromStream(h));
  // These loads and updates assert only that loading succeeds; the updates with a huge delta and a
  // negative delta must simply return.
  c.Update(0x7FFFFFFF);
  PutU32(reinterpret_cast<uint8_t*>(hostile.data()) + 24, 0x80000000u);
  MemoryStream h2(hostile);
  ASSERT_TRUE(c.LoadFromStream(h2));
  c.Update(-5);
}

}  // namespace
}  // namespace kel
