// Image drawing operations and effects with rectangles, positions and values from arbitrary bytes
// (as animation filters, scripts and draw logs can supply them): never a read or write outside
// the pictures, and the SSE2 paths give the scalar reference's pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "graphics/ImageDrawing.h"
#include "graphics/ImageEffects.h"
#include "graphics/ImageScaling.h"

namespace {

// Fills a w by h picture from a Mersenne twister seeded with seed, so each seed always gives the
// same pixels; edges are replicated and alpha recomputed only after all pixels are written.
void Paint(kel::TARGB8888& image, int w, int h, uint32_t seed) {
  image.SetSize(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.Bitmap()->Rows[y][x] = gen();
  image.Bitmap()->ReplicateEdges();
  image.RecomputeAlpha();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  // Four control bytes, then ten 32-bit words; a shorter input leaves the remaining bytes zero.
  uint8_t bytes[4 + 10 * 4] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  // Picks one of 18 operations; 17 falls to the default branch.
  const int op = bytes[0] % 18;
  int32_t v[10];
  float f[10];
  std::memcpy(v, bytes + 4, sizeof v);
  // The same 40 bytes are read both as integers and as floats, so an operation can take either
  // view of a word.
  std::memcpy(f, bytes + 4, sizeof f);

  TARGB8888 src, a, b;
  // The source is 1 to 23 by 1 to 17 and the target 1 to 29 by 1 to 19, with bytes[1] shared: 30
  // gives a source width of 8 and a target height of 12.
  Paint(src, 1 + bytes[1] % 23, 1 + bytes[2] % 17, 1);
  Paint(a, 1 + bytes[3] % 29, 1 + bytes[1] % 19, 2);
  // b starts as a copy of a, so the reference and SSE2 runs begin from the same pixels.
  b.Assign(&a);
  // Aborts when the two targets' hashes differ after a reference and an SSE2 run.
  const auto same = [&] {
    if (a.GetHash() != b.GetHash()) std::abort();
  };
  switch (op) {
    case 0: CopyTo(src, a, v[0], v[1], v[2], v[3], v[4], v[5], uint32_t(v[6])); break;
    case 1: FillRect(a, v[0], v[1], v[2], v[3], uint32_t(v[4])); break;
    case 2: SetAlphaRect(a, v[0], v[1], v[2], v[3], v[4]); break;
    case 3: Scroll(a, v[0], v[1], uint32_t(v[2])); break;
    case 4:
      StretchDraw(src, a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], PixelBackend::Reference);
      StretchDraw(src, b, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], PixelBackend::Sse2);
      same();
      break;
    // The C++ remainder keeps the sign, so these four arguments lie in -63 to 63.
    case 5: DrawReduced(src, a, v[0] % 64, v[1] % 64, v[2] % 64, v[3] % 64, v[4], v[5], v[6], v[7]); break;
    case 6: AverageInto(src, a, v[0], v[1], v[2], v[3]); break;
    case 7:
      RuleBlit(src, a, f[0], f[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], PixelBackend::Reference);
      RuleBlit(src, b, f[0], f[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], PixelBackend::Sse2);
      same();
      break;
    case 8:
      Blur(a, v[0], v[1], PixelBackend::Reference);
      Blur(b, v[0], v[1], PixelBackend::Sse2);
      same();
      break;
    case 9: Zoom(a, f[0], f[1], f[2], f[3]); break;
    case 10: Zoom2(a, f[0], f[1], f[2], f[3]); break;
    case 11: Stretch(a, v[0], v[1], v[2], v[3]); break;
    case 12: Bright(a, f[0], f[1]); break;
    case 13: Gamma(a, f[0]); break;
    case 14: Chroma(a, f[0]); break;
    case 15: ToneLine(a, v[0], v[1], v[2], v[3]); break;
    case 16: ColorEffect(a, uint32_t(v[0]), v[1]); break;
    default: {
      DrawStyle style;
      // Alpha lies in 0 to 511, and mode and filter come from the low two bytes of v[9].
      style.alpha = v[8] & 0x1FF;
      style.mode = uint8_t(v[9]);
      style.filter = uint8_t(v[9] >> 8);
      DrawRectTo(src, a, f[0], f[1], v[2], v[3], v[4], v[5], style);
      // b still holds a's starting pixels here, while a has just been changed by DrawRectTo.
      DrawCrossFade(src, b, a, RectPolygon(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]), style, v[9]);
      break;
    }
  }
  return 0;
}
