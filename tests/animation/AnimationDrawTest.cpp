/*
 * Tests of what TAnimationBMP draws. Scene builds one motion where each layer holds its key plus a
 * far copy, so the layer stays on that key. It attaches pictures and draws into a 64 x 48
 * TARGB8888CellDraw whose frame log keeps one TDrawCommand per drawn layer. The tests compare
 * corners, texture coordinates, colours, alpha and command kinds, as well as hit areas and
 * rendered pixels. Further tests cover nested animations built with WriteAnimationFile, the
 * parsing of image filter strings through a recording operations object, and the rebuilding of
 * filtered copies.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "animation/AnimationBMP.h"
#include "animation/ImageFilter.h"
#include "foundation/ErrorLog.h"
#include "foundation/MiscMath.h"
#include "foundation/Sha256.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "tests/support/SolidBmp.h"
#include "tests/support/TempDir.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

// Fills every pixel with colour. The caller owns the returned picture.
std::unique_ptr<TARGB8888> Picture(int32_t w, int32_t h, uint32_t colour) {
  auto p = std::make_unique<TARGB8888>();
  p->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *p->Bitmap()->Pixel(x, y) = colour;
  return p;
}

// An animation of one motion whose layers show one key each (and a far second key).
struct Scene {
  // Each layer gets keys[l] and a copy of it at 100000, so within any test the layer never leaves
  // that key. Layer names are matched by index; extra layers stay unnamed.
  explicit Scene(std::vector<TABMPKey> keys, std::vector<std::string> layerNames = {}) {
    anim.RandomId = 1;
    TABMPMotion10& motion = anim.Data().Motion(0);
    motion.SetCount(keys.size());
    for (size_t l = 0; l < keys.size(); ++l) {
      TABMPKey far = keys[l];
      far.Time = 100000;
      motion.Layer(l).Keys = {keys[l], far};
      if (l < layerNames.size()) motion.Layer(l).LayerName = layerNames[l];
    }
    anim.SetMotion(0, false);
    target.SetSize(64, 48);
  }
  // The pictures vector keeps ownership, because the image entry is given only a raw pointer.
  // Entries are numbered in the order AddPicture is called.
  void AddPicture(int32_t w, int32_t h, uint32_t colour, std::string name = {}) {
    size_t i = pictures.size();
    pictures.push_back(Picture(w, h, colour));
    anim.Images().SetCount(i + 1);
    anim.Images().Entry(i)->AssignImage(pictures.back().get());
    anim.Images().Entry(i)->Name = std::move(name);
  }
  // The image the entry currently presents. Tests compare a command's Image against it.
  TARGB8888* Shown(size_t i) { return anim.Images().Entry(i)->GetImage(); }
  // Always draws into the scene's own target. The returned log builds up across draws until
  // ClearLogs is called.
  const TDrawLogStack& Draw(TAnimationDrawArgs args = {}) {
    args.Target = &target;
    anim.Draw(args);
    return target.FrameLog();
  }

  TAnimationBMP anim;
  TARGB8888CellDraw target;
  std::vector<std::unique_ptr<TARGB8888>> pictures;
};

// Blend 1 at the given position. Kind selects what the layer draws: 2 a picture, 0 nothing, 7 a
// nested animation, and so on, as the tests below show.
TABMPKey Layer(uint8_t kind, int16_t x = 0, int16_t y = 0) {
  TABMPKey k;
  k.Kind = kind;
  k.Blend = 1;
  k.PosX = x;
  k.PosY = y;
  return k;
}

// Corners must match within 1e-3, and every corner's depth must be 1000.
void ExpectQuad(const TDrawCommand& r, std::array<float, 4> x, std::array<float, 4> y, const char* what) {
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r.X[i], x[i], 1e-3) << what << " corner " << i;
    EXPECT_NEAR(r.Y[i], y[i], 1e-3) << what << " corner " << i;
    EXPECT_FLOAT_EQ(r.Z[i], 1000) << what;
  }
}

TEST(AnimationDrawTest, ColourRectangle) {
  Scene s({Layer(2)});
  // Arguments are two corners and an ARGB colour. The high byte becomes Alpha (0x80) and the low
  // 24 bits become MulColor.
  s.anim.SetColorRect(10, 20, 50, 60, 0x80FF0000);
  const auto& log = s.Draw();
  ASSERT_EQ(log.Count(), 1u);
  const TDrawCommand& r = log.Get(0);
  ExpectQuad(r, {10, 50, 50, 10}, {20, 20, 60, 60}, "rect");
  EXPECT_EQ(r.Image, nullptr);
  EXPECT_EQ(r.Kind, kDrawPolygon);
  EXPECT_EQ(r.MulColor, 0xFF0000u);
  EXPECT_EQ(r.Alpha, 0x80);
  EXPECT_EQ(r.Mode, 3);
  // It stands still: key 1 jumps back to key 0.
  s.anim.Update(nullptr, 5000, IdentityMatrix(), 0, false, 0);
  EXPECT_LT(s.anim.LayerTime[0], 1000);
}

// A script's corners are any 32-bit values: the size wraps to 16 bits as the key holds it.
TEST(AnimationDrawTest, ColourRectangleOfHostileCorners) {
  Scene s({Layer(2)});
  s.anim.SetColorRect(-99999, INT32_MIN, INT32_MAX, INT32_MAX, 0xFF000000);
  EXPECT_EQ(s.Draw().Count(), 1u);
}

// The 4 x 3 picture is placed at (5, 6). Kind 2 draws it at its own size. Kind 3 takes SizeX and
// SizeY as a size in pixels (20 x 10). Kind 4 takes them as percentages of the cut rectangle: 2 x
// 1 at 200 and 300 gives 4 x 3. RectA is the cut as x, y, width and height; a zero rectangle means
// the whole picture.
TEST(AnimationDrawTest, PictureKindsAndSourceRectangles) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::array<int16_t, 4> rect;
    int16_t sizeX, sizeY;
    std::array<float, 4> x, y, u, v;
  } cases[] = {
      {"kind 2, whole picture", 2, {0, 0, 0, 0}, 100, 100, {5, 9, 9, 5}, {6, 6, 9, 9}, {0, 4, 4, 0}, {0, 0, 3, 3}},
      {"kind 2, cut to the picture", 2, {-2, 1, 100, 100}, 100, 100, {5, 9, 9, 5}, {6, 6, 9, 9}, {0, 4, 4, 0},
       {1, 1, 4, 4}},
      {"kind 3, stretched to pixels", 3, {1, 1, 2, 2}, 20, 10, {5, 25, 25, 5}, {6, 6, 16, 16}, {1, 3, 3, 1},
       {1, 1, 3, 3}},
      {"kind 4, scaled", 4, {0, 0, 2, 1}, 200, 300, {5, 9, 9, 5}, {6, 6, 9, 9}, {0, 2, 2, 0}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    TABMPKey k = Layer(c.kind, 5, 6);
    k.RectA = c.rect;
    k.SizeX = c.sizeX;
    k.SizeY = c.sizeY;
    Scene s({k});
    s.AddPicture(4, 3, 0xFF00FF00);
    const auto& log = s.Draw();
    ASSERT_EQ(log.Count(), 1u) << c.what;
    const TDrawCommand& r = log.Get(0);
    ExpectQuad(r, c.x, c.y, c.what);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(r.U[i], c.u[i]) << c.what;
      EXPECT_FLOAT_EQ(r.V[i], c.v[i]) << c.what;
    }
    EXPECT_EQ(r.Image, s.Shown(0)) << c.what;
  }
}

// Kinds 9 to 17 each give exactly one command of a fixed kind, carrying the layer's Priority as
// Order1. Kinds 9 to 11 also take picture ImageB as Image2 and EffectValue as Param1. Only kind 10
// passes EffectMode on as Param2.
TEST(AnimationDrawTest, MarkersEffectsAndOverlay) {
  struct Case {
    uint8_t kind;
    int32_t recordKind;
  } cases[] = {{9, kDrawCrossFade},   {10, kDrawEffect2},       {11, kDrawEffect3},       {12, kDrawLevel},
               {13, kDrawLevelPolygon}, {14, kDrawLevelPolygon}, {15, kDrawResetTransform}, {16, kDrawPushTransform},
               {17, kDrawPopTransform}};
  for (const auto& c : cases) {
    TABMPKey k = Layer(c.kind);
    k.ImageB = 1;
    k.EffectValue = 77;
    k.EffectMode = 3;
    k.Priority = 12;
    Scene s({k});
    s.AddPicture(4, 4, 0xFF0000FF);
    s.AddPicture(4, 4, 0xFFFF0000);
    const auto& log = s.Draw();
    ASSERT_EQ(log.Count(), 1u) << int(c.kind);
    const TDrawCommand& r = log.Get(0);
    EXPECT_EQ(r.Kind, c.recordKind) << int(c.kind);
    EXPECT_FLOAT_EQ(r.Order1, 12) << int(c.kind);
    if (c.kind >= 9 && c.kind <= 11) {
      EXPECT_EQ(r.Image2, s.Shown(1));
      EXPECT_EQ(r.Param1, 77);
      EXPECT_EQ(r.Param2, c.kind == 10 ? 3 : 0);
    }
  }
  // Kinds 0, 5, 6 and 8 log nothing, even with a picture present. Kinds 6 and 8 produce hit areas
  // in the hit pass instead.
  for (uint8_t kind : {0, 5, 6, 8}) {
    Scene s({Layer(kind)});
    s.AddPicture(4, 4, 0xFF0000FF);
    EXPECT_EQ(s.Draw().Count(), 0u) << int(kind);
  }
}

// Colours combine per channel. Mul multiplies and divides by 255: 0x80 x 0x80 / 255 = 0x40, and
// 0x80 x 0xFF / 255 = 0x80. Add sums and stops at 0xFF: 0x30 + 0xF0 gives 0xFF. Opacity
// multiplies, 200 x 128 / 255. The layer named "*message1" is also scaled by the message window
// opacity.
TEST(AnimationDrawTest, ColoursOpacityAndMessageLayers) {
  TABMPKey k = Layer(2);
  k.MulColor = 0x808080;
  k.AddColor = 0x102030;
  k.Opacity = 200;
  Scene s({k, k}, {"plain", "*message1"});
  s.AddPicture(2, 2, 0xFFFFFFFF);
  SetMessageWindowOpacity(128);
  TAnimationDrawArgs args;
  args.MulColor = 0x80FF80;
  args.AddColor = 0x0000F0;
  args.Opacity = 128;
  args.BlendOverride = 5;
  const auto& log = s.Draw(args);
  // The message window opacity is global, so it is put back to 255 for the tests that follow.
  SetMessageWindowOpacity(255);
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.Get(0).MulColor, 0x408040u);
  EXPECT_EQ(log.Get(0).AddColor, 0x1020FFu);
  EXPECT_EQ(log.Get(0).Alpha, 200 * 128 / 255);
  EXPECT_EQ(log.Get(0).Mode, 7);
  EXPECT_EQ(log.Get(1).Alpha, 200 * 128 / 255 * 128 / 255);
}

// A script may give an object any opacity: the products are formed in 64 bits, and what
// lies beyond 0..255 is the compositor's to bound.
TEST(AnimationDrawTest, AnyObjectOpacityScalesWithoutOverflow) {
  TABMPKey k = Layer(2);
  k.Opacity = 200;
  Scene s({k, k}, {"plain", "*message1"});
  s.AddPicture(2, 2, 0xFFFFFFFF);
  SetMessageWindowOpacity(128);
  TAnimationDrawArgs args;
  // INT32_MAX times 200 would overflow 32 bits. The expected alpha is the 64-bit product divided
  // by 255.
  args.Opacity = INT32_MAX;
  const auto& log = s.Draw(args);
  SetMessageWindowOpacity(255);
  ASSERT_EQ(log.Count(), 2u);
  const int64_t scaled = int64_t{200} * INT32_MAX / 255;
  EXPECT_EQ(log.Get(0).Alpha, scaled);
  EXPECT_EQ(log.Get(1).Alpha, scaled * 128 / 255);
}

// With only RotZ set, orders 0 and 5 must place the 4 x 2 picture identically, turned 90 degrees
// about its top-left corner. Order 6 leaves the picture unrotated.
TEST(AnimationDrawTest, RotationOrdersWithOneAngleAgree) {
  std::vector<TDrawCommand> records;
  for (uint8_t order : {0, 5}) {
    TABMPKey k = Layer(4, 20, 20);
    k.RotZ = 90;
    k.RotationOrder = order;
    Scene s({k});
    s.AddPicture(4, 2, 0xFF000000);
    records.push_back(s.Draw().Get(0));
  }
  ExpectQuad(records[0], {20, 20, 18, 18}, {20, 24, 24, 20}, "order 0");
  ExpectQuad(records[1], {20, 20, 18, 18}, {20, 24, 24, 20}, "order 5");
  TABMPKey k = Layer(4, 20, 20);
  k.RotZ = 90;
  k.RotationOrder = 6;
  Scene s({k});
  s.AddPicture(4, 2, 0xFF000000);
  ExpectQuad(s.Draw().Get(0), {20, 24, 24, 20}, {20, 20, 22, 22}, "no rotation");
}

TEST(AnimationDrawTest, TurnedPlacementsKeepTheirBits) {
  // Every rotation order with angles about all three axes, scaled, sunk and drawn through a
  // turned and moved matrix: the logged corners, bit for bit, as this placement has always
  // given them (the hash pins the float words, so any change of rounding shows).
  std::vector<TABMPKey> keys;
  // 36 layers take their position, angles, size and depth from the layer index. l % 6 covers six
  // rotation orders, and some layers get no Y angle or keep DepthScale 100.
  for (int l = 0; l < 36; ++l) {
    TABMPKey k = Layer(4, static_cast<int16_t>(l * 3 - 20), static_cast<int16_t>(l * 5 % 48));
    k.RotX = static_cast<int16_t>(l * 37 % 360);
    k.RotY = static_cast<int16_t>(l % 3 == 0 ? 0 : l * 53 % 360);
    k.RotZ = static_cast<int16_t>(l * 71 % 360 - 180);
    k.RotationOrder = static_cast<uint8_t>(l % 6);
    k.SizeX = static_cast<int16_t>(50 + l * 7);
    k.SizeY = static_cast<int16_t>(150 - l * 3);
    k.DepthScale = static_cast<uint8_t>(l % 4 == 0 ? 100 : 60 + l);
    k.Depth = l * 11 % 40 - 20;
    keys.push_back(k);
  }
  Scene s(keys);
  s.AddPicture(12, 6, 0xFF000000);
  TAnimationDrawArgs args;
  Matrix4 turn, move;
  MatrixRotateZ(turn, 0.1f);
  MatrixTranslate(move, 7.5f, -3, 0);
  // Both turn and move apply to every layer, so the hash covers the outer matrix as well.
  args.Matrix = MatrixMultiply(turn, move);
  const TDrawLogStack& log = s.Draw(args);
  ASSERT_EQ(log.Count(), keys.size());
  std::vector<float> corners;
  for (size_t i = 0; i < log.Count(); ++i) {
    const TDrawCommand& r = log.Get(i);
    // Twelve floats per command: four x, four y, then four z.
    corners.insert(corners.end(), {r.X[0], r.X[1], r.X[2], r.X[3], r.Y[0], r.Y[1], r.Y[2], r.Y[3], r.Z[0], r.Z[1],
                                   r.Z[2], r.Z[3]});
  }
  EXPECT_EQ(Sha256Hex(corners.data(), corners.size() * sizeof(float)),
            "75DB655F2AFBD5F7357FE13F8E0649F448A00374D74B9FFA8C833D06B8EA834A");
}

// The kind 0 layer draws nothing. With GroupMode 1 it offsets the later layer: child x 5 plus
// opener x 10 gives 15. The 4 x 4 size comes from the child's SizeX and SizeY.
TEST(AnimationDrawTest, GroupsPlaceLaterLayers) {
  TABMPKey opener = Layer(0, 10, 0), child = Layer(1, 5, 0);
  child.SizeX = child.SizeY = 4;
  Scene s({opener, child});
  s.anim.Data().Motion(0).Layer(0).GroupMode = 1;
  const auto& log = s.Draw();
  ASSERT_EQ(log.Count(), 1u);
  ExpectQuad(log.Get(0), {15, 19, 19, 15}, {0, 0, 4, 4}, "child");
}

// Update with a target, depth 100 and owner tag 7 collects hit areas without logging any drawing.
// The kind 6 shape covers 10..15 on both axes, edges included, so 15.5 misses. The kind 8 sprite
// hits only where the picture is opaque: pixel (1, 1), placed at (31, 11). The kind 2 layer adds
// no area.
TEST(AnimationDrawTest, HitPassCollectsAreas) {
  TABMPKey shape = Layer(6, 10, 10), sprite = Layer(8, 30, 10);
  shape.SizeX = shape.SizeY = 5;
  shape.Priority = 1;
  sprite.Priority = 2;
  Scene s({shape, sprite, Layer(2)});
  s.AddPicture(4, 4, 0x00000000);
  *s.Shown(0)->Bitmap()->Pixel(1, 1) = 0xFF000000;
  s.anim.Update(&s.target, 0, IdentityMatrix(), 100, false, 7);
  EXPECT_EQ(s.target.FrameLog().Count(), 0u);
  ASSERT_EQ(s.anim.HitAreas().Count(), 2);
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{10, 10, true}, {15, 15, true}, {15.5f, 15, false}, {31, 11, true}, {30, 10, false}, {33, 13, false}};
  for (const auto& c : cases) EXPECT_EQ(s.anim.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
  auto hits = s.anim.HitAreas().HitList(12, 12);
  ASSERT_EQ(hits.size(), 1u);
  // 101 is the update's depth of 100 plus the shape's Priority of 1.
  EXPECT_FLOAT_EQ(hits[0]->Depth, 101);
  EXPECT_EQ(hits[0]->OwnerTag, 7);
  EXPECT_EQ(hits[0]->Layer, 0);
}

// The 4 x 2 picture at (8, 4) should cover x 8..11 and y 4..5 of the rendered frame. The pixels
// just past each edge stay black.
TEST(AnimationDrawTest, FramePixels) {
  TABMPKey sprite = Layer(2, 8, 4);
  Scene s({sprite});
  s.AddPicture(4, 2, 0xFF3060C0);
  s.anim.Draw({&s.target});
  s.target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
  TARGB8888& frame = s.target.FrameImage();
  EXPECT_EQ(frame.GetPixel(8, 4) & 0xFFFFFF, 0x3060C0u);
  EXPECT_EQ(frame.GetPixel(11, 5) & 0xFFFFFF, 0x3060C0u);
  EXPECT_EQ(frame.GetPixel(12, 5) & 0xFFFFFF, 0u);
  EXPECT_EQ(frame.GetPixel(8, 6) & 0xFFFFFF, 0u);
}

// Nested animations: an outer animation embedding an inner one.
std::string InnerFile(uint32_t length, uint32_t loopStart, const std::string& embedded = {}) {
  TABMPData10 data;
  data.Width = 16;
  data.Height = 8;
  data.Length = length;
  data.LoopStart = loopStart;
  TABMPLayer10& layer = data.Motion(0).Layer(0);
  layer.Keys.resize(2);
  layer.Keys[0] = Layer(1);
  layer.Keys[0].SizeX = layer.Keys[0].SizeY = 2;
  layer.Keys[1] = layer.Keys[0];
  layer.Keys[1].Time = 100000;
  AnimationFileDesc desc;
  if (!embedded.empty()) {
    layer.Keys[0].Kind = layer.Keys[1].Kind = 7;
    AnimationImageDesc image;
    image.Name = "inner";
    image.Kind = 6;
    image.Data = embedded;
    desc.Images.push_back(image);
  }
  return WriteAnimationFile(data, desc);
}

class NestedTest : public ::testing::Test {
 protected:
  // Sends the error log to this test's temporary folder and clears it before and after, so
  // ErrorLogLines shows only this test's errors.
  void SetUp() override {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
  }
  void TearDown() override {
    SetErrorLogFolder({});
    ClearErrorLog();
  }
  test::TempDir dir_;
};

TEST_F(NestedTest, KindSevenPlaysTheNestedAnimationLooped) {
  TABMPKey k = Layer(7, 3, 4);
  k.PlayA = 2500;
  Scene s({k});
  MemoryStream inner(InnerFile(1000, 200));
  // Loading an animation file into image entry 0 turns that entry into a nested animation, whose
  // width comes from the file's data.
  ASSERT_TRUE(s.anim.LoadImageData(0, &inner, "inner.b"));
  TAnimationBMP* nested = s.anim.Images().Entry(0)->Animation();
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(s.anim.Images().Entry(0)->GetWidth(), 16);
  const auto& log = s.Draw();
  // 1000 units once through, then 1500 in the loop of 800 from 200.
  EXPECT_FLOAT_EQ(nested->LayerTime[0], 900);
  ASSERT_EQ(log.Count(), 1u);
  // The inner layer's 2 x 2 key, offset by the outer key's position (3, 4).
  ExpectQuad(log.Get(0), {3, 5, 5, 3}, {4, 4, 6, 6}, "nested");
}

TEST_F(NestedTest, NestingTooDeepFailsTheLoad) {
  std::string file = InnerFile(1000, 0);
  // Starts from one level and wraps until kMaxAnimationNesting levels exist. That depth still
  // loads with no logged error, while one more level fails, logs an error, and leaves Name as
  // "none".
  for (int32_t depth = 2; depth <= kMaxAnimationNesting; ++depth) file = InnerFile(1000, 0, file);
  {
    TAnimationBMP anim;
    MemoryStream stream(file);
    EXPECT_TRUE(anim.LoadFromStream(&stream, "deep.b"));
    EXPECT_TRUE(ErrorLogLines().empty());
  }
  file = InnerFile(1000, 0, file);
  TAnimationBMP anim;
  MemoryStream stream(file);
  EXPECT_FALSE(anim.LoadFromStream(&stream, "deeper.b"));
  EXPECT_FALSE(ErrorLogLines().empty());
  EXPECT_EQ(anim.Name, "none");
}

TEST_F(NestedTest, OnePictureAnimation) {
  TAnimationBMP anim;
  MemoryStream stream(test::SolidBmp(6, 5, 0xFF112233));
  // A plain BMP loads as a one-picture animation. The name loses its extension but keeps its
  // folder. Key 1 sits at 1000 with event 1, which jumps back to key 0, so 1500 units end at 500.
  ASSERT_TRUE(anim.LoadFromStream(&stream, "pics\\Still.BMP"));
  EXPECT_EQ(anim.Name, "pics\\Still");
  EXPECT_EQ(anim.Data().Width, 6u);
  const TABMPLayer10& layer = anim.Data().Motion(0).Layer(0);
  EXPECT_EQ(layer.Keys[1].Time, 1000);
  EXPECT_EQ(layer.Keys[1].Event, 1);
  TARGB8888CellDraw target;
  target.SetSize(32, 32);
  anim.Update(&target, 1500, IdentityMatrix(), 0, false, 0);
  EXPECT_FLOAT_EQ(anim.LayerTime[0], 500);
  anim.Draw({&target});
  ASSERT_EQ(target.FrameLog().Count(), 1u);
  ExpectQuad(target.FrameLog().Get(0), {0, 6, 6, 0}, {0, 0, 5, 5}, "still");
  MemoryStream other("x");
  // Data that is neither a bitmap nor an animation fails to load, and so does a null stream.
  EXPECT_FALSE(anim.LoadFromStream(&other, "a.txt"));
  EXPECT_FALSE(anim.LoadFromStream(nullptr, "a.b"));
}

TEST_F(NestedTest, LinkPicturesAndTheMessageSurface) {
  // The inner animation shows its entry "*link2" (a red 2 x 2 picture of its own).
  TABMPData10 data;
  data.Width = data.Height = 8;
  TABMPLayer10& layer = data.Motion(0).Layer(0);
  layer.Keys.resize(2);
  layer.Keys[0] = Layer(2);
  layer.Keys[1] = layer.Keys[0];
  layer.Keys[1].Time = 100000;
  AnimationFileDesc desc;
  AnimationImageDesc image;
  image.Name = "*link2";
  image.Kind = 0;
  image.FileName = "own.bmp";
  image.Data = test::SolidBmp(2, 2, 0xFFFF0000);
  desc.Images.push_back(image);
  const std::string innerFile = WriteAnimationFile(data, desc);

  struct Case {
    const char* what;
    int16_t link;
    int32_t expectWidth;  // of the picture drawn
  } cases[] = {{"link index 1: the caller's entry 1", 1, 3}, {"no link: its own picture", -1, 2}};
  for (const auto& c : cases) {
    TABMPKey k = Layer(7);
    k.Links[2] = c.link;
    Scene s({k});
    s.AddPicture(1, 1, 0xFF000000);
    s.AddPicture(3, 3, 0xFF00FF00);
    MemoryStream inner(innerFile);
    ASSERT_TRUE(s.anim.LoadImageData(0, &inner, "inner.b"));
    const auto& log = s.Draw();
    ASSERT_EQ(log.Count(), 1u) << c.what;
    ASSERT_NE(log.Get(0).Image, nullptr);
    EXPECT_EQ(log.Get(0).Image->GetWidth(), c.expectWidth) << c.what;
  }

  TABMPKey k = Layer(2);
  // A layer named "*MesSurface" draws the message surface only while MessageSurfaceFlag is true.
  // Otherwise it shows its ordinary picture.
  Scene s({k, k}, {"plain", "*MesSurface"});
  s.AddPicture(2, 2, 0xFF000000);
  auto surface = Picture(5, 5, 0xFFFFFFFF);
  s.anim.SetMessageSurface(surface.get());
  EXPECT_EQ(s.Draw().Get(1).Image, s.Shown(0));  // the flag is off
  // Without this the second draw's commands would follow the first draw's in the same log.
  s.target.ClearLogs();
  s.anim.MessageSurfaceFlag = true;
  const auto& log = s.Draw();
  EXPECT_EQ(log.Get(0).Image, s.Shown(0));
  EXPECT_EQ(log.Get(1).Image, surface.get());
}

// Filters: the commands a string runs.
class Recorder : public TImageFilterOperations {
 public:
  void Zoom(TARGB8888&, int32_t x, int32_t y, float sx, float sy) override { Log("zoom", {float(x), float(y), sx, sy}); }
  void Zoom2(TARGB8888&, int32_t x, int32_t y, float sx, float sy) override {
    Log("zoom2", {float(x), float(y), sx, sy});
  }
  void Stretch(TARGB8888&, int32_t a, int32_t b, int32_t c, int32_t d) override {
    Log("stretch", {float(a), float(b), float(c), float(d)});
  }
  void Blur(TARGB8888&, int32_t w, int32_t h) override { Log("blur", {float(w), float(h)}); }
  void Bright(TARGB8888&, float b, float c) override { Log("bright", {b, c}); }
  void Gamma(TARGB8888&, float g) override { Log("gamma", {g}); }
  void Range(TARGB8888&, int32_t a, int32_t b) override { Log("range", {float(a), float(b)}); }
  void ToneLine(TARGB8888&, int32_t a, int32_t b, int32_t c, int32_t d) override {
    Log("toneline", {float(a), float(b), float(c), float(d)});
  }
  void ColorEffect(TARGB8888&, int64_t c, int32_t m) override { Log("color", {float(c), float(m)}); }
  void Chroma(TARGB8888&, float v) override { Log("chroma", {v}); }
  void Mirror(TARGB8888&, bool h, bool v) override { Log("mirror", {float(h), float(v)}); }

  void Log(std::string name, std::vector<float> values) {
    for (float v : values) {
      char text[32];
      std::snprintf(text, sizeof text, " %.2f", double{v});
      name.append(text);
    }
    calls.push_back(name);
  }
  std::vector<std::string> calls;
};

// The expected rows show that names ignore case and backslashes separate commands. Missing
// arguments take defaults, such as blur 4 and range 0..255. Percent arguments are divided by 100
// (150 becomes 1.50). "$" marks hex, so $32 is 50 and gives 0.50. Text that is not a number reads
// as 0, and unknown commands are skipped.
TEST(ImageFilterTest, Commands) {
  struct Case {
    const char* filter;
    std::vector<std::string> calls;
  } cases[] = {
      {"blur,6", {"blur 6.00 6.00"}},
      {"BLUR,6,2", {"blur 6.00 2.00"}},
      {"blur", {"blur 4.00 4.00"}},
      {"zoom,0,0,150", {"zoom 0.00 0.00 1.50 1.00"}},
      {"zoom,0,0", {"zoom 0.00 0.00 1.00 1.00"}},
      {"zoom2,1,2,50,200", {"zoom2 1.00 2.00 0.50 2.00"}},
      {"gamma,150\\mirror,1", {"gamma 1.50", "mirror 1.00 0.00"}},
      {"bright,-20,$32", {"bright -0.20 0.50"}},
      {"range", {"range 0.00 255.00"}},
      {"toneline,1,2", {"toneline 1.00 2.00 255.00 255.00"}},
      {"color,$FF,2\\color,1,6", {"color 255.00 5.00"}},
      {"chroma,x", {"chroma 0.00"}},
      {"stretch,1,2,3,4\\unknown,1", {"stretch 1.00 2.00 3.00 4.00"}},
  };
  for (const auto& c : cases) {
    Recorder r;
    TARGB8888 image;
    ApplyImageFilter(image, c.filter, r);
    EXPECT_EQ(r.calls, c.calls) << c.filter;
  }
}

class CountingRecorder : public Recorder {
 public:
  // Counts each Gamma call, then runs the base operation so the picture really changes.
  void Gamma(TARGB8888& image, float g) override {
    ++count;
    TImageFilterOperations::Gamma(image, g);
  }
  int count = 0;
};

// A filtered copy is built once per filter. The same text in another case keeps the copy and does
// not call Gamma again. An empty filter drops the copy, and GetImage falls back to the unfiltered
// picture.
TEST(ImageFilterTest, EntriesRebuildOnlyOnChange) {
  auto recorder = std::make_unique<CountingRecorder>();
  CountingRecorder* counts = recorder.get();
  // The operations object is global, so the test installs its own and removes it at the end.
  SetImageFilterOperations(std::move(recorder));
  TABMPImage10 list(nullptr, false, nullptr, 0);
  TABMPImageData10& entry = *list.Entry(0);
  auto picture = Picture(2, 2, 0xFF404040);
  entry.AssignImage(picture.get());
  entry.SetFilter("gamma,200");
  ASSERT_NE(entry.Filtered(), nullptr);
  EXPECT_EQ(entry.GetImage(), entry.Filtered());
  EXPECT_NE(entry.GetImage()->GetPixel(0, 0), 0xFF404040u);
  TARGB8888* copy = entry.Filtered();
  entry.SetFilter("GAMMA,200");
  EXPECT_EQ(entry.Filtered(), copy);
  EXPECT_EQ(counts->count, 1);
  entry.SetFilter("");
  EXPECT_EQ(entry.Filtered(), nullptr);
  EXPECT_EQ(entry.GetImage(), entry.Picture());
  SetImageFilterOperations(nullptr);
}

}  // namespace
}  // namespace kel
