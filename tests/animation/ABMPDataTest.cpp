/*
 * Checks the in-memory animation model and its key records. Layers start with four keys a second
 * apart, and data and motion Reset back to one layer. Key counts extend from the last key's time,
 * KeyIndexAt finds the key in force, and MoveKeyTime keeps times strictly ascending. Key records
 * encode and decode at fixed offsets. Records cut to older lengths, and old-family keys, widen to
 * the defaults and conversions the current format expects.
 */
#include "animation/ABMPData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/ABMPKey.h"
#include "foundation/LittleEndian.h"

namespace kel {
namespace {

// Key times of a layer in order, for comparing whole layers at once.
std::vector<int32_t> Times(const TABMPLayer10& layer) {
  std::vector<int32_t> t;
  for (const TABMPKey& k : layer.Keys) t.push_back(k.Time);
  return t;
}

TEST(ABMPDataTest, NewLayerHasFourEmptyKeysASecondApart) {
  TABMPLayer10 layer;
  EXPECT_EQ(Times(layer), (std::vector<int32_t>{0, 1000, 2000, 3000}));
  for (const TABMPKey& k : layer.Keys) {
    EXPECT_EQ(k.Kind, 0);
    EXPECT_EQ(k.Opacity, 255);
    EXPECT_EQ(k.MulColor, 0xFFFFFFu);
    EXPECT_EQ(k.SizeX, 100);
    EXPECT_EQ(k.Links[3], -1);
  }
  EXPECT_EQ(layer.Version, 12);
  EXPECT_EQ(layer.LayerName, "NoName");
  EXPECT_EQ(layer.Visible, 1);
  EXPECT_EQ(layer.GroupMode, 0);
}

TEST(ABMPDataTest, ResetsOfDataAndMotion) {
  TABMPData10 data(nullptr, "x_Data");
  // Grows the data to three motions and one motion to five layers, so Reset has something to
  // shrink.
  data.SetCount(3);
  data.Motion(2).SetCount(5);
  data.Width = 640;
  data.Comment = "c";
  data.TimeStep = 40;
  data.Reset();
  ASSERT_EQ(data.MotionCount(), 1u);
  EXPECT_EQ(data.Motion(0).LayerCount(), 1u);
  EXPECT_EQ(data.Motion(0).Layer(0).KeyCount(), 4u);
  EXPECT_EQ(data.Width, 0u);
  EXPECT_EQ(data.Comment, "");
  EXPECT_EQ(data.TimeStep, 1u);
  EXPECT_EQ(data.DataName, "NoName");

  TABMPMotion10 motion;
  motion.SetCount(3);
  motion.Layer(0).SetKeyCount(1);
  motion.Reset();
  ASSERT_EQ(motion.LayerCount(), 1u);
  EXPECT_EQ(motion.Layer(0).KeyCount(), 4u);
}

TEST(ABMPDataTest, KeyCountFollowsTheLastKey) {
  TABMPLayer10 layer;
  layer.Keys[3].Time = 3500;
  // New keys continue 1000 apart from the last existing key (3500), not from the original spacing.
  layer.SetKeyCount(6);
  EXPECT_EQ(Times(layer), (std::vector<int32_t>{0, 1000, 2000, 3500, 4500, 5500}));
  layer.SetKeyCount(2);
  EXPECT_EQ(Times(layer), (std::vector<int32_t>{0, 1000}));
  // Shrinking to zero and growing again restarts the times from 0.
  layer.SetKeyCount(0);
  layer.SetKeyCount(2);
  EXPECT_EQ(Times(layer), (std::vector<int32_t>{0, 1000}));
  // The count is capped at 255.
  layer.SetKeyCount(1000);
  EXPECT_EQ(layer.KeyCount(), 255u);
}

TEST(ABMPDataTest, ResetKeyKeepsTheTime) {
  TABMPLayer10 layer;
  layer.Keys[1].Kind = 4;
  layer.Keys[1].PosX = 7;
  layer.ResetKey(1);
  // An index past the four keys changes nothing.
  layer.ResetKey(9);  // ignored
  TABMPKey expected;
  expected.Time = 1000;
  // The reset key equals a default key except for its time, which stays 1000.
  EXPECT_EQ(layer.Keys[1], expected);
}

TEST(ABMPDataTest, KeyIndexAt) {
  TABMPLayer10 layer;
  // Moving the first key to 500 leaves a span before any key.
  layer.Keys[0].Time = 500;
  struct Case {
    float t;
    int index;
  } cases[] = {{-1, -1}, {0, -1}, {499.9f, -1}, {500, 0}, {999.99f, 0}, {1000, 1},
               {2999, 2}, {3000, 3}, {1e9f, 3},  {-1e30f, -1}, {NAN, -1}};
  // Each result is the last key whose time is at or below t. Anything before 500, including NaN,
  // gives -1.
  for (const Case& c : cases) EXPECT_EQ(layer.KeyIndexAt(c.t), c.index) << c.t;
  layer.Keys.clear();
  // A layer with no keys gives -1 for any time.
  EXPECT_EQ(layer.KeyIndexAt(10), -1);
}

TEST(ABMPDataTest, MoveKeyTimeKeepsTimesStrictlyAscending) {
  struct Case {
    int index;
    int32_t delta;
    bool followers;
    std::vector<int32_t> times;
  } cases[] = {
      {2, -1500, false, {0, 1000, 1001, 3000}},
      {0, -5, false, {0, 1000, 2000, 3000}},
      {0, 300, false, {300, 1000, 2000, 3000}},
      {1, 2500, false, {0, 3500, 3501, 3502}},
      {1, 500, true, {0, 1500, 2500, 3500}},
      {1, -5000, true, {0, 1, 1001, 2001}},
      {3, 2147483647, false, {0, 1000, 2000, 2147483647}},
      {4, 100, false, {0, 1000, 2000, 3000}},
      {-1, 100, true, {0, 1000, 2000, 3000}},
  };
  for (const Case& c : cases) {
    TABMPLayer10 layer;
    layer.MoveKeyTime(c.index, c.delta, c.followers);
    EXPECT_EQ(Times(layer), c.times) << c.index << " " << c.delta;
  }
}

TEST(ABMPDataTest, FullNameChainsTheOwners) {
  TABMPBaseClass animation(nullptr, "anim");
  TABMPBaseClass list(&animation, "Image");
  TABMPBaseClass entry(&list, "ImgDat0");
  // Names join from the entry up through each owner with "_".
  EXPECT_EQ(entry.FullName(), "ImgDat0_Image_anim");
  EXPECT_EQ(animation.FullName(), "anim");
}

TEST(ABMPKeyTest, RecordOffsets) {
  TABMPKey k;
  k.Time = 0x01020304;
  k.Depth = -2;
  k.Controllers[3].P[3] = 0x1234;
  k.Anchors = {1, 2, 3, 4};
  k.EventArgs[0] = -1;
  k.ScaleZ = 0x0506;
  k.Links = {7, 8, 9, 10};
  k.PlaceSnap = 0;
  // The record is little-endian with fixed offsets. Depth at 77 and the fields from 127 on are not
  // aligned to their size.
  TABMPKeyRecord r = EncodeKey(k);
  EXPECT_EQ(GetU32(&r[0]), 0x01020304u);
  EXPECT_EQ(GetU32(&r[77]), 0xFFFFFFFEu);  // unaligned
  EXPECT_EQ(GetU16(&r[127]), 0x1234);       // last parameter of the last controller
  EXPECT_EQ(GetU16(&r[129]), 1);
  EXPECT_EQ(GetU16(&r[135]), 4);
  EXPECT_EQ(GetU16(&r[137]), 0xFFFF);
  EXPECT_EQ(GetU16(&r[150]), 0x0506);
  EXPECT_EQ(GetU16(&r[158]), 10);
  // Bytes the key's defaults set, checked through the encoded record.
  EXPECT_EQ(r[40], 0xFF);  // multiplying colour default
  EXPECT_EQ(r[44], 255);
  EXPECT_EQ(r[60], 1);
  EXPECT_EQ(r[84], 100);  // controller strength
  EXPECT_EQ(r[160], 1);
  EXPECT_EQ(r[161], 0);
  // Encoding then decoding gives back the same key.
  EXPECT_EQ(DecodeKey(r), k);
}

// A key with a distinct value in every field, to see which survive a cut record.
TABMPKey Busy() {
  // Every field differs from its default, so any field lost or defaulted by widening shows up in
  // the comparison.
  TABMPKey k;
  k.Time = 1234;
  k.Kind = 2;
  k.Blend = 3;
  k.ImageA = 4;
  k.ImageB = 5;
  k.RectA = {1, 2, 3, 4};
  k.PlayA = 66;
  k.PlayB = 77;
  k.PosX = -5;
  k.PosY = 6;
  k.SizeX = 50;
  k.SizeY = 60;
  k.Priority = 9;
  k.RotZ = 45;
  k.AddColor = 0x102030;
  k.MulColor = 0x405060;
  k.Opacity = 128;
  k.RectCurve = 1;
  k.RectStrength = 70;
  k.ImageAnchorCode = 5;
  k.PlaceCurve = 3;
  k.PlaceStrength = 80;
  k.PlaceAnchorCode = 7;
  k.ColorCurve = 2;
  k.Event = 8;
  k.OldEventArgs = {11, 12, 13, 14};
  k.EffectValue = 9;
  k.EffectMode = 2;
  k.ColorStrength = 30;
  k.PlayCurve = 0;
  k.PlayStrength = 40;
  k.IndexCurve = 1;
  k.IndexStrength = 50;
  k.RectB = {5, 6, 7, 8};
  k.RotX = 10;
  k.RotY = 20;
  k.DepthScale = 90;
  k.Depth = 300;
  for (size_t i = 0; i < 4; ++i) {
    k.Controllers[i] = {static_cast<uint8_t>(i + 1), 13, 1, 60, {1, 2, 3, 4}};
  }
  k.Anchors = {10, 20, 30, 40};
  k.EventArgs = {-1, -2, -3, -4};
  k.Filter = 2;
  k.Subdivision = 3;
  k.RotationOrder = 4;
  k.DepthMode = 1;
  k.CompositorByte = 7;
  k.ScaleZ = 150;
  k.Links = {1, 2, 3, 4};
  k.ImageSnap = 0;
  k.PlaceSnap = 0;
  return k;
}

// What the widening of a cut record must give, field by field.
TABMPKey Widened(const TABMPKey& busy, size_t size) {
  TABMPKey k = busy;
  // Records shorter than 162 bytes carry none of the newest fields, so these take their defaults.
  if (size < 162) {
    k.Filter = k.Subdivision = k.RotationOrder = k.DepthMode = k.CompositorByte = 0;
    k.ScaleZ = 100;
    k.Links = {-1, -1, -1, -1};
    k.ImageSnap = k.PlaceSnap = 0;
  }
  if (size < 145) {
    // Controllers beyond byte 92 are zero, with strength 100; controller 0 keeps its low bytes.
    for (size_t i = 1; i < 4; ++i) k.Controllers[i] = {0, 0, 0, 100, {0, 0, 0, 0}};
    k.Controllers[0].Strength = 100;
    k.Controllers[0].P[3] = static_cast<int16_t>(busy.Controllers[0].P[3] & 0xFF);
    // Anchor codes 0..8 name a 3x3 grid, turned into percent: code 5 gives (100, 50) and code 7
    // gives (50, 100).
    k.Anchors = {static_cast<uint16_t>((busy.ImageAnchorCode % 3) * 50),
                 static_cast<uint16_t>((busy.ImageAnchorCode / 3) * 50),
                 static_cast<uint16_t>((busy.PlaceAnchorCode % 3) * 50),
                 static_cast<uint16_t>((busy.PlaceAnchorCode / 3) * 50)};
    k.ImageAnchorCode = k.PlaceAnchorCode = 0;
    // Event arguments come from the old four-byte arguments.
    for (size_t i = 0; i < 4; ++i) k.EventArgs[i] = busy.OldEventArgs[i];
  }
  // Records of 57 bytes lack everything past byte 57, including all of controller 0.
  if (size < 92) {
    k.EffectValue = 255;
    k.EffectMode = 0;
    k.ColorStrength = 100;
    k.PlayCurve = 1;
    k.PlayStrength = 100;
    k.IndexCurve = 0;
    k.IndexStrength = 100;
    k.RectB = {};
    k.RotX = k.RotY = 0;
    k.DepthScale = 0;
    k.Depth = 0;
    k.Controllers[0] = {0, 0, 0, 100, {0, 0, 0, 0}};
  }
  return k;
}

TEST(ABMPKeyTest, ShorterRecordsWidenWithTheirDefaults) {
  TABMPKey busy = Busy();
  TABMPKeyRecord whole = EncodeKey(busy);
  // 57, 92, 145 and 162 are the record lengths the widening distinguishes. 162 is a whole record
  // and widens to itself.
  for (size_t size : {57u, 92u, 145u, 162u}) {
    EXPECT_EQ(DecodeKey(WidenKeyRecord(whole.data(), size)), Widened(busy, size)) << size;
  }
}

TEST(ABMPKeyTest, AnchorCodesBecomePercentages) {
  for (uint8_t code = 0; code < 9; ++code) {
    TABMPKey k;
    k.ImageAnchorCode = code;
    // The place code runs opposite to the image code, so both anchor pairs are checked over every
    // code.
    k.PlaceAnchorCode = static_cast<uint8_t>(8 - code);
    TABMPKeyRecord r = EncodeKey(k);
    TABMPKey w = DecodeKey(WidenKeyRecord(r.data(), 92));
    EXPECT_EQ(w.Anchors[0], (code % 3) * 50);
    EXPECT_EQ(w.Anchors[1], (code / 3) * 50);
    EXPECT_EQ(w.Anchors[2], ((8 - code) % 3) * 50);
    EXPECT_EQ(w.Anchors[3], ((8 - code) / 3) * 50);
  }
}

TEST(ABMPKeyTest, OldTypesBecomeKindAndBlend) {
  struct Case {
    uint8_t type, kind, blend;
  } cases[] = {{0, 0, 1},  {20, 0, 1}, {1, 2, 1},  {5, 2, 1},  {7, 2, 1},  {2, 2, 2},  {3, 2, 3},
               {4, 2, 4},  {8, 1, 1},  {14, 1, 1}, {15, 1, 2}, {16, 1, 3}, {17, 1, 4}, {9, 3, 1},
               {13, 3, 1}, {10, 3, 2}, {11, 3, 3}, {12, 3, 4}, {18, 5, 0}, {19, 6, 0}, {21, 0, 0}};
  for (const Case& c : cases) {
    TABMPOldKey old;
    old.Type = c.type;
    // The key is passed as its own previous key, so no previous key changes the result.
    TABMPKey k = WidenOldKey(old, old);
    EXPECT_EQ(k.Kind, c.kind) << int(c.type);
    EXPECT_EQ(k.Blend, c.blend) << int(c.type);
  }
}

TEST(ABMPKeyTest, OldColourRule) {
  struct Case {
    uint8_t type, prevType, prevCurve;
    uint32_t add, mul;
  } cases[] = {
      {5, 5, 0, 0x112233, 0xFFFFFF},   // additive
      {6, 6, 0, 0, 0x112233},          // multiplying
      {15, 15, 0, 0, 0x112233},
      {2, 2, 0, 0, 0xFFFFFF},          // no colour
      {8, 1, 1, 0, 0xFFFFFF},          // the previous key's type decides while it fades
      {5, 2, 1, 0, 0xFFFFFF},
      {8, 1, 0, 0, 0x112233},          // not without a colour curve
      {2, 5, 1, 0, 0xFFFFFF},          // nor when that type tints by itself
      {8, 6, 1, 0, 0x112233},
  };
  for (const Case& c : cases) {
    TABMPOldKey old, prev;
    old.Type = c.type;
    // The high byte is the opacity and the low 24 bits are the colour.
    old.Color = 0x80112233;
    prev.Type = c.prevType;
    prev.ColorCurve = c.prevCurve;
    TABMPKey k = WidenOldKey(old, prev);
    EXPECT_EQ(k.AddColor, c.add) << int(c.type) << "/" << int(c.prevType);
    EXPECT_EQ(k.MulColor, c.mul) << int(c.type) << "/" << int(c.prevType);
    EXPECT_EQ(k.Opacity, 0x80);
  }
}

TEST(ABMPKeyTest, OldKeyFieldsLandInPlace) {
  TABMPOldKey old;
  old.Time = 700;
  old.Rect = {1, 2, 30, 40};
  old.Position = {5, 6, 0xFFFF, 80};
  old.Priority = 3;
  old.RectCurve = 1;
  old.PlaceCurve = 2;
  old.ColorCurve = 3;
  old.Event = 1;
  old.EventArg = 200;
  // The old record must survive its own encode and decode before the widening is checked.
  uint8_t bytes[kOldKeySize];
  EncodeOldKey(old, bytes);
  EXPECT_EQ(DecodeOldKey(bytes), old);
  TABMPKey k = WidenOldKey(old, old);
  EXPECT_EQ(k.Time, 700);
  EXPECT_EQ(k.RectA, (std::array<int16_t, 4>{1, 2, 30, 40}));
  EXPECT_EQ(k.PosX, 5);
  // The width 0xFFFF is read as a signed -1.
  EXPECT_EQ(k.SizeX, -1);
  EXPECT_EQ(k.SizeY, 80);
  EXPECT_EQ(k.Priority, 3);
  EXPECT_EQ(k.RectCurve, 1);
  EXPECT_EQ(k.PlaceCurve, 2);
  EXPECT_EQ(k.ColorCurve, 3);
  EXPECT_EQ(k.Event, 1);
  EXPECT_EQ(k.EventArgs[0], 200);
  // Strengths that the old record lacks come out as 100.
  EXPECT_EQ(k.RectStrength, 100);
}

}  // namespace
}  // namespace kel
