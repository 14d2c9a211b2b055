#pragma once
// A ".mdl" 3-D model as read from its tagged records: one scene (view, light and fog), the
// materials and the objects with their vertices and faces.
//
// Record layout (little-endian; a tag is a 16-byte zero-padded ASCII field; a string is a u16
// length and that many bytes):
//   model    "TQMOmdl1.0", scene, u32 material count + materials, u32 object count + objects
//   scene    "MQOscn1.0" or "MQOscn1.1", then floats (the fog fields only in "1.1")
//   material "MQOmat1.0", name, texture name, i32 unlit, i32 colour mode, ARGB, diffuse,
//            ambient, emissive, specular, power, two passed-over words (blend mode, filter)
//   object   "MQOobj1.0", name, u8 visible, f32 smoothing, u32 V, u32 F, V x xyz, F x 148 bytes
// Counts and indices come from outside tools and are checked: a face whose corner count is not
// 3 or 4, or whose material or vertex index is out of range, refuses the whole file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ByteReader.h"
#include "foundation/Stream.h"

namespace kel {

using TMQOColor = std::array<float, 4>;  // A, R, G, B in 0..1

struct TMQOScene {
  int32_t Version = 10;
  float ViewPosition[3] = {0, 0, 0};
  uint32_t ViewValues[5] = {0, 0, 0, 0, 0};
  TMQOColor Ambient = {1, 0, 0, 0};
  float LightDirection[3] = {0, 0.70710678f, -0.70710678f};
  TMQOColor LightColor = {1, 1, 1, 1};
  float FogStart = 100000, FogEnd = 100000;
  float FogExponent = 1;
  TMQOColor FogColor = {1, 0, 0, 0};
  float FogCentre[3] = {0, 0, 0};
  float FogWeights[3] = {0, 0, 1};
};

struct TMQOMaterial {
  std::string Name;
  std::string TextureName;
  int32_t Unlit = 0;       // 1: the base colour as it is
  int32_t ColorMode = 0;   // 1: each face's own colour
  TMQOColor Color = {0, 0, 0, 0};
  float Diffuse = 1.0f;
  float Ambient = 0, Emissive = 0, Specular = 0;
  float Power = 4.0f;
  int32_t BlendMode = 0;      // never read from a file
  int32_t TextureFilter = 0;  // never read from a file
};

struct TMQOFace {
  int32_t Count = 3;
  int32_t Material = 0;
  int32_t Vertex[4] = {};
  float U[4] = {}, V[4] = {};
  TMQOColor Color = {1, 1, 1, 1};
  float Normal[3] = {};
};

struct TMQOObject {
  std::string Name;
  bool Visible = true;
  float Smoothing = 59.5f;
  std::vector<std::array<float, 3>> Vertices;
  std::vector<TMQOFace> Faces;
};

class TMQOModel {
 public:
  static constexpr size_t kTagSize = 16;
  static constexpr size_t kFaceSize = 148;

  // Clears, then reads the model record; false at the first record that is wrong (what was
  // read before it stays), with Error() telling why.
  bool LoadFromStream(Stream& stream);
  bool Load(ByteReader& r);
  void Clear();

  const TMQOScene& Scene() const { return scene_; }
  size_t MaterialCount() const { return materials_.size(); }
  const TMQOMaterial& Material(size_t i) const { return materials_[i]; }
  size_t ObjectCount() const { return objects_.size(); }
  const TMQOObject& Object(size_t i) const { return objects_[i]; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string why);
  bool ReadScene(ByteReader& r);
  bool ReadMaterial(ByteReader& r, TMQOMaterial& m);
  bool ReadObject(ByteReader& r, TMQOObject& o);

  TMQOScene scene_;
  std::vector<TMQOMaterial> materials_;
  std::vector<TMQOObject> objects_;
  std::string error_;
};

// A 16-byte tag field as text: up to its first zero byte.
std::string_view ModelTagText(std::string_view field);

}  // namespace kel
