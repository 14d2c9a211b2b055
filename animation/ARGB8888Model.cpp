/*
 * Loads a tagged model file and renders it face by face. Each vertex of a visible face is shifted
 * by the scene's view position, flipped to screen axes and moved by the caller's view. One colour
 * per face is then worked out at the face centre from material, light, ambient and fog. The
 * finished TModelPolygon goes to the callback set on the model; DrawModelPolygon is the callback
 * that turns it into a single compositor draw command with texture coordinates in pixels. Textures
 * are looked up once per render, per material, in the settings' image list.
 */
#include "animation/ARGB8888Model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "animation/ABMPImage.h"
#include "foundation/ArgbColor.h"
#include "foundation/ByteReader.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"

namespace kel {

namespace {

constexpr float kDepthReference = 1000.0f;

// Modeller axes to screen axes: y up to y down, z away to z toward the viewer.
Vector3 FromModeller(float x, float y, float z) { return {x, -y, -z}; }

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& a, float f) { return {a.x * f, a.y * f, a.z * f}; }

// A channel 0..1 as a byte; NaN counts as 0.
uint32_t ChannelByte(float c) {
  // The negated test also catches NaN and negatives. For example, 0.5 becomes 127.5 + 0.5 and so
  // 128.
  if (!(c > 0)) return 0;
  if (c >= 1) return 255;
  return static_cast<uint32_t>(c * 255 + 0.5f);
}

uint32_t PackColor(const TMQOColor& c) {
  // Index 0 lands in the top byte, the alpha of ARGB8888. That is why the lighting below changes
  // only indices 1 to 3.
  return ChannelByte(c[0]) << 24 | ChannelByte(c[1]) << 16 | ChannelByte(c[2]) << 8 | ChannelByte(c[3]);
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The picture of the image entry that the texture name names, by entry name or file name.
TARGB8888* FindTexture(TABMPImage10* textures, const std::string& name) {
  if (textures == nullptr || name.empty()) return nullptr;
  for (size_t i = 0; i < textures->Count(); ++i) {
    TABMPImageData10* e = textures->Entry(i);
    // The first entry matching by name or by file name wins.
    if (e != nullptr && (SameTextAnsi(e->Name, name) || SameTextAnsi(e->FileName, name))) return e->GetImage();
  }
  return nullptr;
}

}  // namespace

bool TARGB8888Model::LoadFromStream(Stream& stream) {
  model_.Clear();
  std::string all;
  int64_t left = stream.Remaining();
  if (left <= 0 || !stream.ReadBytes(all, static_cast<size_t>(left))) return false;
  ByteReader r(all);
  // ok() is checked after the tag read, so a stream too short for the tag fails too.
  if (ModelTagText(r.Bytes(TMQOModel::kTagSize)) != "ARGBModel1.0" || !r.ok()) return false;
  return model_.Load(r);
}

bool TARGB8888Model::LoadFromStream(Stream& stream, int64_t length, std::string_view name) {
  std::string bytes;
  int64_t n = length > 0 ? std::min(length, stream.Remaining()) : stream.Remaining();
  // Empty input fails here and is logged as not a model file.
  bool ok = n > 0 && stream.ReadBytes(bytes, static_cast<size_t>(n));
  if (ok) {
    MemoryStream part(std::move(bytes));
    ok = LoadFromStream(part);
  }
  if (!ok) {
    // A half-read model is not shown: the layer draws without it.
    LogWarning(name, model_.Error().empty() ? std::string_view("not a model file") : model_.Error());
    model_.Clear();
  }
  return ok;
}

void TARGB8888Model::Draw(TARGB8888CellDraw& target, TABMPImage10& textures, const TAnimationModelDraw& draw) {
  TModelRenderSettings s;
  s.View = draw.Matrix;
  s.Filter = draw.FilterCode;
  s.BlendMode = draw.BlendCode;
  // Only the colour bits of MulColor are kept, with alpha forced to FF, so the product keeps the
  // lit alpha. For example, 0x12808080 becomes 0xFF808080.
  s.ColorFactor = 0xFF000000u | (draw.MulColor & 0xFFFFFF);
  // The added colour has its alpha dropped, so it cannot raise alpha.
  s.AddedColor = draw.AddColor & 0xFFFFFF;
  s.Alpha = draw.Opacity;
  s.Priority = draw.Priority;
  s.Textures = &textures;
  Render(&target, s);
}

void TARGB8888Model::Render(TARGB8888CellDraw* target, const TModelRenderSettings& settings) {
  if (target == nullptr || model_.ObjectCount() == 0 || !callback_) return;
  const TMQOScene& scene = model_.Scene();
  const Matrix4& view = settings.View;
  // Normals turn by the rotation part alone, so the view's translation does not tilt them.
  const Matrix4 turn = MatrixRotationPart(view);
  const float cx = static_cast<float>(target->Width()) / 2, cy = static_cast<float>(target->Height()) / 2;
  // The eye sits at the screen centre, 1000 pixels toward the viewer; specular aims at it.
  const Vector3 eye = {cx, cy, kDepthReference};
  const Vector3 light =
      VectorNormalize(FromModeller(scene.LightDirection[0], scene.LightDirection[1], scene.LightDirection[2]));
  // Fog needs a range of more than one unit, which also keeps the division below away from zero.
  const bool fog = scene.FogStart + 1 < scene.FogEnd;
  const int32_t alpha = std::clamp(settings.Alpha, 0, 255);

  std::vector<TARGB8888*> textures(model_.MaterialCount());
  for (size_t i = 0; i < textures.size(); ++i) textures[i] = FindTexture(settings.Textures, model_.Material(i).TextureName);

  for (size_t oi = 0; oi < model_.ObjectCount(); ++oi) {
    const TMQOObject& object = model_.Object(oi);
    if (!object.Visible) continue;
    for (const TMQOFace& face : object.Faces) {
      const TMQOMaterial& material = model_.Material(static_cast<size_t>(face.Material));
      TModelPolygon p;
      p.Count = face.Count;
      Vector3 centre;
      bool finite = true;
      for (int k = 0; k < face.Count; ++k) {
        const auto& v = object.Vertices[static_cast<size_t>(face.Vertex[k])];
        Vector3 placed = VectorTransform(FromModeller(v[0] - scene.ViewPosition[0], v[1] - scene.ViewPosition[1],
                                                      v[2] - scene.ViewPosition[2]),
                                         view);
        finite = finite && Finite(placed);
        p.X[k] = placed.x;
        p.Y[k] = placed.y;
        p.Z[k] = kDepthReference - placed.z;
        p.U[k] = face.U[k];
        p.V[k] = face.V[k];
        centre = {centre.x + placed.x, centre.y + placed.y, centre.z + placed.z};
      }
      // A face with any non-finite vertex is dropped whole.
      if (!finite) continue;
      centre = Scale(centre, 1.0f / static_cast<float>(face.Count));
      p.Depth = kDepthReference - centre.z;

      // Lighting.
      TMQOColor base = material.ColorMode == 1 ? face.Color : material.Color;
      TMQOColor color = base;
      // Specular starts as opaque black, so unlit materials add nothing.
      TMQOColor specular = {1, 0, 0, 0};
      if (material.Unlit != 1) {
        const Vector3 n =
            VectorNormalize(VectorTransform(FromModeller(face.Normal[0], face.Normal[1], face.Normal[2]), turn));
        const float nl = VectorDot(n, light);
        // For example, Diffuse 0.8, nl 0.5 and Emissive 0.2 give 0.6; the result is clamped to 1.
        // Light from behind gives only Emissive.
        const float diffuse = std::min(1.0f, material.Diffuse * std::max(0.0f, nl) + material.Emissive);
        for (int c = 1; c < 4; ++c) {
          // For example, base 0.5 x 0.6 plus Ambient 0.5 x scene ambient 0.4 gives 0.3 + 0.2 =
          // 0.5.
          color[c] = std::min(1.0f, base[c] * diffuse + material.Ambient * scene.Ambient[c]);
        }
        // The light reflected about the normal, 2(n·l)n - l, is compared with the direction to the
        // eye.
        const Vector3 r = Sub(Scale(n, 2 * nl), light);
        const Vector3 toEye = VectorNormalize(Sub(eye, centre));
        // Angles past 90 degrees clamp to 0; a higher Power narrows the highlight.
        const float s = std::pow(std::clamp(VectorDot(r, toEye), 0.0f, 1.0f), material.Power) * material.Specular;
        for (int c = 1; c < 4; ++c) specular[c] = scene.LightColor[c] * s;
      }
      if (fog) {
        // The face centre about the viewer in the modeller's axes, weighted per axis.
        const float rel[3] = {centre.x - cx, -(centre.y - cy), kDepthReference - centre.z};
        float d2 = 0;
        for (int a = 0; a < 3; ++a) {
          float d = (rel[a] - scene.FogCentre[a]) * scene.FogWeights[a];
          d2 += d * d;
        }
        // For example, FogStart 100, FogEnd 300 and a distance of 200 give 0.5, and FogExponent 2
        // makes that 0.25.
        float f = std::clamp((std::sqrt(d2) - scene.FogStart) / (scene.FogEnd - scene.FogStart), 0.0f, 1.0f);
        f = std::pow(f, scene.FogExponent);
        // This catches a NaN from pow.
        if (!(f >= 0)) f = 0;
        // The loop starts at 0, so fog blends alpha as well.
        for (int c = 0; c < 4; ++c) {
          color[c] += (scene.FogColor[c] - color[c]) * f;
          specular[c] += (scene.FogColor[c] - specular[c]) * f;
        }
      }

      // Blend mode 1 in the settings defers to the material: material mode 2 becomes code 5, and
      // modes above 7 become 10.
      p.BlendMode = settings.BlendMode != 1 ? settings.BlendMode : std::min(material.BlendMode, 7) + 3;
      // Filter 0 in the settings defers to the material, whose value is capped at 1.
      p.Filter = settings.Filter != 0 ? settings.Filter : std::min(material.TextureFilter, 1);
      p.Color = ArgbMultiply(PackColor(color), settings.ColorFactor);
      p.Specular = ArgbAddSaturate(PackColor(specular), settings.AddedColor);
      // For example, a lit alpha of 255 with settings alpha 128 gives 128.
      p.Alpha = static_cast<int32_t>(p.Color >> 24) * alpha / 255;
      p.Texture = textures[static_cast<size_t>(face.Material)];
      p.Material = &material;
      callback_(p, *target, settings);
    }
  }
}

void DrawModelPolygon(const TModelPolygon& polygon, TARGB8888CellDraw& target, const TModelRenderSettings& settings) {
  TDrawCommand r;
  r.Count = polygon.Count;
  const float tw = polygon.Texture ? static_cast<float>(polygon.Texture->GetWidth()) : 0;
  const float th = polygon.Texture ? static_cast<float>(polygon.Texture->GetHeight()) : 0;
  for (int k = 0; k < 4; ++k) {
    // A triangle repeats its last vertex in slot 3, so all four corners of the command are filled.
    const int j = k < polygon.Count ? k : polygon.Count - 1;
    r.X[k] = polygon.X[j];
    r.Y[k] = polygon.Y[j];
    r.Z[k] = polygon.Z[j];
    // Coordinates 0..1 become texture pixels; without a texture they are 0.
    r.U[k] = polygon.U[j] * tw;
    r.V[k] = polygon.V[j] * th;
  }
  r.Image = polygon.Texture;
  r.Mode = polygon.BlendMode;
  r.Filter = polygon.Filter;
  r.Alpha = polygon.Alpha;
  r.MulColor = polygon.Color & 0xFFFFFF;
  r.AddColor = polygon.Specular & 0xFFFFFF;
  // Priority orders across layers first; the face depth orders within one.
  r.Order1 = settings.Priority;
  r.Order2 = polygon.Depth;
  target.DrawImage(r, 1, 1);
}

}  // namespace kel
