// The quad renderers over a 1280 x 720 destination, in megapixels per second (items/s), beside
// the same work done by pixman in the same run: plain blend against pixman OVER, opaque copy
// against pixman SRC and memcpy, bilinear stretch against pixman's bilinear scaled OVER.
// Every mode x path class x sampling of the renderers is measured too, and the plain blend's
// SSE2 and AVX2 span routines alone.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/BlendKernelsAvx2.h"
#include "graphics/BlendKernelsSse2.h"
#include "graphics/QuadRenderer.h"

namespace kel {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Sprite-like pixels: round opaque shapes with soft edges on a transparent ground, tiled
// every 64 pixels; or, for the worst case, noise with a random alpha per pixel.
uint32_t SpritePixel(std::mt19937& gen, int x, int y) {
  const int dx = (x & 63) - 32, dy = (y & 63) - 32;
  const int r2 = dx * dx + dy * dy;
  const uint32_t alpha = r2 <= 20 * 20 ? 255 : r2 >= 28 * 28 ? 0 : 255 * (28 * 28 - r2) / (28 * 28 - 20 * 20);
  return (gen() & 0x00FFFFFFu) | (alpha << 24);
}

enum class Content { Sprite, Noise, Opaque };

void Fill(TALSGBitmap& b, int w, int h, uint32_t seed, Content content) {
  b.SetSize(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.Rows[y][x] = content == Content::Opaque ? (gen() | 0xFF000000u)
                     : content == Content::Noise ? gen()
                                                 : SpritePixel(gen, x, y);
    }
  }
  b.ReplicateEdges();
  b.UpdateHasAlpha();
}

struct Pictures {
  TALSGBitmap sprite, noise, opaque, smallSprite, dst;
  Pictures() {
    Fill(sprite, kWidth, kHeight, 1, Content::Sprite);
    Fill(noise, kWidth, kHeight, 6, Content::Noise);
    Fill(opaque, kWidth, kHeight, 2, Content::Opaque);
    Fill(smallSprite, kWidth / 2, kHeight / 2, 3, Content::Sprite);
    Fill(dst, kWidth, kHeight, 4, Content::Opaque);
  }
};

Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

TQuadRecord FullScreen(float offset) {
  TQuadRecord q;
  const float xs[4] = {0, kWidth, kWidth, 0}, ys[4] = {0, 0, kHeight, kHeight};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int k = 0; k < 4; ++k) {
    q.X[k] = xs[k] + offset;
    q.Y[k] = ys[k] + offset;
    q.U[k] = us[k];
    q.V[k] = vs[k];
  }
  return q;
}

// mode byte; path: 0 general, 1 alpha, 2 opaque; sampling: 0 unscaled nearest, 1 2x stretch
// nearest, 2 2x stretch bilinear; sse2: 0 the scalar reference.
void BM_Quad(benchmark::State& state) {
  Pictures& p = Shared();
  const uint8_t mode = static_cast<uint8_t>(state.range(0));
  const int path = static_cast<int>(state.range(1));
  const int sampling = static_cast<int>(state.range(2));
  QuadDrawOptions o;
  o.mode = path == 0 && mode == 0 ? 0x80 : mode;
  o.smooth = sampling == 2;
  o.backend = state.range(3) ? PixelBackend::Sse2 : PixelBackend::Reference;
  const TALSGBitmap* source = sampling == 0 ? (path == 2 ? &p.opaque : &p.sprite) : &p.smallSprite;
  TALSGBitmap opaqueSmall;
  if (sampling != 0 && path == 2) {
    Fill(opaqueSmall, kWidth / 2, kHeight / 2, 5, Content::Opaque);
    source = &opaqueSmall;
  }
  for (auto _ : state) {
    DrawQuad(p.dst, FullScreen(0), source, o);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void QuadArgs(benchmark::internal::Benchmark* b) {
  for (int sampling = 0; sampling < 3; ++sampling) {
    b->Args({0, 0, sampling, 1})->Args({0, 1, sampling, 1})->Args({0, 2, sampling, 1});
    for (int mode = 1; mode <= 7; ++mode) b->Args({mode, 0, sampling, 1});
  }
  // The scalar reference for scale.
  b->Args({0, 1, 0, 0})->Args({0, 1, 2, 0});
  b->ArgNames({"mode", "path", "sampling", "sse2"});
}
BENCHMARK(BM_Quad)->Apply(QuadArgs)->Unit(benchmark::kMillisecond);

// pixman on top-down copies of the same pixels.
struct PixmanImage {
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  PixmanImage(const TALSGBitmap& b) : bits(size_t(b.Width) * b.Height) {
    for (int y = 0; y < b.Height; ++y) std::memcpy(&bits[size_t(y) * b.Width], b.Rows[y], 4 * size_t(b.Width));
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.Width, b.Height, bits.data(), 4 * b.Width);
  }
  ~PixmanImage() { pixman_image_unref(image); }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
};

void BM_PixmanOver(benchmark::State& state) {
  PixmanImage src(Shared().sprite), dst(Shared().dst);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond);

// The worst case of both: no run of four pixels is wholly opaque or transparent.
void BM_QuadNoise(benchmark::State& state) {
  Pictures& p = Shared();
  QuadDrawOptions o;
  for (auto _ : state) {
    DrawQuad(p.dst, FullScreen(0), &p.noise, o);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_QuadNoise)->Unit(benchmark::kMillisecond);

// The plain blend's span routines alone on the same noise rows: 0 the SSE2 baseline, 1 AVX2
// (which the renderers take where the processor has it).
void BM_PlainBlendSpanNoise(benchmark::State& state) {
  Pictures& p = Shared();
  PixelPipeline pipeline;
  pipeline.path = SpanPath::Alpha;
  const PipelineSpanFn span = state.range(0) ? SelectPipelineSpanAvx2(pipeline) : SelectPipelineSpanSse2(pipeline);
  if (span == nullptr) {
    state.SkipWithError("no AVX2");
    return;
  }
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) span(pipeline, p.noise.Rows[y], p.dst.Rows[y], nullptr, kWidth);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PlainBlendSpanNoise)->Arg(0)->Arg(1)->ArgName("avx2")->Unit(benchmark::kMillisecond);

void BM_PixmanOverNoise(benchmark::State& state) {
  PixmanImage src(Shared().noise), dst(Shared().dst);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanOverNoise)->Unit(benchmark::kMillisecond);

void BM_PixmanSrc(benchmark::State& state) {
  PixmanImage src(Shared().opaque), dst(Shared().dst);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanSrc)->Unit(benchmark::kMillisecond);

void BM_PixmanBilinearScaledOver(benchmark::State& state) {
  PixmanImage src(Shared().smallSprite), dst(Shared().dst);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(src.image, &t);
  pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_PixmanBilinearScaledOver)->Unit(benchmark::kMillisecond);

// The bandwidth limit of the opaque copy: the same rows moved by memcpy.
void BM_Memcpy(benchmark::State& state) {
  Pictures& p = Shared();
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(p.dst.Rows[y], p.opaque.Rows[y], 4 * size_t(kWidth));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
