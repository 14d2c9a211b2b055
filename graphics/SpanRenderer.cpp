/*
 * Scalar reference of the row renderer, plus the backend choice. Coordinates are adjusted once per
 * row for the stepping and the sampling; then each pixel is sampled, passed through the effect and
 * the pixel pipeline, and written back. Coordinates step in wrapping 32-bit arithmetic. The SSE2
 * row routine falls back to RenderSpanReference for rows that would leave the guard ring, so the
 * index clamps here keep those reads inside the buffer.
 */
#include "graphics/SpanRenderer.h"

#include <algorithm>
#include <cstring>

#include "graphics/BlendKernelsAvx2.h"
#include "graphics/BlendKernelsSse2.h"
#include "graphics/SpanRendererSse2.h"

namespace kel {

namespace {

inline uint32_t Texel(const SpanTexture& t, int32_t i, int32_t j) {
  // Signed ptrdiff_t products allow the negative stride of bottom-up buffers and the negative
  // indices of the guard ring; memcpy reads a pixel at any alignment.
  const uint8_t* p = t.row0 + static_cast<ptrdiff_t>(j) * t.stride + 4 * static_cast<ptrdiff_t>(i);
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

inline int32_t Channel(uint32_t p, int k) { return static_cast<int32_t>((p >> (8 * k)) & 0xFF); }

inline int32_t Step(int32_t x, int32_t dx) {
  // Adding through uint32_t wraps instead of overflowing a signed int.
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(dx));
}

// The vector backend takes an AVX2 routine where the processor and the pipeline have one.
PipelineSpanFn SelectVectorPipelineSpan(const PixelPipeline& pipeline) {
  if (PipelineSpanFn avx2 = SelectPipelineSpanAvx2(pipeline)) return avx2;
  return SelectPipelineSpanSse2(pipeline);
}

}  // namespace

SpanCoords SteppedCoords(SpanStepping stepping, bool bilinear, SpanCoords c) {
  // A copy row advances exactly one texel per pixel; rows other than Map keep v fixed. The
  // bilinear shift of 0x8000 is half a texel: u 5.5 texels becomes 5.0, index 5 with weight 0, so
  // a coordinate at a texel's centre takes that texel alone.
  if (stepping == SpanStepping::Copy) c.du = 0x10000;
  if (stepping != SpanStepping::Map) c.dv = 0;
  if (bilinear) {
    c.u = Step(c.u, -0x8000);
    c.v = Step(c.v, -0x8000);
  }
  return c;
}

uint32_t SampleNearest(const SpanTexture& t, int32_t u, int32_t v) {
  int32_t i = std::clamp(u >> 16, -2, t.width + 1);
  int32_t j = std::clamp(v >> 16, -2, t.height + 1);
  return Texel(t, i, j);
}

uint32_t SampleBilinear(const SpanTexture& t, int32_t u, int32_t v) {
  // Clamped to width, not width + 1, because the texel to the right and the one below are read
  // too.
  int32_t i = std::clamp(u >> 16, -2, t.width);
  int32_t j = std::clamp(v >> 16, -2, t.height);
  // Weights are the top 7 bits of the fraction, 0..127. Each channel moves from the first texel by
  // floor(diff x w / 128), which stays between the two values, so no channel carries into the next
  // byte. Example: 0 and 255 at w 64 give 127.
  int32_t fu = (u & 0xFFFF) >> 9;
  int32_t fv = (v & 0xFFFF) >> 9;
  uint32_t t00 = Texel(t, i, j), t10 = Texel(t, i + 1, j);
  uint32_t t01 = Texel(t, i, j + 1), t11 = Texel(t, i + 1, j + 1);
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    int32_t top = Channel(t00, k) + (((Channel(t10, k) - Channel(t00, k)) * fu) >> 7);
    int32_t bottom = Channel(t01, k) + (((Channel(t11, k) - Channel(t01, k)) * fu) >> 7);
    out |= static_cast<uint32_t>(top + (((bottom - top) * fv) >> 7)) << (8 * k);
  }
  return out;
}

void RenderSpanReference(const SpanDraw& d, const SpanRow& r) {
  SpanCoords t = SteppedCoords(d.stepping, d.bilinear, r.tex);
  SpanCoords e = SteppedCoords(d.stepping, d.bilinear, r.effectTex);
  auto sample = [&](const SpanTexture& texture, const SpanCoords& c) {
    return d.bilinear ? SampleBilinear(texture, c.u, c.v) : SampleNearest(texture, c.u, c.v);
  };
  for (int32_t k = 0; k < r.count; ++k) {
    uint32_t s = d.fill ? d.fillColor : sample(d.texture, t);
    if (d.effect.effect != PixelEffect::None) s = ReferenceEffect(d.effect, s, sample(d.effectTexture, e));
    // Without a mask the pipeline gets 0 as the mask pixel.
    r.dst[k] = ReferencePipelinePixel(d.pipeline, s, r.dst[k], r.mask ? r.mask[k] : 0);
    t.u = Step(t.u, t.du);
    t.v = Step(t.v, t.dv);
    e.u = Step(e.u, e.du);
    e.v = Step(e.v, e.dv);
  }
}

PixelBackend DefaultPixelBackend() {
#if defined(__SSE2__)
  return PixelBackend::Sse2;
#else
  return PixelBackend::Reference;
#endif
}

// The pipeline routine is picked once per draw; the vector choice takes an AVX2 routine when one
// is returned, else the SSE2 one.
SpanRenderer::SpanRenderer(const SpanDraw& draw, PixelBackend backend)
    : draw_(draw),
      backend_(backend),
      pipelineFn_(backend == PixelBackend::Sse2 ? SelectVectorPipelineSpan(draw.pipeline)
                                                : &ReferencePipelineSpan) {}

void SpanRenderer::Render(const SpanRow& row) const {
  // Rows with zero or negative count draw nothing.
  if (row.count <= 0) return;
  if (backend_ == PixelBackend::Sse2) {
    RenderSpanSse2(draw_, pipelineFn_, row);
  } else {
    RenderSpanReference(draw_, row);
  }
}

}  // namespace kel
