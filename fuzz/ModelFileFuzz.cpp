// The ".mdl" reader on arbitrary bytes: a file is either refused or read into a model whose
// every face names corners, a material and vertices that exist; rendering a read model hands
// out only polygons of three or four corners.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "animation/ARGB8888Model.h"
#include "graphics/ARGB8888CellDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::TARGB8888Model model;
  kel::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!model.LoadFromStream(in)) return 0;
  const kel::TMQOModel& m = model.Model();
  for (size_t i = 0; i < m.ObjectCount(); ++i) {
    const kel::TMQOObject& o = m.Object(i);
    for (const kel::TMQOFace& f : o.Faces) {
      if (f.Count != 3 && f.Count != 4) std::abort();
      if (f.Material < 0 || static_cast<size_t>(f.Material) >= m.MaterialCount()) std::abort();
      for (int k = 0; k < f.Count; ++k) {
        if (f.Vertex[k] < 0 || static_cast<size_t>(f.Vertex[k]) >= o.Vertices.size()) std::abort();
      }
    }
  }
  kel::TARGB8888CellDraw target;
  target.SetSize(64, 48);
  model.SetDrawCallback([](const kel::TModelPolygon& p, kel::TARGB8888CellDraw& t, const kel::TModelRenderSettings& s) {
    if (p.Count != 3 && p.Count != 4) std::abort();
    if (p.Alpha < 0 || p.Alpha > 255) std::abort();
    kel::DrawModelPolygon(p, t, s);
  });
  model.Render(&target, {});
  target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
  return 0;
}
