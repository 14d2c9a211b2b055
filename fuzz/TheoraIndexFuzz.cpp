// The Theora library's index and decoders on arbitrary bytes: loading, decoding frames in any
// order and samples from any position never read outside the file, never hang, and never
// write outside the target.
#include <cstdint>
#include <string>
#include <vector>

#include "animation/ARGB8888Theora.h"
#include "animation/TheoraLib.h"
#include "graphics/ALSGBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kel::TTheoraLibDLL& lib = *kel::TheoraLib();
  kel::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  kel::TALSGBitmap target;
  void* m = lib.theoralib_m_create();
  lib.theoralib_m_setvrevers(m, 1);
  lib.theoralib_m_load(m, &stream, kel::theora_callbacks::Read, kel::theora_callbacks::Size, &target,
                       kel::theora_callbacks::BitmapRow, kel::theora_callbacks::ResizeBitmap, 0);
  if (lib.theoralib_m_exists(m)) {
    const int32_t total = lib.theoralib_m_totalframe(m);
    for (int32_t f : {total - 1, 0, total / 2, 1}) lib.theoralib_m_decodeframe(m, f);
  }
  lib.theoralib_m_free(m);
  void* w = lib.theoralib_w_create();
  lib.theoralib_w_load(w, &stream, kel::theora_callbacks::Read, kel::theora_callbacks::Size);
  if (lib.theoralib_w_exists(w)) {
    std::vector<int16_t> pcm(2 * 4096);
    const int32_t total = lib.theoralib_w_totalsample(w);
    for (int32_t p : {0, total / 2, 10, total - 100}) lib.theoralib_w_decodesample(w, pcm.data(), p, 4096);
  }
  lib.theoralib_w_free(w);
  return 0;
}
