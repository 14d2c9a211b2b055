// The ".m" reader on arbitrary bytes: opening, seeking by frame and by time and decoding
// never read outside the file, never hang, and always leave a picture of at least 2 x 2.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "animation/MotionMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::TMotionMovie movie;
  if (!movie.Open(std::make_unique<kel::MemoryStream>(std::string(reinterpret_cast<const char*>(data), size))))
    return 0;
  const int64_t count = movie.GetFrameCount();
  for (int64_t f : {int64_t{0}, count - 1, count / 2, int64_t{1}, count / 3}) {
    movie.SeekFrame(f);
    kel::TALSGBitmap* b = movie.DecodeCurrentFrame();
    if (b && (b->Width < 2 || b->Height < 2)) std::abort();
  }
  movie.SeekTime(movie.GetDuration() / 2);
  movie.DecodeCurrentFrame();
  return 0;
}
