// A 2,000-face model at 720p: lit and handed face by face through the draw callback into the
// compositor, which sorts, projects and paints the frame (one thread), against the same
// projected polygons filled by the quad renderer alone (with the same background fill). The
// ratio of the two times is the model path's cost over bare drawing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "animation/ARGB8888Model.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/QuadRenderer.h"
#include "tools/ModelWriter.h"

namespace kel {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

TARGB8888Model& Model() {
  static TARGB8888Model model = [] {
    ModelFileDesc d;
    TMQOMaterial m;
    m.Color = {1, 0.9f, 0.6f, 0.3f};
    m.Ambient = 0.4f;
    m.Specular = 0.5f;
    d.Materials = {m};
    d.Objects = {MakeGrid(50, 40, 600)};  // 2,000 quads
    TARGB8888Model out;
    MemoryStream in(WriteModelFile(d));
    out.LoadFromStream(in);
    return out;
  }();
  return model;
}

TModelRenderSettings Settings() {
  TModelRenderSettings s;
  Matrix4 turn;
  MatrixRotateY(turn, 0.08f);
  Matrix4 tilt;
  MatrixRotateX(tilt, 0.05f);
  s.View = MatrixMultiply(turn, tilt);
  s.View[12] = kWidth / 2;
  s.View[13] = kHeight / 2;
  return s;
}

void BM_ModelIntoCompositor(benchmark::State& state) {
  TARGB8888Model& model = Model();
  model.SetDrawCallback(DrawModelPolygon);
  TARGB8888CellDraw target;
  target.SetSize(kWidth, kHeight);
  target.SetThreadCount(1);
  const TModelRenderSettings settings = Settings();
  for (auto _ : state) {
    model.Render(&target, settings);
    target.InvalidateAll();
    target.Render(0xFF000000, false, 0, 0, 1, 1, 0, 0x20000);
    benchmark::DoNotOptimize(target.FrameImage().GetPixel(kWidth / 2, kHeight / 2));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_QuadRendererAlone(benchmark::State& state) {
  TARGB8888Model& model = Model();
  std::vector<TModelPolygon> polygons;
  model.SetDrawCallback(
      [&](const TModelPolygon& p, TARGB8888CellDraw&, const TModelRenderSettings&) { polygons.push_back(p); });
  TARGB8888CellDraw recorder;
  recorder.SetSize(kWidth, kHeight);
  model.Render(&recorder, Settings());
  // Far to near, projected as the compositor projects them.
  std::stable_sort(polygons.begin(), polygons.end(),
                   [](const TModelPolygon& a, const TModelPolygon& b) { return a.Depth > b.Depth; });
  std::vector<TQuadRecord> quads;
  for (const TModelPolygon& p : polygons) {
    TQuadRecord q;
    q.Count = p.Count;
    for (int k = 0; k < p.Count; ++k) {
      const float f = 1000.0f / p.Z[k];
      q.X[k] = (p.X[k] - kWidth / 2) * f + kWidth / 2;
      q.Y[k] = (p.Y[k] - kHeight / 2) * f + kHeight / 2;
    }
    quads.push_back(q);
  }
  TARGB8888 frame;
  frame.SetSize(kWidth, kHeight);
  TQuadRecord screen;
  screen.X[1] = screen.X[2] = kWidth;
  screen.Y[2] = screen.Y[3] = kHeight;
  for (auto _ : state) {
    QuadDrawOptions o;
    FillQuad(*frame.Bitmap(), screen, 0xFF000000, 0, o);
    for (size_t i = 0; i < quads.size(); ++i) {
      o.alpha = polygons[i].Alpha;
      FillQuad(*frame.Bitmap(), quads[i], polygons[i].Color, polygons[i].Specular, o);
    }
    benchmark::DoNotOptimize(frame.GetPixel(kWidth / 2, kHeight / 2));
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

// The model's own share: transforming and lighting the faces, the callback doing nothing.
void BM_ModelLightingAlone(benchmark::State& state) {
  TARGB8888Model& model = Model();
  int64_t faces = 0;
  model.SetDrawCallback([&](const TModelPolygon&, TARGB8888CellDraw&, const TModelRenderSettings&) { ++faces; });
  TARGB8888CellDraw target;
  target.SetSize(kWidth, kHeight);
  const TModelRenderSettings settings = Settings();
  for (auto _ : state) model.Render(&target, settings);
  benchmark::DoNotOptimize(faces);
  state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_ModelIntoCompositor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadRendererAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelLightingAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kel
