#pragma once
// Renders a ".mdl" model as flat-shaded polygons: every face of every visible object is
// moved by the caller's view, lit once at its centre (diffuse, ambient, specular, fog) and
// handed as one polygon to the draw callback, which passes it on to the compositor.
//
// The projection (the files come from an outside modeller, so it is ours to choose):
//   - model space is the modeller's: y up, z away from the viewer; a vertex is taken
//     relative to the scene's view position and turned into screen space as (x, -y, -z), so
//     y runs down the screen and z toward the viewer; the other view values are not used;
//   - the caller's view (an animation layer's placement) then scales, turns and places it
//     in pixels, and the depth handed on is 1000 - z: the compositor divides x and y by
//     depth / 1000 about the screen centre, a viewer 1000 pixels in front of the screen;
//   - lighting runs in that screen space, the light direction turned from the modeller's
//     axes the same way; faces are sorted far to near by the compositor through their mean
//     depth, so a closed model needs no back-face culling.

#include <cstdint>
#include <functional>
#include <string_view>

#include "animation/AnimationMedia.h"
#include "animation/MQOModel.h"
#include "foundation/MiscMath.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;
class TABMPImage10;

// One face as the draw callback gets it.
struct TModelPolygon {
  int32_t Count = 3;
  float X[4] = {}, Y[4] = {};  // pixels, before the perspective divide
  float Z[4] = {};             // 1000 - depth toward the viewer
  float U[4] = {}, V[4] = {};  // 0..1 across the texture
  float Depth = 0;             // mean of Z: the far-to-near order
  uint32_t Color = 0;          // ARGB8888, lit
  uint32_t Specular = 0;       // ARGB8888, added
  int32_t Alpha = 255;
  int32_t BlendMode = 3;       // compositor blend code
  int32_t Filter = 0;          // compositor filter code
  TARGB8888* Texture = nullptr;
  const TMQOMaterial* Material = nullptr;
};

struct TModelRenderSettings {
  Matrix4 View = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t Filter = 0;               // 0: the material's
  int32_t BlendMode = 1;            // 1: the material's
  uint32_t ColorFactor = 0xFFFFFFFF;  // multiplies the lit colour, alpha included
  uint32_t AddedColor = 0;          // added to the specular colour
  int32_t Alpha = 255;
  float Priority = 0;
  // Materials name their textures by image entry (name or file name) of this list.
  TABMPImage10* Textures = nullptr;
};

class TARGB8888Model : public TAnimationModel {
 public:
  using DrawCallback = std::function<void(const TModelPolygon&, TARGB8888CellDraw&, const TModelRenderSettings&)>;

  // Checks the file tag "ARGBModel1.0", then reads the model record.
  bool LoadFromStream(Stream& stream);
  bool LoadFromStream(Stream& stream, int64_t length, std::string_view name) override;
  void Draw(TARGB8888CellDraw& target, TABMPImage10& textures, const TAnimationModelDraw& draw) override;

  // Nothing unless a target is given, the model has objects and a callback is set.
  void Render(TARGB8888CellDraw* target, const TModelRenderSettings& settings);

  void SetDrawCallback(DrawCallback callback) { callback_ = std::move(callback); }
  TMQOModel& Model() { return model_; }
  const TMQOModel& Model() const { return model_; }

 private:
  TMQOModel model_;
  DrawCallback callback_;
};

// The callback the animations use: the polygon into the compositor at the settings' priority.
void DrawModelPolygon(const TModelPolygon& polygon, TARGB8888CellDraw& target, const TModelRenderSettings& settings);

}  // namespace kel
