// Quad draws with coordinates and settings from arbitrary bytes (as animation files and scripts
// can supply them): never a read or write outside the buffers, and the SSE2 renderers give the
// scalar reference's pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "graphics/QuadRenderer.h"

namespace {

void Paint(kel::TALSGBitmap& b, int w, int h, uint32_t seed) {
  b.SetSize(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Rows[y][x] = gen();
  b.ReplicateEdges();
  b.UpdateHasAlpha();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  // 29 words of quad, then the draw's settings.
  uint8_t bytes[29 * 4 + 24] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  TQuadRecord q;
  std::memcpy(q.X, bytes, 28 * 4);
  std::memcpy(&q.Count, bytes + 28 * 4, 4);
  const uint8_t* s = bytes + 29 * 4;
  QuadDrawOptions o;
  std::memcpy(&o.clipTop, s, 4);
  std::memcpy(&o.clipBottom, s + 4, 4);
  o.smooth = s[8] & 1;
  o.mode = s[9];
  std::memcpy(&o.addColor, s + 10, 4);
  std::memcpy(&o.tint, s + 14, 4);
  o.alpha = s[18];
  const int effect = s[19] & 7;
  const int kind = s[20] % 3;  // draw, effect draw, fill
  const int skip = static_cast<int>(s[21] % 3) - 1;
  const bool masked = s[22] & 1;

  TALSGBitmap src, fx, mask, ref, vec;
  Paint(src, 1 + s[23] % 19, 1 + s[22] % 13, 1);
  Paint(fx, 5, 7, 2);
  Paint(mask, 24, 20, 3);
  for (PixelBackend backend : {PixelBackend::Reference, PixelBackend::Sse2}) {
    TALSGBitmap& out = backend == PixelBackend::Reference ? ref : vec;
    Paint(out, 24, 20, 4);
    out.Mask = masked ? &mask : nullptr;
    out.SkipParity = skip;
    o.backend = backend;
    if (kind == 0) {
      DrawQuad(out, q, &src, o);
    } else if (kind == 1) {
      DrawQuadEffect(out, q, &src, o, effect, s[21], s[20], &fx);
    } else {
      FillQuad(out, q, o.addColor, o.tint, o);
    }
  }
  if (ref.Storage() != vec.Storage()) std::abort();
  return 0;
}
