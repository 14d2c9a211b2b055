/*
 * Serialises a model description into the binary model format and builds simple test shapes for
 * it. WriteModelFile writes the tags, then the scene, then the counted material list, then the
 * counted object list. Each part goes through a helper that writes its fields in a fixed order
 * onto one MemoryStream. The shape makers fill in vertices and faces through Face, then give each
 * face a normal with SetFaceNormal, which needs the vertex list to be complete first.
 */
#include "tools/ModelWriter.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "foundation/Stream.h"
#include "foundation/StreamString.h"

namespace kel {

namespace {

// Every tag takes exactly TMQOModel::kTagSize bytes: a shorter tag is padded with NUL bytes and a
// longer one is cut to fit the field.
void Tag(MemoryStream& s, std::string_view tag) {
  std::string field(TMQOModel::kTagSize, '\0');
  field.replace(0, std::min(tag.size(), field.size()), tag.substr(0, field.size()));
  s.WriteBytes(field);
}

// Writes the float's bit pattern as a 32-bit word, so the value is stored bit for bit.
void F32(MemoryStream& s, float v) { s.WriteU32(std::bit_cast<uint32_t>(v)); }

void Floats(MemoryStream& s, const float* v, size_t n) {
  for (size_t i = 0; i < n; ++i) F32(s, v[i]);
}

void Color(MemoryStream& s, const TMQOColor& c) { Floats(s, c.data(), 4); }

void Scene(MemoryStream& s, const TMQOScene& scene) {
  // Version 11 selects the 1.1 tag and the fog block below; any other value writes the 1.0 tag and
  // stops after the light colour.
  Tag(s, scene.Version == 11 ? "MQOscn1.1" : "MQOscn1.0");
  Floats(s, scene.ViewPosition, 3);
  for (uint32_t v : scene.ViewValues) s.WriteU32(v);
  Color(s, scene.Ambient);
  Floats(s, scene.LightDirection, 3);
  Color(s, scene.LightColor);
  if (scene.Version != 11) return;
  F32(s, scene.FogStart);
  F32(s, scene.FogEnd);
  F32(s, scene.FogExponent);
  Color(s, scene.FogColor);
  Floats(s, scene.FogCentre, 3);
  Floats(s, scene.FogWeights, 3);
}

void Material(MemoryStream& s, const TMQOMaterial& m) {
  Tag(s, "MQOmat1.0");
  WriteStreamString(&s, m.Name);
  WriteStreamString(&s, m.TextureName);
  s.WriteI32(m.Unlit);
  s.WriteI32(m.ColorMode);
  Color(s, m.Color);
  F32(s, m.Diffuse);
  F32(s, m.Ambient);
  F32(s, m.Emissive);
  F32(s, m.Specular);
  F32(s, m.Power);
  s.WriteI32(m.BlendMode);
  s.WriteI32(m.TextureFilter);
}

void Object(MemoryStream& s, const TMQOObject& o) {
  Tag(s, "MQOobj1.0");
  WriteStreamString(&s, o.Name);
  s.WriteU8(o.Visible ? 1 : 0);
  F32(s, o.Smoothing);
  s.WriteU32(static_cast<uint32_t>(o.Vertices.size()));
  s.WriteU32(static_cast<uint32_t>(o.Faces.size()));
  for (const auto& v : o.Vertices) Floats(s, v.data(), 3);
  for (const TMQOFace& f : o.Faces) {
    // Each face is a fixed block of 37 words whatever its corner count: count, material, four
    // vertex indices, four U, four V, then words 14 to 29 left zero, four colour values at 30 and
    // a three-float normal at 34.
    uint32_t words[37] = {};
    words[0] = static_cast<uint32_t>(f.Count);
    words[1] = static_cast<uint32_t>(f.Material);
    for (int k = 0; k < 4; ++k) {
      words[2 + k] = static_cast<uint32_t>(f.Vertex[k]);
      words[6 + k] = std::bit_cast<uint32_t>(f.U[k]);
      words[10 + k] = std::bit_cast<uint32_t>(f.V[k]);
      words[30 + k] = std::bit_cast<uint32_t>(f.Color[k]);
    }
    for (int k = 0; k < 3; ++k) words[34 + k] = std::bit_cast<uint32_t>(f.Normal[k]);
    for (uint32_t w : words) s.WriteU32(w);
  }
}

// Takes up to four vertex indices and gives corner k the texture coordinates of a unit square,
// (0,0), (1,0), (1,1), (0,1); for a triangle the fourth pair is still set.
TMQOFace Face(std::initializer_list<int32_t> corners, int32_t material) {
  TMQOFace f;
  f.Count = static_cast<int32_t>(corners.size());
  f.Material = material;
  int k = 0;
  for (int32_t c : corners) f.Vertex[k++] = c;
  static const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    f.U[i] = us[i];
    f.V[i] = vs[i];
  }
  return f;
}

}  // namespace

