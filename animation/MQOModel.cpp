/*
 * Parses a model record from bytes into a scene, a material list and an object list, checking each
 * tag and every count and index before storing. LoadFromStream reads all the stream's remaining
 * bytes and hands them to Load. Load reads the scene, then the materials, then the objects, so a
 * face's material index can be checked against the materials already read. A failure goes through
 * Fail, which stores the reason in error_ and returns false.
 */
#include "animation/MQOModel.h"

#include <bit>
#include <cmath>
#include <string_view>

namespace kel {

namespace {

// Tags compare as text up to their first zero byte, so the padding after it never matters.
std::string_view ReadModelTag(ByteReader& r) { return ModelTagText(r.Bytes(TMQOModel::kTagSize)); }

// Reinterprets the 32 bits as a float without any numeric conversion.
float F32(ByteReader& r) { return std::bit_cast<float>(r.U32()); }

void ReadFloats(ByteReader& r, float* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = F32(r);
}

void ReadColor(ByteReader& r, TMQOColor& c) { ReadFloats(r, c.data(), 4); }

}  // namespace

std::string_view ModelTagText(std::string_view field) {
  // A field with no zero byte is taken whole, all 16 bytes.
  size_t end = field.find('\0');
  return end == std::string_view::npos ? field : field.substr(0, end);
}

void TMQOModel::Clear() {
  scene_ = TMQOScene();
  materials_.clear();
  objects_.clear();
  error_.clear();
}

bool TMQOModel::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool TMQOModel::LoadFromStream(Stream& stream) {
  Clear();
  std::string bytes;
  int64_t left = stream.Remaining();
  if (left <= 0 || !stream.ReadBytes(bytes, static_cast<size_t>(left))) return Fail("model: no data");
  ByteReader r(bytes);
  return Load(r);
}

bool TMQOModel::Load(ByteReader& r) {
  Clear();
  if (ReadModelTag(r) != "TQMOmdl1.0" || !r.ok()) return Fail("model: not a model record");
  if (!ReadScene(r)) return false;

  // The count is checked against the smallest possible record size before the loop, so a count
  // larger than the data is refused up front.
  uint32_t materialCount = r.U32();
  // Every material record is at least its tag, two empty strings and 14 words.
  if (!r.HasItems(materialCount, kTagSize + 4 + 14 * 4)) return Fail("model: material count beyond the data");
  for (uint32_t i = 0; i < materialCount; ++i) {
    TMQOMaterial m;
    if (!ReadMaterial(r, m)) return false;
    materials_.push_back(std::move(m));
  }

  uint32_t objectCount = r.U32();
  // The smallest object is 31 bytes: a 16-byte tag, a 2-byte empty name, the visible byte and
  // three 4-byte words (smoothing and the two counts).
  if (!r.HasItems(objectCount, kTagSize + 2 + 1 + 12)) return Fail("model: object count beyond the data");
  for (uint32_t i = 0; i < objectCount; ++i) {
    TMQOObject o;
    if (!ReadObject(r, o)) return false;
    objects_.push_back(std::move(o));
  }
  return true;
}

bool TMQOModel::ReadScene(ByteReader& r) {
  std::string_view tag = ReadModelTag(r);
  // "1.0" gives 10, "1.1" gives 11, and any other tag gives 0, which is refused.
  int version = tag == "MQOscn1.0" ? 10 : tag == "MQOscn1.1" ? 11 : 0;
  if (version == 0 || !r.ok()) return Fail("model: not a scene record");
  TMQOScene s;
  s.Version = version;
  ReadFloats(r, s.ViewPosition, 3);
  for (uint32_t& v : s.ViewValues) v = r.U32();
  ReadColor(r, s.Ambient);
  ReadFloats(r, s.LightDirection, 3);
  ReadColor(r, s.LightColor);
  // A "1.0" scene keeps the TMQOScene fog defaults, such as FogStart 100000.
  if (version == 11) {
    s.FogStart = F32(r);
    s.FogEnd = F32(r);
    s.FogExponent = F32(r);
    ReadColor(r, s.FogColor);
    ReadFloats(r, s.FogCentre, 3);
    ReadFloats(r, s.FogWeights, 3);
  }
  if (!r.ok()) return Fail("model: scene record cut short");
  // scene_ is assigned only after the whole record has read, so a cut-short scene leaves the
  // cleared default in place.
  scene_ = s;
  return true;
}

bool TMQOModel::ReadMaterial(ByteReader& r, TMQOMaterial& m) {
  if (ReadModelTag(r) != "MQOmat1.0" || !r.ok()) return Fail("model: not a material record");
  m.Name = r.StreamString();
  m.TextureName = r.StreamString();
  m.Unlit = r.I32();
  m.ColorMode = r.I32();
  ReadColor(r, m.Color);
  m.Diffuse = F32(r);
  m.Ambient = F32(r);
  m.Emissive = F32(r);
  m.Specular = F32(r);
  m.Power = F32(r);
  // The stored blend mode and texture filter are passed over: the caller's rule decides.
  r.Skip(8);
  if (!r.ok()) return Fail("model: material record cut short");
  return true;
}

bool TMQOModel::ReadObject(ByteReader& r, TMQOObject& o) {
  if (ReadModelTag(r) != "MQOobj1.0" || !r.ok()) return Fail("model: not an object record");
  o.Name = r.StreamString();
  o.Visible = r.U8() != 0;
  o.Smoothing = F32(r);
  uint32_t vertexCount = r.U32();
  uint32_t faceCount = r.U32();
  if (!r.ok()) return Fail("model: object record cut short");
  // Each vertex is three floats, 12 bytes, and the resize happens only after this check.
  if (!r.HasItems(vertexCount, 12)) return Fail("model: vertex count beyond the data");
  o.Vertices.resize(vertexCount);
  for (auto& v : o.Vertices) ReadFloats(r, v.data(), 3);
  if (!r.HasItems(faceCount, kFaceSize)) return Fail("model: face count beyond the data");
  o.Faces.resize(faceCount);
  for (TMQOFace& f : o.Faces) {
    // Each face is read through its own 148-byte reader, which holds 37 four-byte words.
    ByteReader face(r.Bytes(kFaceSize));
    int32_t words[37];
    for (int32_t& w : words) w = face.I32();
    f.Count = words[0];
    f.Material = words[1];
    if (f.Count != 3 && f.Count != 4) return Fail("model: a face with " + std::to_string(f.Count) + " corners");
    if (f.Material < 0 || static_cast<size_t>(f.Material) >= materials_.size()) {
      return Fail("model: a face names material " + std::to_string(f.Material));
    }
    for (int k = 0; k < 4; ++k) {
      // A triangle's unused fourth corner is set to 0 and is then checked like the other corners.
      f.Vertex[k] = k < f.Count ? words[2 + k] : 0;
      if (f.Vertex[k] < 0 || static_cast<uint32_t>(f.Vertex[k]) >= vertexCount) {
        return Fail("model: a face names vertex " + std::to_string(f.Vertex[k]));
      }
      f.U[k] = std::bit_cast<float>(words[6 + k]);
      f.V[k] = std::bit_cast<float>(words[10 + k]);
    }
    // Words 30..33 hold the colour and 34..36 the normal. Words 14..29 are never read.
    for (int k = 0; k < 4; ++k) f.Color[k] = std::bit_cast<float>(words[30 + k]);
    for (int k = 0; k < 3; ++k) f.Normal[k] = std::bit_cast<float>(words[34 + k]);
  }
  // When r is still ok, this returns true. Otherwise it returns Fail's false.
  return r.ok() || Fail("model: object record cut short");
}

}  // namespace kel
