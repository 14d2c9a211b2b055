#pragma once
// One destination row of a quad draw: sample the source (and the effect image) along the row
// in 16.16 texel steps, run the pixel pipeline, write the pixels. The quad set-up chooses the
// stepping, the sampling and the pipeline once per draw; the row routine does the pixels.
//
// Two implementations give the same pixels: the scalar reference here, written pixel by pixel,
// and the SSE2 one (SpanRendererSse2.h) that the engine draws with. The SSE2 backend blends
// through AVX2 routines where the processor has AVX2 and the pipeline has one
// (BlendKernelsAvx2.h); the pixels are the same.

#include <cstddef>
#include <cstdint>

#include "graphics/BlendKernels.h"

namespace kel {

// How the texture coordinates move along a row.
enum class SpanStepping : uint8_t {
  Copy,     // unscaled: consecutive texels from the start texel, start fractions kept
  Stretch,  // source row (and its fraction) fixed, u += du
  Map,      // u += du, v += dv
};

// A sampled picture: row 0's address and the byte distance between rows (negative for the
// bottom-up buffers). Texel (i, j) lies at row0 + j * stride + 4 * i; the two-pixel guard ring
// around width x height is readable.
struct SpanTexture {
  const uint8_t* row0 = nullptr;
  ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Per draw.
struct SpanDraw {
  SpanStepping stepping = SpanStepping::Map;
  bool bilinear = false;
  PixelPipeline pipeline;
  // Opaque unscaled copy with neutral tint and add: the pixels are copied as they are.
  bool plainCopy = false;
  SpanTexture texture;
  // Effect draws: the effect image and the effect; None draws the texture alone.
  EffectParams effect;
  SpanTexture effectTexture;
  // Fills: the colour that stands in for the texture.
  bool fill = false;
  uint32_t fillColor = 0;
};

// Texture coordinates of one row in signed 16.16 texels (before the bilinear half-texel shift).
struct SpanCoords {
  int32_t u = 0, v = 0, du = 0, dv = 0;
};

// Per row.
struct SpanRow {
  uint32_t* dst = nullptr;          // first destination pixel
  const uint32_t* mask = nullptr;   // mask pixel of the first destination pixel, when masked
  int32_t count = 0;                // pixels
  SpanCoords tex;
  SpanCoords effectTex;
};

enum class PixelBackend : uint8_t { Reference, Sse2 };

// The backend the engine draws with: SSE2 where the build has it.
PixelBackend DefaultPixelBackend();

// Prepared per draw for one backend (holds the chosen pipeline routine).
class SpanRenderer {
 public:
  SpanRenderer(const SpanDraw& draw, PixelBackend backend);
  void Render(const SpanRow& row) const;

 private:
  SpanDraw draw_;
  PixelBackend backend_;
  PipelineSpanFn pipelineFn_;
};

// The scalar reference of one row, pixel by pixel. Texel indices are held inside the guard
// ring, so coordinates that run off the texture by rounding never read outside the buffer.
void RenderSpanReference(const SpanDraw& draw, const SpanRow& row);

// The coordinates a row steps with: an unscaled row moves one texel per pixel and keeps its
// row, a stretched row keeps its row; bilinear sampling starts half a texel up and left.
// Steps wrap in 32 bits.
SpanCoords SteppedCoords(SpanStepping stepping, bool bilinear, SpanCoords coords);

// Single texels as the reference samples them (u, v in 16.16; bilinear after the half-texel
// shift).
uint32_t SampleNearest(const SpanTexture& texture, int32_t u, int32_t v);
uint32_t SampleBilinear(const SpanTexture& texture, int32_t u, int32_t v);

}  // namespace kel
