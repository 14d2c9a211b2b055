// movieframes FILE...: opens each movie as the "show" object does and takes its pictures at a
// few times, forwards, backwards and far ahead. Exit status 0 when every file opened and each
// picture had the size its movie announced. A test runs it under valgrind, which sees what
// the decoding libraries (not built with the sanitizers) write.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/MovieDecoder.h"

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::unique_ptr<kel::platform::MovieVideo> video = kel::platform::MovieVideo::Open(argv[i]);
    if (!video) {
      std::fprintf(stderr, "movieframes: cannot open %s\n", argv[i]);
      ++failures;
      continue;
    }
    std::vector<uint32_t> pixels;
    for (int64_t ms : {0, 100, 200, 0, 5000}) {
      if (!video->FrameAt(ms, pixels) ||
          pixels.size() != static_cast<size_t>(video->Width()) * static_cast<size_t>(video->Height())) {
        std::fprintf(stderr, "movieframes: no picture of %dx%d at %lld ms in %s\n", video->Width(), video->Height(),
                     static_cast<long long>(ms), argv[i]);
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