// Layout: optional file tag, model tag, scene, material count and materials, object count and
// objects; each count is the vector size as a 32-bit word.
std::string WriteModelFile(const ModelFileDesc& desc) {
  MemoryStream s;
  if (desc.WithFileTag) Tag(s, "ARGBModel1.0");
  Tag(s, "TQMOmdl1.0");
  Scene(s, desc.Scene);
  s.WriteU32(static_cast<uint32_t>(desc.Materials.size()));
  for (const TMQOMaterial& m : desc.Materials) Material(s, m);
  s.WriteU32(static_cast<uint32_t>(desc.Objects.size()));
  for (const TMQOObject& o : desc.Objects) Object(s, o);
  return s.TakeBytes();
}

// Reads only Vertex[0..2], which must index object.Vertices; the normal is (b - a) x (c - a)
// scaled to unit length, or all zero when that cross product has zero length.
void SetFaceNormal(const TMQOObject& object, TMQOFace& face) {
  const auto& a = object.Vertices[static_cast<size_t>(face.Vertex[0])];
  const auto& b = object.Vertices[static_cast<size_t>(face.Vertex[1])];
  const auto& c = object.Vertices[static_cast<size_t>(face.Vertex[2])];
  const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  // Clockwise from outside in left-handed axes: e1 x e2 points out.
  float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int k = 0; k < 3; ++k) face.Normal[k] = len > 0 ? n[k] / len : 0;
}

TMQOObject MakeCube(float size) {
  TMQOObject o;
  o.Name = "cube";
  const float h = size / 2;
  // Corner i takes +h or -h on each axis from bits 0, 1 and 2 of i; e.g. i = 6 (binary 110) is
  // (-h, +h, +h).
  for (int i = 0; i < 8; ++i) o.Vertices.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
  // Corner i: x by bit 0, y by bit 1, z by bit 2. Each face clockwise seen from outside.
  o.Faces = {Face({2, 3, 1, 0}, 0),   // front, z = -h
             Face({7, 6, 4, 5}, 0),   // back, z = +h
             Face({6, 2, 0, 4}, 0),   // left, x = -h
             Face({3, 7, 5, 1}, 0),   // right, x = +h
             Face({6, 7, 3, 2}, 0),   // top, y = +h
             Face({0, 1, 5, 4}, 0)};  // bottom, y = -h
  // Normals are set only after every face exists, since SetFaceNormal reads the finished vertex
  // list.
  for (TMQOFace& f : o.Faces) SetFaceNormal(o, f);
  return o;
}

TMQOObject MakeGem(int32_t sides, float radius) {
  TMQOObject o;
  o.Name = "gem";
  // Fewer than three sides are raised to three, so the ring always encloses an area.
  const int32_t n = std::max(sides, 3);
  for (int32_t i = 0; i < n; ++i) {
    float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    o.Vertices.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
  }
  // Ring corners are 0..n-1, the crown is index n and the lower point n + 1; e.g. sides 3 gives
  // ring 0, 1, 2, crown 3, point 4.
  const int32_t top = n, bottom = n + 1;
  o.Vertices.push_back({0, radius * 0.6f, 0});
  o.Vertices.push_back({0, -radius * 1.2f, 0});
  for (int32_t i = 0; i < n; ++i) {
    // j wraps the last ring corner back to 0, so the final pair of triangles closes the ring.
    int32_t j = (i + 1) % n;
    // Each ring segment gets an upper and a lower triangle, the lower listing the two ring corners
    // in reverse order; their materials differ, and both alternate from segment to segment.
    o.Faces.push_back(Face({top, j, i}, i % 2));
    o.Faces.push_back(Face({bottom, i, j}, (i + 1) % 2));
  }
  for (TMQOFace& f : o.Faces) SetFaceNormal(o, f);
  return o;
}

TMQOObject MakeGrid(int32_t columns, int32_t rows, float size) {
  TMQOObject o;
  o.Name = "grid";
  // Zero or negative counts become one quad. step is the column width and is used for rows too, so
  // the rows span r * step and reach y = -size/2 only when r equals c.
  const int32_t c = std::max(columns, 1), r = std::max(rows, 1);
  const float step = size / static_cast<float>(c);
  for (int32_t y = 0; y <= r; ++y) {
    for (int32_t x = 0; x <= c; ++x) {
      // Vertices run row by row from the top-left corner (-size/2, +size/2), with x rising to the
      // right, y falling downward and z always 0.
      o.Vertices.push_back({static_cast<float>(x) * step - size / 2, size / 2 - static_cast<float>(y) * step, 0});
    }
  }
  for (int32_t y = 0; y < r; ++y) {
    for (int32_t x = 0; x < c; ++x) {
      // v is the quad's top-left vertex; with c + 1 vertices per row, v + 1 is top-right, v + c +
      // 2 bottom-right and v + c + 1 bottom-left, e.g. c = 2, v = 0 gives 0, 1, 4, 3.
      int32_t v = y * (c + 1) + x;
      o.Faces.push_back(Face({v, v + 1, v + c + 2, v + c + 1}, 0));
    }
  }
  for (TMQOFace& f : o.Faces) SetFaceNormal(o, f);
  return o;
}

}  // namespace kel
