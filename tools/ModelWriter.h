#pragma once
// Writes ".mdl" model files (the player only reads them) for tests, benchmarks and the demo
// game, and builds the few shapes they show: a cube and a faceted gem.

#include <cstdint>
#include <string>
#include <vector>

#include "animation/MQOModel.h"

namespace kel {

struct ModelFileDesc {
  TMQOScene Scene;
  std::vector<TMQOMaterial> Materials;
  std::vector<TMQOObject> Objects;
  bool WithFileTag = true;  // "ARGBModel1.0" in front of the model record
};

// The scene tag follows Scene.Version (10 or 11). A face's corner count, material and vertex
// indices are written as they are, so tests can make broken files too.
std::string WriteModelFile(const ModelFileDesc& desc);

// The face normal of a face's first three corners (modeller axes, unit length; zero when the
// corners fall on a line).
void SetFaceNormal(const TMQOObject& object, TMQOFace& face);

// A cube of edge length `size` about the origin: six quads of material 0, wound clockwise as
// seen from outside (the modeller's convention), with normals.
TMQOObject MakeCube(float size);

// A gem: a ring of `sides` corners of radius `radius`, a crown point above and a deeper point
// below; triangles alternating between materials 0 and 1.
TMQOObject MakeGem(int32_t sides, float radius);

// A grid of `columns` x `rows` quads facing the viewer, `size` pixels wide in all; for faces
// counts of benchmarks.
TMQOObject MakeGrid(int32_t columns, int32_t rows, float size);

}  // namespace kel
