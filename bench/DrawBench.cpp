// Image drawing over a 1280 x 720 picture, in megapixels per second (items/s), beside limits of
// the same shape in the same run: memcpy of the same rows, and pixman's bilinear scaled SRC
// composite doing the stretch's work.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/ImageDrawing.h"
#include "graphics/ImageEffects.h"
#include "graphics/ImageScaling.h"

namespace kel {
namespace {

// The frame size every full-picture benchmark works at; kPixels is its 1280 x 720 = 921,600 pixels
// and is the item count of one pass.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

// Fills a w x h picture from mt19937 seeded with `seed`, so each run draws the same pixels;
// `opaque` forces alpha to 0xFF, otherwise alpha is random too. Edges are replicated and alpha
// recomputed only after every pixel is written.
void Noise(TARGB8888& image, int w, int h, uint32_t seed, bool opaque) {
  image.SetSize(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Bitmap()->Rows[y][x] = opaque ? (gen() | 0xFF000000u) : gen();
  image.Bitmap()->ReplicateEdges();
  image.RecomputeAlpha();
}

// Pictures the benchmarks read and write: `half` is a 640 x 360 source for upscaling, `rule` is
// the only non-opaque one and is the wipe's rule, and `dst` is the destination they all overwrite.
struct Pictures {
  TARGB8888 frame, other, half, rule, dst;
  Pictures() {
    Noise(frame, kWidth, kHeight, 1, true);
    Noise(other, kWidth, kHeight, 2, true);
    Noise(half, kWidth / 2, kHeight / 2, 3, true);
    Noise(rule, kWidth, kHeight, 4, false);
    Noise(dst, kWidth, kHeight, 5, true);
  }
};

// A function-local static, built on the first call and then shared by every benchmark; each
// benchmark calls this before its loop, so building the pictures is not timed.
Pictures& Shared() {
  static Pictures pictures;
  return pictures;
}

// Half size to full size, bilinear.
void BM_StretchDrawUp(benchmark::State& state) {
  Pictures& p = Shared();
  for (auto _ : state) {
    StretchDraw(p.half, p.dst, 0, 0, kWidth, kHeight, 0, 0, kWidth / 2, kHeight / 2);
    // Keeps the writes into dst from being treated as unused and dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_StretchDrawUp)->Unit(benchmark::kMillisecond);

// Full size to three quarters.
void BM_StretchDrawDown(benchmark::State& state) {
  Pictures& p = Shared();
  for (auto _ : state) {
    StretchDraw(p.frame, p.dst, 0, 0, kWidth * 3 / 4, kHeight * 3 / 4, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  // Only the destination pixels count: 960 x 540 = 518,400, which is kPixels * 9 / 16.
  state.SetItemsProcessed(state.iterations() * kPixels * 9 / 16);
}
BENCHMARK(BM_StretchDrawDown)->Unit(benchmark::kMillisecond);

// Copies a bitmap's rows into one contiguous buffer so pixman sees a single stride of 4 * Width
// bytes; `bits` must outlive `image`, and copying is deleted so each image is unreferenced once.
struct PixmanImage {
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  explicit PixmanImage(const TALSGBitmap& b) : bits(size_t(b.Width) * b.Height) {
    for (int y = 0; y < b.Height; ++y) std::memcpy(&bits[size_t(y) * b.Width], b.Rows[y], 4 * size_t(b.Width));
    image = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.Width, b.Height, bits.data(), 4 * b.Width);
  }
  ~PixmanImage() { pixman_image_unref(image); }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
};

void PixmanScaled(benchmark::State& state, const TARGB8888& source, double scale, int w, int h) {
  // The destination is a copy of the shared dst, so pixman writes into its own buffer and not into
  // the picture the other benchmarks use.
  PixmanImage src(*source.Bitmap()), dst(*Shared().dst.Bitmap());
  pixman_transform_t t;
  // Pixman's transform maps destination coordinates to source coordinates, so 0.5 reads source x =
  // 0.5 * dest x (a 2x enlargement) and 4/3 shrinks to three quarters.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(scale), pixman_double_to_fixed(scale));
  pixman_image_set_transform(src.image, &t);
  pixman_image_set_filter(src.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // PAD repeats the edge pixels, so bilinear samples past the border read the nearest edge and not
  // transparent black.
  pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    // SRC replaces the destination without blending, over a w x h area at the origin.
    pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

// The 640 x 360 `half` picture filling 1280 x 720, matching BM_StretchDrawUp.
void BM_PixmanScaledUp(benchmark::State& state) { PixmanScaled(state, Shared().half, 0.5, kWidth, kHeight); }
BENCHMARK(BM_PixmanScaledUp)->Unit(benchmark::kMillisecond);

void BM_PixmanScaledDown(benchmark::State& state) {
  PixmanScaled(state, Shared().frame, 4.0 / 3.0, kWidth * 3 / 4, kHeight * 3 / 4);
}
BENCHMARK(BM_PixmanScaledDown)->Unit(benchmark::kMillisecond);

// Window width and height as the filters give them: 5 (a 5 x 5 window) and 21.
void BM_Blur(benchmark::State& state) {
  TARGB8888 image;
  image.Assign(&Shared().frame);
  // The benchmark argument, 5 or 21, is given as both width and height.
  const int32_t size = int32_t(state.range(0));
  for (auto _ : state) {
    Blur(image, size, size);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Blur)->Arg(5)->Arg(21)->Unit(benchmark::kMillisecond);

// A rule wipe halfway through, edge 32 levels wide.
void BM_RuleBlit(benchmark::State& state) {
  Pictures& p = Shared();
  for (auto _ : state) {
    RuleBlit(p.rule, p.dst, 0, 0, 0, 0, kWidth, kHeight, 128, 3, 0, kHeight);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_RuleBlit)->Unit(benchmark::kMillisecond);

// The compositor's cross-fade polygon over the whole frame.
void BM_CrossFade(benchmark::State& state) {
  Pictures& p = Shared();
  const TImagePolygon quad = RectPolygon(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
  const DrawStyle style;
  for (auto _ : state) {
    DrawCrossFade(p.frame, p.other, p.dst, quad, style, 100);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_CrossFade)->Unit(benchmark::kMillisecond);

// The bandwidth limit: the same rows moved by memcpy.
void BM_Memcpy(benchmark::State& state) {
  Pictures& p = Shared();
  for (auto _ : state) {
    // Row by row, because the rows are reached through the Rows pointers and not as one block.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(p.dst.Bitmap()->Rows[y], p.frame.Bitmap()->Rows[y], 4 * size_t(kWidth));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kel
