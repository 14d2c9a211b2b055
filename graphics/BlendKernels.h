#pragma once
// The pixel pipeline of the quad renderers: two-image effect, destination mask, tint, add, then
// the plain alpha blend or one of seven blend kernels. Every formula is integer and bit-exact;
// this unit is the scalar reference that every vectorised span routine must equal.
//
// Pixels are 0xAARRGGBB words. Each step works per channel (B, G, R, A) on values 0..255; only
// the screen kernel can reach 256, clamped when the pixel is stored.

#include <cstdint>

namespace kel {

// Kernels reached by the blend-mode byte (mode & 0x7F); 0 is the plain alpha blend.
enum BlendKernel : int {
  kBlendPlain = 0,
  kBlendScreen = 1,
  kBlendMultiply = 2,
  kBlendDifference = 3,
  kBlendLighten = 4,
  kBlendDarken = 5,
  kBlendAdd = 6,
  kBlendSubtract = 7,
};

// Kernel of a renderer's mode byte: 1..7 select a kernel, 0 and 8..127 the plain blend; bit 7
// is ignored here (it only forces the general path).
int BlendKernelForMode(uint8_t mode);

// Blend kernel of an image operation's blend-mode byte (mode & 127): 0..3 normal, 4..10 are
// kernels 1..7, above 10 normal.
int BlendKernelForImageMode(uint8_t mode);

// Which steps of the pipeline a draw runs.
enum class SpanPath : uint8_t {
  General = 0,  // effect, mask, tint, add, kernel or plain blend
  Alpha = 1,    // tint, add, plain blend
  Opaque = 2,   // tint, add, store without blending
};

// hasSameSizeMask: the destination carries a mask of its own size. sourceHasAlpha: the source's
// has-alpha flag (true also when the draw has no source image and alpha matters, e.g. fills).
SpanPath SpanPathClass(bool hasSameSizeMask, uint8_t mode, int alpha, bool sourceHasAlpha);

// Per-draw settings of the pipeline after the source pixel is fetched.
struct PixelPipeline {
  SpanPath path = SpanPath::General;
  int kernel = kBlendPlain;     // 0..7
  uint32_t tint = 0xFFFFFFFF;   // tint RGB with the draw's alpha on top; all ones = none
  uint32_t add = 0;             // add RGB, top byte 0; 0 = none
  bool mask = false;            // a mask row goes with the destination row (general path)

  bool HasTint() const { return tint != 0xFFFFFFFF; }
  bool HasAdd() const { return (add & 0x00FFFFFF) != 0; }
};

// Builds the pipeline of a draw from its inputs. tint and add are RGB; alpha 0..255.
PixelPipeline MakePixelPipeline(SpanPath path, uint8_t mode, uint32_t tint, uint32_t add, int alpha,
                                bool hasSameSizeMask);

// Two-image effects of an effect draw; the drawn image A is combined with the effect image B
// into one source pixel before the pipeline runs.
enum class PixelEffect : uint8_t { None = 0, MaskFade = 1, Threshold = 2, CrossFade = 3 };

struct EffectParams {
  PixelEffect effect = PixelEffect::None;
  int k = 0;  // mask fade and cross-fade: (255 - V) >> 1
  int s = 1;  // threshold: step 2^N (16 from N = 8 on)
  int t = 0;  // threshold: offset
};

// effect 1..3 with softness N and value V (0..255); other effects give None.
EffectParams MakeEffectParams(int effect, uint32_t softness, int value);

// Single steps, reference formulas.
uint32_t ReferenceEffect(const EffectParams& params, uint32_t a, uint32_t b);
uint32_t ReferenceMask(uint32_t src, uint32_t maskPixel);  // mask value: the mask's blue byte
uint32_t ReferenceTint(uint32_t src, uint32_t tint);
uint32_t ReferenceAdd(uint32_t src, uint32_t add);
uint32_t ReferenceBlend(int kernel, uint32_t src, uint32_t dst);  // kernel 0: plain blend

// One pixel through the pipeline: the new destination pixel. maskPixel is read only when
// pipeline.mask is set.
uint32_t ReferencePipelinePixel(const PixelPipeline& pipeline, uint32_t src, uint32_t dst,
                                uint32_t maskPixel);

// Span routines: the interface of the scalar reference and of the vector versions.
// dst[i] = pipeline(src[i], dst[i], mask[i]); mask may be null when the pipeline has none.
using PipelineSpanFn = void (*)(const PixelPipeline& pipeline, const uint32_t* src, uint32_t* dst,
                                const uint32_t* mask, int count);
// out[i] = effect(a[i], b[i]); out may alias a.
using EffectSpanFn = void (*)(const EffectParams& params, const uint32_t* a, const uint32_t* b,
                              uint32_t* out, int count);

void ReferencePipelineSpan(const PixelPipeline& pipeline, const uint32_t* src, uint32_t* dst,
                           const uint32_t* mask, int count);
void ReferenceEffectSpan(const EffectParams& params, const uint32_t* a, const uint32_t* b,
                         uint32_t* out, int count);

}  // namespace kel
