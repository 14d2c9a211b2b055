/*
 * Checks TARGB8888Model on several fronts. Model files built by WriteModelFile must read back into
 * scene, materials and objects, and malformed or truncated input must be refused. A cube must turn
 * into lit, fogged and caller-tinted polygons handed to a draw callback, and a model image must
 * draw into a frame through an animation key. Render loads a file, collects every polygon the
 * callback sees, and shifts the view so the model origin lands at the centre of a 640 × 480
 * target. CubeDesc fixes light, ambient and material so the expected colours can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/ARGB8888Model.h"
#include "animation/AnimationBMP.h"
#include "animation/MovieMedia.h"
#include "foundation/ErrorLog.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "tools/AnimationWriter.h"
#include "tools/ModelWriter.h"

namespace kel {
namespace {

uint32_t Byte(float c) { return c <= 0 ? 0 : c >= 1 ? 255 : static_cast<uint32_t>(c * 255 + 0.5f); }

// A cube of edge 100 in one material; the light comes from the viewer.
ModelFileDesc CubeDesc() {
  ModelFileDesc d;
  d.Scene.LightDirection[0] = 0;
  d.Scene.LightDirection[1] = 0;
  d.Scene.LightDirection[2] = -1;
  // Ambient and material colours list alpha first, then red, green and blue.
  d.Scene.Ambient = {1, 0.2f, 0.2f, 0.2f};
  TMQOMaterial m;
  m.Color = {1, 1.0f, 0.5f, 0.25f};
  m.Diffuse = 1;
  m.Ambient = 0.5f;
  m.Specular = 0.5f;
  m.Power = 4;
  m.BlendMode = 5;      // stored, never used
  m.TextureFilter = 1;  // stored, never used
  d.Materials = {m};
  d.Objects = {MakeCube(100)};
  return d;
}

struct Rendered {
  std::vector<TModelPolygon> polygons;
};

// Loads a file and renders it into a 640 x 480 target, the model at the screen centre.
Rendered Render(const std::string& file, TModelRenderSettings settings = {}, bool callback = true) {
  TARGB8888Model model;
  MemoryStream in(file);
  EXPECT_TRUE(model.LoadFromStream(in)) << model.Model().Error();
  Rendered out;
  if (callback) {
    model.SetDrawCallback([&](const TModelPolygon& p, TARGB8888CellDraw&, const TModelRenderSettings&) {
      out.polygons.push_back(p);
    });
  }
  TARGB8888CellDraw target;
  target.SetSize(640, 480);
  // Entries 12 and 13 of View translate by (320, 240), so the cube's corners at ±50 land at 270
  // and 370 across and at 190 and 290 down.
  settings.View[12] = 320;
  settings.View[13] = 240;
  model.Render(&target, settings);
  return out;
}

// The face whose centre lies nearest the viewer.
const TModelPolygon& Front(const Rendered& r) {
  return *std::min_element(r.polygons.begin(), r.polygons.end(),
                           [](const TModelPolygon& a, const TModelPolygon& b) { return a.Depth < b.Depth; });
}

// Round-trips a version-11 scene with fog, a non-ASCII material name, a texture name, a second
// default material and a hidden ten-face object, then checks that each one survives reading.
TEST(MQOModelTest, WrittenModelsReadBack) {
  ModelFileDesc d = CubeDesc();
  d.Scene.Version = 11;
  d.Scene.FogStart = 10;
  d.Scene.FogEnd = 500;
  d.Scene.FogWeights[0] = 0.5f;
  d.Materials[0].Name = "赤";
  d.Materials[0].TextureName = "wood.png";
  d.Materials.push_back(TMQOMaterial());
  d.Objects.push_back(MakeGem(5, 40));
  d.Objects[1].Visible = false;
  TARGB8888Model model;
  MemoryStream in(WriteModelFile(d));
  ASSERT_TRUE(model.LoadFromStream(in));
  const TMQOModel& m = model.Model();
  EXPECT_EQ(m.Scene().Version, 11);
  EXPECT_EQ(m.Scene().FogEnd, 500);
  EXPECT_EQ(m.Scene().FogWeights[0], 0.5f);
  ASSERT_EQ(m.MaterialCount(), 2u);
  EXPECT_EQ(m.Material(0).Name, "赤");
  EXPECT_EQ(m.Material(0).TextureName, "wood.png");
  EXPECT_EQ(m.Material(0).Specular, 0.5f);
  // The stored blend mode and filter are passed over.
  EXPECT_EQ(m.Material(0).BlendMode, 0);
  EXPECT_EQ(m.Material(0).TextureFilter, 0);
  ASSERT_EQ(m.ObjectCount(), 2u);
  EXPECT_EQ(m.Object(0).Faces.size(), 6u);
  EXPECT_EQ(m.Object(1).Faces.size(), 10u);
  EXPECT_FALSE(m.Object(1).Visible);
  EXPECT_EQ(m.Object(1).Faces[3].Vertex[2], d.Objects[1].Faces[3].Vertex[2]);

  // A version-10 scene keeps the fog defaults.
  d.Scene.Version = 10;
  MemoryStream in10(WriteModelFile(d));
  ASSERT_TRUE(model.LoadFromStream(in10));
  EXPECT_EQ(model.Model().Scene().FogStart, 100000);
  EXPECT_EQ(model.Model().Scene().FogWeights[2], 1);
}

// Each case breaks one thing in an otherwise good cube file: a face of two or five corners, a
// material or vertex index outside its list, or an unknown scene or file tag.
TEST(MQOModelTest, BrokenFilesAreRefused) {
  struct Case {
    const char* what;
    void (*change)(ModelFileDesc&);
  } cases[] = {
      {"a face of five corners", [](ModelFileDesc& d) { d.Objects[0].Faces[2].Count = 5; }},
      {"a face of two corners", [](ModelFileDesc& d) { d.Objects[0].Faces[0].Count = 2; }},
      {"a material beyond the list", [](ModelFileDesc& d) { d.Objects[0].Faces[1].Material = 1; }},
      {"a negative material", [](ModelFileDesc& d) { d.Objects[0].Faces[1].Material = -1; }},
      {"a vertex beyond the list", [](ModelFileDesc& d) { d.Objects[0].Faces[5].Vertex[3] = 8; }},
      {"a negative vertex", [](ModelFileDesc& d) { d.Objects[0].Faces[4].Vertex[0] = -2; }},
      {"a scene of another tag", [](ModelFileDesc& d) { d.Scene.Version = 12; }},
      {"no file tag", [](ModelFileDesc& d) { d.WithFileTag = false; }},
  };
  for (const Case& c : cases) {
    ModelFileDesc d = CubeDesc();
    c.change(d);
    std::string bytes = WriteModelFile(d);
    // The writer still emits MQOscn1.0 for version 12, so the 1.2 tag is made by editing the
    // bytes.
    if (d.Scene.Version == 12) bytes.replace(bytes.find("MQOscn1.0"), 9, "MQOscn1.2");
    TARGB8888Model model;
    MemoryStream in(bytes);
    EXPECT_FALSE(model.LoadFromStream(in)) << c.what;
  }
  // Every cut of a good file is refused, and so are counts larger than the data.
  const std::string good = WriteModelFile(CubeDesc());
  // Prefixes of 0, 7, 14 and so on bytes must all fail, the empty stream included.
  for (size_t n = 0; n < good.size(); n += 7) {
    TARGB8888Model model;
    MemoryStream in(good.substr(0, n));
    EXPECT_FALSE(model.LoadFromStream(in)) << "cut at " << n;
  }
  ModelFileDesc none = CubeDesc();
  none.Objects.clear();
  std::string huge = WriteModelFile(none);
  // With no objects the file ends in the 32-bit object count. Overwriting it with 0x7FFFFFFF
  // (little-endian) claims far more objects than follow.
  huge.replace(huge.size() - 4, 4, "\xFF\xFF\xFF\x7F");
  TARGB8888Model model;
  MemoryStream in(huge);
  EXPECT_FALSE(model.LoadFromStream(in));
  EXPECT_NE(model.Model().Error().find("object count"), std::string::npos) << model.Model().Error();
}

TEST(ARGB8888ModelTest, CubeFacesAndColoursUnderAKnownLight) {
  Rendered r = Render(WriteModelFile(CubeDesc()));
  ASSERT_EQ(r.polygons.size(), 6u);
  // The front face, turned to the light and the viewer: full diffuse, the ambient added, and
  // the highlight straight back at the viewer.
  const TModelPolygon& f = Front(r);
  EXPECT_EQ(f.Count, 4);
  EXPECT_FLOAT_EQ(f.X[0], 270);
  EXPECT_FLOAT_EQ(f.Y[0], 190);
  EXPECT_FLOAT_EQ(f.X[2], 370);
  EXPECT_FLOAT_EQ(f.Y[2], 290);
  EXPECT_FLOAT_EQ(f.Z[0], 950);
  EXPECT_FLOAT_EQ(f.Depth, 950);
  // Diffuse 1 × (1, 0.5, 0.25) plus material ambient 0.5 × scene ambient 0.2 = 0.1 gives (1.1,
  // 0.6, 0.35), with red clamped to 255. The specular 0.5 shows as grey 128.
  EXPECT_EQ(f.Color, 0xFF000000u | 255u << 16 | Byte(0.6f) << 8 | Byte(0.35f));
  EXPECT_EQ(f.Specular, 0xFF000000u | Byte(0.5f) * 0x010101u);
  EXPECT_EQ(f.Alpha, 255);
  // Side faces see no light: the ambient part alone, no highlight.
  int sides = 0;
  for (const TModelPolygon& p : r.polygons) {
    if (p.Depth != 1000) continue;
    ++sides;
    // The ambient 0.5 × 0.2 = 0.1 comes out grey, untinted by the material colour.
    EXPECT_EQ(p.Color, 0xFF000000u | Byte(0.1f) * 0x010101u);
    EXPECT_EQ(p.Specular, 0xFF000000u);
  }
  EXPECT_EQ(sides, 4);
  // The back face lies farthest.
  auto back = std::max_element(r.polygons.begin(), r.polygons.end(),
                               [](const TModelPolygon& a, const TModelPolygon& b) { return a.Depth < b.Depth; });
  EXPECT_FLOAT_EQ(back->Depth, 1050);
}

// Unlit with ColorMode 1 takes each face's own colour as it is. Alpha 0.5 becomes 128 in the top
// byte and in Alpha, green 1 becomes 0x00FF00, and there is no highlight.
TEST(ARGB8888ModelTest, UnlitAndOwnColourMaterials) {
  ModelFileDesc d = CubeDesc();
  d.Materials[0].Unlit = 1;
  d.Materials[0].ColorMode = 1;
  for (TMQOFace& f : d.Objects[0].Faces) f.Color = {0.5f, 0, 1, 0};
  Rendered r = Render(WriteModelFile(d));
  for (const TModelPolygon& p : r.polygons) {
    EXPECT_EQ(p.Color, Byte(0.5f) << 24 | 0x00FF00u);
    EXPECT_EQ(p.Specular, 0xFF000000u);
    EXPECT_EQ(p.Alpha, static_cast<int32_t>(Byte(0.5f)));
  }
}

// Specular is 0 so that only the fogged colour is compared. In version 11 the colour scales by 1 -
// 950 / 2000 = 0.525 toward black, while version 10 ignores the fog fields.
TEST(ARGB8888ModelTest, FogOnlyInVersionElevenScenes) {
  for (int version : {10, 11}) {
    ModelFileDesc d = CubeDesc();
    d.Scene.Version = version;
    d.Scene.FogStart = 0;
    d.Scene.FogEnd = 2000;
    d.Materials[0].Specular = 0;
    const TModelPolygon f = Front(Render(WriteModelFile(d)));
    if (version == 10) {
      EXPECT_EQ(f.Color, 0xFF000000u | 255u << 16 | Byte(0.6f) << 8 | Byte(0.35f));
    } else {
      // Depth 950 of 2000 toward the black fog colour (its alpha 1 keeps the alpha).
      const float k = 1 - 950.0f / 2000;
      EXPECT_EQ(f.Color, 0xFF000000u | Byte(k) << 16 | Byte(0.6f * k) << 8 | Byte(0.35f * k));
    }
  }
}

// ColorFactor scales each channel of the lit colour by factor / 255, truncated: 0xFF × 0x80 gives
// 0x80, 0x99 gives 0x4C and 0x59 gives 0x2C. AddedColor is added to the highlight, so 0xFF808080 +
// 0x102030 gives 0xFF90A0B0. Alpha 64 fits 128 × 128 / 255.
TEST(ARGB8888ModelTest, TheCallersBlendFilterAndColours) {
  struct Case {
    int32_t blend, filter;
    uint32_t factor, added;
    int32_t alpha;
    int32_t wantBlend, wantFilter;
    uint32_t wantColor, wantSpecular;
    int32_t wantAlpha;
  } cases[] = {
      // The caller's 1 and 0 leave the material's (always 0 after reading): blend 3, filter 0.
      {1, 0, 0xFFFFFFFF, 0, 255, 3, 0, 0xFFFF9959, 0xFF808080, 255},
      {6, 2, 0xFFFFFFFF, 0, 255, 6, 2, 0xFFFF9959, 0xFF808080, 255},
      {1, 0, 0x80808080, 0x00102030, 128, 3, 0, 0x80804C2C, 0xFF90A0B0, 64},
  };
  for (const Case& c : cases) {
    TModelRenderSettings s;
    s.BlendMode = c.blend;
    s.Filter = c.filter;
    s.ColorFactor = c.factor;
    s.AddedColor = c.added;
    s.Alpha = c.alpha;
    Rendered r = Render(WriteModelFile(CubeDesc()), s);
    for (const TModelPolygon& p : r.polygons) {
      EXPECT_EQ(p.BlendMode, c.wantBlend);
      EXPECT_EQ(p.Filter, c.wantFilter);
    }
    const TModelPolygon& f = Front(r);
    EXPECT_EQ(f.Color, c.wantColor) << std::hex << f.Color;
    EXPECT_EQ(f.Specular, c.wantSpecular) << std::hex << f.Specular;
    EXPECT_EQ(f.Alpha, c.wantAlpha);
  }
}

// No objects, only a hidden object, no callback, or a null target each produce no polygons. With a
// null target the callback is not called at all.
TEST(ARGB8888ModelTest, DrawsNothingWithoutObjectsCallbackOrTarget) {
  ModelFileDesc empty = CubeDesc();
  empty.Objects.clear();
  EXPECT_TRUE(Render(WriteModelFile(empty)).polygons.empty());
  ModelFileDesc hidden = CubeDesc();
  hidden.Objects[0].Visible = false;
  EXPECT_TRUE(Render(WriteModelFile(hidden)).polygons.empty());
  EXPECT_TRUE(Render(WriteModelFile(CubeDesc()), {}, false).polygons.empty());
  TARGB8888Model model;
  MemoryStream in(WriteModelFile(CubeDesc()));
  ASSERT_TRUE(model.LoadFromStream(in));
  int calls = 0;
  model.SetDrawCallback([&](const TModelPolygon&, TARGB8888CellDraw&, const TModelRenderSettings&) { ++calls; });
  model.Render(nullptr, {});
  EXPECT_EQ(calls, 0);
}

// An animation whose layer shows image entry 0 as a model (kind 18).
std::string ModelAnimation(const std::string& model) {
  // Two identical keys, the second at time 100000, keep the model shown throughout. The layer
  // reaches image entry 0, whose data is the model file.
  TABMPData10 data;
  data.Width = 640;
  data.Height = 480;
  TABMPMotion10& motion = data.Motion(0);
  motion.SetCount(1);
  TABMPKey k;
  k.Kind = 18;
  k.Blend = 0;
  k.PosX = 320;
  k.PosY = 240;
  TABMPKey far = k;
  far.Time = 100000;
  motion.Layer(0).Version = 17;  // the first layer form with a depth scale
  motion.Layer(0).Keys = {k, far};
  AnimationFileDesc desc;
  AnimationImageDesc image;
  image.Name = "cube";
  image.FileName = "cube.mdl";
  image.Kind = 8;
  image.Data = model;
  desc.Images = {image};
  return WriteAnimationFile(data, desc);
}

// Draws motion 0 once and renders the frame over black, then returns the centre pixel without
// alpha. It also stores in records how many draw records the frame logged.
uint32_t DrawAnimation(const std::string& file, size_t* records) {
  InstallMovieMakers();
  TAnimationBMP anim;
  MemoryStream in(file);
  EXPECT_TRUE(anim.LoadFromStream(&in, "model.b"));
  anim.SetMotion(0, false);
  TARGB8888CellDraw target;
  target.SetSize(640, 480);
  TAnimationDrawArgs args;
  args.Target = &target;
  anim.Draw(args);
  *records = target.FrameLog().Count();
  target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
  return target.FrameImage().GetPixel(320, 240) & 0xFFFFFF;
}

TEST(ARGB8888ModelTest, AnAnimationDrawsItsModelIntoTheFrame) {
  size_t records = 0;
  // The front face of the cube covers the centre in its lit colour and highlight.
  uint32_t centre = DrawAnimation(ModelAnimation(WriteModelFile(CubeDesc())), &records);
  EXPECT_EQ(records, 6u);
  // The front face's colour plus its 128 highlight, each channel capped at 255: red 255, green 153
  // + 128 capped at 255, and blue 89 + 128 = 217.
  EXPECT_EQ(centre, 0xFFFFFFu & (255u << 16 | std::min(255u, Byte(0.6f) + 128) << 8 | (Byte(0.35f) + 128)));

  // A broken model is refused with a warning; the animation loads and draws without it.
  ModelFileDesc bad = CubeDesc();
  // Index 99 lies outside the cube's eight vertices, so the model is refused. Nothing is drawn,
  // one logged line names the vertex, and the error flag stays clear.
  bad.Objects[0].Faces[0].Vertex[1] = 99;
  ClearErrorLog();
  SetErrorFlag(false);
  centre = DrawAnimation(ModelAnimation(WriteModelFile(bad)), &records);
  EXPECT_EQ(records, 0u);
  EXPECT_EQ(centre, 0u);
  ASSERT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_NE(ErrorLogLines()[0].find("vertex 99"), std::string::npos) << ErrorLogLines()[0];
  EXPECT_FALSE(ErrorFlag());
  ClearErrorLog();
}

}  // namespace
}  // namespace kel
