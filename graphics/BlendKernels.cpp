/*
 * Turns the renderers' mode bytes and draw inputs into pipeline and effect settings, and runs
 * single pixels or spans through them with integer formulas. An effect pixel first combines A with
 * B. ReferencePipelinePixel then applies mask, tint and add, and ends in a plain store or a blend.
 */
#include "graphics/BlendKernels.h"

#include <algorithm>
#include <cstdlib>

namespace kel {

namespace {

constexpr int Ch(uint32_t p, int k) { return static_cast<int>((p >> (8 * k)) & 0xFF); }

constexpr uint32_t Pack(const int (&c)[4]) {
  uint32_t out = 0;
  // Clamping here turns the screen kernel's 256, or any other out-of-range channel, back into a
  // byte.
  for (int k = 0; k < 4; ++k) out |= static_cast<uint32_t>(std::clamp(c[k], 0, 255)) << (8 * k);
  return out;
}

constexpr uint32_t WithAlpha(uint32_t p, int alpha) {
  return (p & 0x00FFFFFF) | (static_cast<uint32_t>(alpha) << 24);
}

}  // namespace

int BlendKernelForMode(uint8_t mode) {
  int m = mode & 0x7F;
  return m <= 7 ? m : kBlendPlain;
}

int BlendKernelForImageMode(uint8_t mode) {
  int m = mode & 0x7F;
  // Image modes 4..10 become kernels 1..7, so 4 is screen and 10 is subtract.
  return (m >= 4 && m <= 10) ? m - 3 : kBlendPlain;
}

SpanPath SpanPathClass(bool hasSameSizeMask, uint8_t mode, int alpha, bool sourceHasAlpha) {
  // Any mode byte other than 0, even one with only bit 7 set, forces the general path.
  if (hasSameSizeMask || mode != 0) return SpanPath::General;
  if (alpha != 255 || sourceHasAlpha) return SpanPath::Alpha;
  return SpanPath::Opaque;
}

PixelPipeline MakePixelPipeline(SpanPath path, uint8_t mode, uint32_t tint, uint32_t add, int alpha,
                                bool hasSameSizeMask) {
  PixelPipeline p;
  p.path = path;
  p.kernel = path == SpanPath::General ? BlendKernelForMode(mode) : kBlendPlain;
  // The draw's alpha replaces the tint's top byte, so a white tint counts as none only at alpha
  // 255; at lower alpha the tint step scales the source alpha.
  p.tint = WithAlpha(tint, std::clamp(alpha, 0, 255));
  p.add = add & 0x00FFFFFF;
  p.mask = path == SpanPath::General && hasSameSizeMask;
  return p;
}

EffectParams MakeEffectParams(int effect, uint32_t softness, int value) {
  EffectParams p;
  int v = std::clamp(value, 0, 255);
  switch (effect) {
    case 1:
      p.effect = PixelEffect::MaskFade;
      // V = 0 gives k = 127, keeping almost all of A's alpha or colour; V = 255 gives k = 0, which
      // applies the full mask or yields B alone.
      p.k = (255 - v) >> 1;
      break;
    case 2: {
      p.effect = PixelEffect::Threshold;
      p.s = softness < 8 ? 1 << softness : 16;
      int q = 256 / p.s;
      // With softness 3, s = 8 and q = 32. V = 255 gives t = -32, so every B reaches full
      // strength; V = 0 gives t = 255, so every B, even 255, yields 0.
      p.t = ((q + 255) * (255 - v)) / 255 - q;
      break;
    }
    case 3:
      p.effect = PixelEffect::CrossFade;
      p.k = (255 - v) >> 1;
      break;
    default:
      break;
  }
  return p;
}

uint32_t ReferenceEffect(const EffectParams& params, uint32_t a, uint32_t b) {
  int alphaA = Ch(a, 3);
  switch (params.effect) {
    case PixelEffect::MaskFade: {
      int m = (alphaA * Ch(b, 0)) >> 8;
      return WithAlpha(a, m + (((alphaA - m) * params.k) >> 7));
    }
    case PixelEffect::Threshold: {
      int t = std::clamp((Ch(b, 0) - params.t) * params.s, 0, 255) >> 1;
      return WithAlpha(a, (alphaA * t) >> 7);
    }
    case PixelEffect::CrossFade: {
      int c[4];
      for (int k = 0; k < 4; ++k) c[k] = Ch(b, k) + (((Ch(a, k) - Ch(b, k)) * params.k) >> 7);
      return Pack(c);
    }
    case PixelEffect::None:
      break;
  }
  return a;
}

uint32_t ReferenceMask(uint32_t src, uint32_t maskPixel) {
  int m = Ch(maskPixel, 0);
  // Adding m >> 7 turns a mask of 255 into 256, so a full mask keeps the alpha exactly: 200 × 256
  // >> 8 = 200.
  return WithAlpha(src, (Ch(src, 3) * (m + (m >> 7))) >> 8);
}

uint32_t ReferenceTint(uint32_t src, uint32_t tint) {
  int c[4];
  // Alpha is scaled too, and a tint of all ones would still lower 255 to 254, which is why HasTint
  // skips that case.
  for (int k = 0; k < 4; ++k) c[k] = (Ch(src, k) * Ch(tint, k)) >> 8;
  return Pack(c);
}

uint32_t ReferenceAdd(uint32_t src, uint32_t add) {
  int c[4];
  for (int k = 0; k < 3; ++k) c[k] = std::min(255, Ch(src, k) + Ch(add, k));
  c[3] = Ch(src, 3);
  return Pack(c);
}

uint32_t ReferenceBlend(int kernel, uint32_t src, uint32_t dst) {
  const int a = Ch(src, 3);
  // w, h and g map alpha 255 to their full scales, 256, 128 and 128, so an opaque source enters
  // the mix whole; alpha 128 gives g = 64, an even plain blend.
  const int w = a + (a >> 7);               // 0..256
  const int h = (a >> 1) + ((a >> 1) >> 6); // 0..128
  const int g = (a + (a >> 7)) >> 1;        // 0..128
  int r[4];
  for (int k = 0; k < 4; ++k) {
    const int s = Ch(src, k);
    const int d = Ch(dst, k);
    const int p = (s * w) >> 8;
    // q lifts the source toward white as alpha falls, so multiply and darken leave the destination
    // unchanged at alpha 0.
    const int q = 255 + (((s - 255) * h) >> 7);
    switch (kernel) {
      case kBlendScreen: r[k] = p + d - ((p * d) >> 8); break;
      case kBlendMultiply: r[k] = (d * (q + (q >> 7))) >> 8; break;
      case kBlendDifference: r[k] = std::abs(p - d); break;
      case kBlendLighten: r[k] = std::max(p, d); break;
      case kBlendDarken: r[k] = std::min(q, d); break;
      case kBlendAdd: r[k] = std::min(255, p + d); break;
      case kBlendSubtract: r[k] = std::max(0, d - p); break;
      default: r[k] = d + (((s - d) * g) >> 7); break;
    }
  }
  return Pack(r);
}

uint32_t ReferencePipelinePixel(const PixelPipeline& pipeline, uint32_t src, uint32_t dst,
                                uint32_t maskPixel) {
  if (pipeline.path == SpanPath::General && pipeline.mask) src = ReferenceMask(src, maskPixel);
  if (pipeline.HasTint()) src = ReferenceTint(src, pipeline.tint);
  if (pipeline.HasAdd()) src = ReferenceAdd(src, pipeline.add);
  if (pipeline.path == SpanPath::Opaque) return src;
  return ReferenceBlend(pipeline.path == SpanPath::General ? pipeline.kernel : kBlendPlain, src, dst);
}

void ReferencePipelineSpan(const PixelPipeline& pipeline, const uint32_t* src, uint32_t* dst,
                           const uint32_t* mask, int count) {
  for (int i = 0; i < count; ++i) {
    // A null mask is passed as full strength, though only a pipeline with mask set reads it.
    dst[i] = ReferencePipelinePixel(pipeline, src[i], dst[i], mask ? mask[i] : 0xFFFFFFFF);
  }
}

void ReferenceEffectSpan(const EffectParams& params, const uint32_t* a, const uint32_t* b,
                         uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = ReferenceEffect(params, a[i], b[i]);
}

}  // namespace kel
