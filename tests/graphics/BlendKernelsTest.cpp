/*
 * Checks that the SSE2 and AVX2 span routines picked for a pixel pipeline write the same pixels as
 * the scalar reference functions, and pins those reference functions to hand-worked values.
 * Pipeline fills a PixelPipeline field by field so a test can pair any path with any kernel, while
 * MakePixelPipeline, SpanPathClass and MakeEffectParams are checked for how they classify a draw.
 * Sweeps either walk every byte triple through ExpectSpanEqualsReferenceOnAllTriples or feed
 * seeded random words, and kStep thins every sweep under AddressSanitizer.
 */
#include "graphics/BlendKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/CpuFeatures.h"
#include "graphics/BlendKernelsAvx2.h"
#include "graphics/BlendKernelsSse2.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, while GCC defines __SANITIZE_ADDRESS__, so
// both checks lead to the same macro.
#define KEL_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KEL_TEST_SANITIZED 1
#endif

namespace kel {
namespace {

#if defined(KEL_TEST_SANITIZED)
constexpr int kStep = 7;  // a strided subset keeps the instrumented build quick
#else
// A step of 1 visits all 256 alpha and source values; a step of 7 visits 0, 7, …, 252, which is 37
// of them.
constexpr int kStep = 1;
#endif

// Packs four channel bytes as 0xAARRGGBB, so Px(128, 255, 0, 0) is 0x80FF0000; nothing masks the
// arguments, so callers keep each one in 0..255.
constexpr uint32_t Px(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
}
constexpr int Alpha(uint32_t p) { return p >> 24; }

// Sets the fields directly, bypassing MakePixelPipeline, so the AVX2 and SSE2 sweeps can request
// any path and kernel pair; the default tint 0xFFFFFFFF and zero add leave the tint and add steps
// out.
PixelPipeline Pipeline(SpanPath path, int kernel, uint32_t tint = 0xFFFFFFFF, uint32_t add = 0,
                       bool mask = false) {
  PixelPipeline p;
  p.path = path;
  p.kernel = kernel;
  p.tint = tint;
  p.add = add;
  p.mask = mask;
  return p;
}

// One worked blend: the kernel, the source and destination pixels and the expected result, with a
// description printed on failure.
struct BlendCase {
  const char* what;
  int kernel;
  uint32_t src, dst, expected;
};

TEST(BlendKernelsTest, WorkedValues) {
  const BlendCase cases[] = {
      {"plain: alpha 128 over alpha 255 moves the alpha to 191", kBlendPlain, Px(128, 0, 0, 0),
       Px(255, 0, 0, 0), Px(191, 0, 0, 0)},
      {"plain: alpha 255 replaces exactly", kBlendPlain, Px(255, 1, 2, 3), Px(9, 200, 100, 50),
       Px(255, 1, 2, 3)},
      {"plain: alpha 1 leaves the destination", kBlendPlain, Px(1, 255, 255, 255), Px(7, 8, 9, 10),
       Px(7, 8, 9, 10)},
      {"plain: halfway rounds down", kBlendPlain, Px(128, 255, 0, 0), Px(0, 0, 255, 0),
       Px(64, 127, 127, 0)},
      {"screen: alpha 0 leaves the destination", kBlendScreen, Px(0, 255, 255, 255),
       Px(40, 50, 60, 70), Px(40, 50, 60, 70)},
      {"screen: 255 and 255 gives 255, not 0", kBlendScreen, Px(255, 255, 255, 255),
       Px(255, 255, 255, 255), Px(255, 255, 255, 255)},
      {"screen: 128 and 128", kBlendScreen, Px(255, 128, 128, 128), Px(255, 128, 128, 128),
       Px(255, 192, 192, 192)},
      {"multiply: alpha 0 leaves the destination", kBlendMultiply, Px(0, 0, 0, 0),
       Px(200, 100, 50, 25), Px(200, 100, 50, 25)},
      {"multiply: black at alpha 255", kBlendMultiply, Px(255, 0, 0, 0), Px(255, 100, 50, 25),
       Px(255, 0, 0, 0)},
      {"multiply: 128 at alpha 255", kBlendMultiply, Px(255, 128, 128, 128), Px(255, 200, 200, 200),
       Px(255, 100, 100, 100)},
      {"difference", kBlendDifference, Px(255, 100, 10, 0), Px(255, 40, 50, 0), Px(0, 60, 40, 0)},
      {"lighten", kBlendLighten, Px(255, 100, 10, 0), Px(0, 40, 50, 0), Px(255, 100, 50, 0)},
      {"darken", kBlendDarken, Px(255, 100, 10, 0), Px(0, 40, 50, 0), Px(0, 40, 10, 0)},
      {"add: alpha 255 adds the full source", kBlendAdd, Px(255, 100, 200, 1), Px(0, 100, 100, 1),
       Px(255, 200, 255, 2)},
      {"add: alpha 128 adds half", kBlendAdd, Px(128, 100, 200, 2), Px(0, 0, 0, 0),
       Px(64, 50, 100, 1)},
      {"subtract", kBlendSubtract, Px(255, 100, 200, 1), Px(255, 150, 100, 1), Px(0, 50, 0, 0)},
  };
  // Each worked value is checked twice, against ReferenceBlend and against the SSE2 general-path
  // span on a single pixel.
  for (const auto& c : cases) {
    EXPECT_EQ(ReferenceBlend(c.kernel, c.src, c.dst), c.expected) << c.what;
    // The span writes in place, so it gets a copy and c.dst stays intact for the next check.
    uint32_t d = c.dst;
    const PixelPipeline p = Pipeline(SpanPath::General, c.kernel);
    SelectPipelineSpanSse2(p)(p, &c.src, &d, nullptr, 1);
    EXPECT_EQ(d, c.expected) << c.what;
  }
}

TEST(BlendKernelsTest, MaskTintAndAdd) {
  // The mask weight is the mask pixel's blue byte: 255 keeps alpha 200, 0 clears it, and 128
  // halves it to 100; colours are untouched.
  EXPECT_EQ(ReferenceMask(Px(200, 1, 2, 3), Px(0, 0, 0, 255)), Px(200, 1, 2, 3));
  EXPECT_EQ(ReferenceMask(Px(200, 1, 2, 3), Px(255, 255, 255, 0)), Px(0, 1, 2, 3));
  EXPECT_EQ(ReferenceMask(Px(200, 1, 2, 3), Px(0, 0, 0, 128)), Px(100, 1, 2, 3));
  // A tint other than white with alpha 255 turns alpha 255 into 254.
  EXPECT_EQ(ReferenceTint(Px(255, 255, 255, 255), 0xFF80FFFF), Px(254, 127, 254, 254));
  // A white tint with an alpha below 255 scales the colours by 255/256 too.
  EXPECT_EQ(ReferenceTint(Px(255, 255, 100, 0), 0x80FFFFFF), Px(127, 254, 99, 0));
  // The add saturates per channel and leaves alpha alone: red 250 + 0x10 clips to 255, green 5 +
  // 0x20 = 37, blue 0 + 0x30 = 48.
  EXPECT_EQ(ReferenceAdd(Px(10, 250, 5, 0), 0x00102030), Px(10, 255, 37, 48));

  // The whole pipeline: the tint step is skipped only for the whole word 0xFFFFFFFF.
  const PixelPipeline neutral = MakePixelPipeline(SpanPath::Alpha, 0, 0xFFFFFF, 0, 255, false);
  EXPECT_FALSE(neutral.HasTint());
  EXPECT_FALSE(neutral.HasAdd());
  EXPECT_TRUE(MakePixelPipeline(SpanPath::Alpha, 0, 0xFFFFFF, 0, 254, false).HasTint());
  EXPECT_EQ(ReferencePipelinePixel(neutral, Px(255, 1, 2, 3), Px(0, 9, 9, 9), 0), Px(255, 1, 2, 3));
  // An opaque grey tint over white gives 127 in each channel and, as with any tint other than
  // white, alpha 254.
  const PixelPipeline opaqueTint = MakePixelPipeline(SpanPath::Opaque, 0, 0x808080, 0, 255, false);
  EXPECT_EQ(ReferencePipelinePixel(opaqueTint, Px(255, 255, 255, 255), Px(0, 9, 9, 9), 0),
            Px(254, 127, 127, 127));
  // Mask applies only on the general path.
  const PixelPipeline masked = MakePixelPipeline(SpanPath::General, 0x80, 0xFFFFFF, 0, 255, true);
  EXPECT_TRUE(masked.mask);
  EXPECT_EQ(masked.kernel, kBlendPlain);
  // The mask pixel's blue is 0, so the source alpha drops to 0 and the plain kernel leaves the
  // destination as it was.
  EXPECT_EQ(ReferencePipelinePixel(masked, Px(255, 255, 0, 0), Px(255, 0, 0, 0), Px(0, 0, 0, 0)),
            Px(255, 0, 0, 0));
  EXPECT_FALSE(MakePixelPipeline(SpanPath::Alpha, 0, 0xFFFFFF, 0, 255, true).mask);
}

TEST(BlendKernelsTest, ModeBytesAndPathClasses) {
  struct ModeCase {
    uint8_t mode;
    int kernel, imageKernel;
  };
  // The expected kernels show the mode's bit 7 is ignored (0x84 behaves like 4) and unknown modes
  // fall to kernel 0; the image table sends modes 4..10 to kernels 1..7 and everything else to 0.
  const ModeCase modes[] = {{0, 0, 0},     {1, 1, 0},     {3, 3, 0},     {4, 4, 1},
                            {7, 7, 4},     {8, 0, 5},     {9, 0, 6},     {10, 0, 7},
                            {11, 0, 0},    {127, 0, 0},   {0x80, 0, 0},  {0x81, 1, 0},
                            {0x84, 4, 1},  {0x8A, 0, 7},  {0xFF, 0, 0}};
  for (const auto& m : modes) {
    EXPECT_EQ(BlendKernelForMode(m.mode), m.kernel) << int(m.mode);
    EXPECT_EQ(BlendKernelForImageMode(m.mode), m.imageKernel) << int(m.mode);
  }
  // Only the case with both flags false, mode 0 and alpha 255 is Opaque; a lower alpha or the last
  // flag gives Alpha, and the first flag or any nonzero mode gives General.
  EXPECT_EQ(SpanPathClass(false, 0, 255, false), SpanPath::Opaque);
  EXPECT_EQ(SpanPathClass(false, 0, 254, false), SpanPath::Alpha);
  EXPECT_EQ(SpanPathClass(false, 0, 255, true), SpanPath::Alpha);
  EXPECT_EQ(SpanPathClass(true, 0, 255, false), SpanPath::General);
  EXPECT_EQ(SpanPathClass(false, 0x80, 255, false), SpanPath::General);  // bit 7 alone
  EXPECT_EQ(SpanPathClass(false, 9, 255, false), SpanPath::General);
}

TEST(BlendKernelsTest, EffectWorkedValues) {
  // Threshold with N = 0: step 1, width 256.
  EffectParams hidden = MakeEffectParams(2, 0, 0);
  EXPECT_EQ(hidden.s, 1);
  EXPECT_EQ(hidden.t, 255);
  EXPECT_EQ(Alpha(ReferenceEffect(hidden, Px(255, 1, 2, 3), Px(0, 0, 0, 255))), 0);
  // At V = 255 the threshold t becomes -256, so the drawn pixel shows with alpha 253 even where
  // the effect image's blue is 0.
  EffectParams shown = MakeEffectParams(2, 0, 255);
  EXPECT_EQ(shown.t, -256);
  EXPECT_EQ(ReferenceEffect(shown, Px(255, 1, 2, 3), Px(0, 0, 0, 0)), Px(253, 1, 2, 3));
  // N = 9 gives step 16 and N = 7 gives 128; the unsigned 0xFFFFFFFF lands on 16 like 9.
  EXPECT_EQ(MakeEffectParams(2, 9, 100).s, 16);
  EXPECT_EQ(MakeEffectParams(2, 7, 100).s, 128);
  EXPECT_EQ(MakeEffectParams(2, 0xFFFFFFFF, 100).s, 16);  // N is unsigned
  // Cross-fade: V = 255 gives the effect image's pixel exactly, V = 0 nearly the drawn one.
  EXPECT_EQ(ReferenceEffect(MakeEffectParams(3, 0, 255), Px(255, 255, 255, 255), Px(1, 2, 3, 4)),
            Px(1, 2, 3, 4));
  EXPECT_EQ(ReferenceEffect(MakeEffectParams(3, 0, 0), Px(255, 255, 0, 100), Px(0, 0, 255, 100)),
            Px(253, 253, 1, 100));
  // Mask fade: V = 255 cuts the alpha by the effect image's blue.
  EXPECT_EQ(ReferenceEffect(MakeEffectParams(1, 0, 255), Px(200, 9, 9, 9), Px(0, 0, 0, 128)),
            Px(100, 9, 9, 9));
  EXPECT_EQ(ReferenceEffect(MakeEffectParams(1, 0, 0), Px(200, 9, 9, 9), Px(0, 0, 0, 0)),
            Px(198, 9, 9, 9));
  // Effect numbers past 3 yield PixelEffect::None, which is why the effect sweep below stops at 3.
  EXPECT_EQ(MakeEffectParams(4, 0, 0).effect, PixelEffect::None);
}

// Every (source, destination, alpha) byte triple: the blue lane sees (s, d), green (255 - s, d),
// red (s, 255 - d) and alpha (a, d), so each formula meets every triple.
void ExpectSpanEqualsReferenceOnAllTriples(const PixelPipeline& pipeline, PipelineSpanFn span) {
  std::vector<uint32_t> src, dst, want;
  // Each alpha value makes one buffer of every sampled source byte against all 256 destination
  // bytes, 65536 pixels when kStep is 1.
  for (int a = 0; a < 256; a += kStep) {
    src.clear();
    dst.clear();
    for (int s = 0; s < 256; s += kStep) {
      for (int d = 0; d < 256; ++d) {
        src.push_back(Px(a, s, 255 - s, s));
        dst.push_back(Px(d, 255 - d, d, d));
      }
    }
    // The wanted pixels are computed before the span runs because the span overwrites dst; a zero
    // mask word and null mask pointer match pipelines whose mask flag is off.
    want.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
      want[i] = ReferencePipelinePixel(pipeline, src[i], dst[i], 0);
    }
    span(pipeline, src.data(), dst.data(), nullptr, static_cast<int>(src.size()));
    for (size_t i = 0; i < src.size(); ++i) {
      // FAIL returns from this helper at the first mismatch, so a broken routine reports one pixel
      // rather than thousands.
      if (dst[i] != want[i]) {
        FAIL() << "path " << int(pipeline.path) << " kernel " << pipeline.kernel << " source "
               << std::hex << src[i] << " -> " << dst[i] << ", want " << want[i];
      }
    }
  }
}

TEST(BlendKernelsTest, Sse2EqualsReferenceOnEveryTriple) {
  // All eight kernels run on the general path; the Alpha and Opaque paths are then checked with
  // kernel 0 only.
  for (int kernel = 0; kernel <= 7; ++kernel) {
    SCOPED_TRACE(kernel);
    const PixelPipeline p = Pipeline(SpanPath::General, kernel);
    ExpectSpanEqualsReferenceOnAllTriples(p, SelectPipelineSpanSse2(p));
  }
  for (SpanPath path : {SpanPath::Alpha, SpanPath::Opaque}) {
    const PixelPipeline p = Pipeline(path, 0);
    ExpectSpanEqualsReferenceOnAllTriples(p, SelectPipelineSpanSse2(p));
  }
}

// The AVX2 routines, where the processor runs them, against the same reference: every triple,
// then spans of every length and start (the masked head and tail) over opaque and clear runs.
TEST(BlendKernelsTest, Avx2EqualsReference) {
  if (!CpuHas(CpuFeature::Avx2)) GTEST_SKIP() << "no AVX2";
  int routines = 0;
  // Every path and kernel pair is asked for an AVX2 routine; a null result means none exists for
  // that pair and it is skipped, but at least one must exist.
  for (int path = 0; path <= 2; ++path) {
    for (int kernel = 0; kernel <= 7; ++kernel) {
      const PixelPipeline p = Pipeline(static_cast<SpanPath>(path), kernel);
      const PipelineSpanFn span = SelectPipelineSpanAvx2(p);
      if (span == nullptr) continue;
      ++routines;
      SCOPED_TRACE(path * 8 + kernel);
      ExpectSpanEqualsReferenceOnAllTriples(p, span);
      // A fixed seed makes any failing span repeat exactly.
      std::mt19937 gen(7);
      // Starts 0..7 and counts up to 128 keep start + n within 136, and pixels outside [start,
      // start + n) must come back unchanged.
      const int size = 136;
      std::vector<uint32_t> src(size), dst(size), want(size);
      for (int start = 0; start < 8; ++start) {
        for (int n = 0; n <= size - 8; ++n) {
          for (int i = 0; i < size; ++i) {
            src[i] = gen();
            dst[i] = gen();
            // Pixel index bands of 32 cycle random, opaque, then alpha 0 or 1, so the runs reach
            // the shortcuts for fully opaque and fully clear data.
            if ((i / 32) % 3 == 1) src[i] |= 0xFF000000;  // opaque runs
            if ((i / 32) % 3 == 2) src[i] &= 0x01FFFFFF;  // clear runs
            want[i] = i >= start && i < start + n ? ReferencePipelinePixel(p, src[i], dst[i], 0) : dst[i];
          }
          span(p, src.data() + start, dst.data() + start, nullptr, n);
          ASSERT_EQ(dst, want) << "start " << start << " count " << n;
        }
      }
    }
  }
  EXPECT_GT(routines, 0);
}

// Mask, tint and add with random draw colours; odd span lengths exercise the tails.
TEST(BlendKernelsTest, Sse2EqualsReferenceWithMaskTintAndAdd) {
  std::mt19937 gen(15);
  std::uniform_int_distribution<uint32_t> word;
  // 64 random blocks per combination, or 9 when kStep is 7.
  const int blocks = 64 / kStep;
  for (int path = 0; path <= 2; ++path) {
    for (int kernel = 0; kernel <= 7; ++kernel) {
      // Only the general path takes kernels other than 0, and only it takes the mask (flag bit 1),
      // matching what MakePixelPipeline allows; bit 2 draws a random tint and bit 4 a random add
      // without its alpha byte.
      if (path != 0 && kernel != 0) continue;
      for (int flags = 0; flags < 8; ++flags) {
        if (path != 0 && (flags & 1)) continue;
        for (int block = 0; block < blocks; ++block) {
          PixelPipeline p = Pipeline(static_cast<SpanPath>(path), kernel,
                                     (flags & 2) ? word(gen) : 0xFFFFFFFF,
                                     (flags & 4) ? (word(gen) & 0xFFFFFF) : 0, flags & 1);
          if (block & 1) p.tint |= 0xFF000000;  // opaque draws
          // 1021 is odd and not a multiple of any vector width, so every span ends in a partial
          // tail.
          const int n = 1021;
          std::vector<uint32_t> src(n), dst(n), mask(n), want(n);
          for (int i = 0; i < n; ++i) {
            src[i] = word(gen);
            dst[i] = word(gen);
            mask[i] = word(gen);
            if (i % 5 == 0) src[i] |= 0xFF000000;      // opaque runs
            // Every 35th pixel gets both changes, and since the clear comes last its alpha ends as
            // 1.
            if (i % 7 == 0) src[i] &= 0x01FFFFFF;      // transparent runs
            want[i] = ReferencePipelinePixel(p, src[i], dst[i], mask[i]);
          }
          SelectPipelineSpanSse2(p)(p, src.data(), dst.data(), p.mask ? mask.data() : nullptr, n);
          ASSERT_EQ(dst, want) << "path " << path << " kernel " << kernel << " flags " << flags;
        }
      }
    }
  }
}

TEST(BlendKernelsTest, Sse2EffectsEqualReference) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<uint32_t> word;
  std::vector<uint32_t> a, b, out;
  for (int x = 0; x < 256; ++x) {
    for (int y = 0; y < 256; ++y) {
      // The x and y grid covers every pairing of the two alphas and colours, and the random XOR
      // into red in a and into alpha and red in b varies the pixels further.
      a.push_back(Px(x, x, y, x) ^ (word(gen) & 0x00FF0000));
      b.push_back(Px(y, y, x, y) ^ (word(gen) & 0xFFFF0000));
    }
  }
  for (int effect = 0; effect <= 3; ++effect) {
    for (uint32_t n : {0u, 1u, 3u, 7u, 8u, 9u}) {
      // Only the threshold effect (2) uses N, so the other effects run with N = 0 alone.
      if (effect != 2 && n != 0) continue;
      for (int v = 0; v < 256; v += kStep) {
        EffectParams p = MakeEffectParams(effect, n, v);
        out.assign(a.size(), 0);
        // The count stops three short of the buffers, an odd length that leaves a tail, and the
        // last three pixels are never compared.
        EffectSpanSse2(p, a.data(), b.data(), out.data(), static_cast<int>(a.size()) - 3);
        for (size_t i = 0; i + 3 < a.size(); ++i) {
          if (out[i] != ReferenceEffect(p, a[i], b[i])) {
            FAIL() << "effect " << effect << " N " << n << " V " << v << " pixel " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kel
