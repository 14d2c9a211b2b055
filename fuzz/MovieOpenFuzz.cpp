// The FFmpeg movie path on arbitrary bytes: opening a file, taking frames at several times
// and reading its sound never crash and never give pictures of another size than announced.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/MovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kel-movie-fuzz-" + std::to_string(getpid()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (auto video = kel::platform::MovieVideo::Open(path)) {
    std::vector<uint32_t> pixels;
    for (int64_t ms : {0, 500, 100, 100000}) {
      if (video->FrameAt(ms, pixels) &&
          pixels.size() != static_cast<size_t>(video->Width()) * static_cast<size_t>(video->Height()))
        std::abort();
    }
  }
  if (auto audio = kel::platform::MovieAudio::Open(path)) {
    std::vector<int16_t> pcm(2 * 2048);
    audio->Read(pcm.data(), 2048);
    audio->Seek(300);
    audio->Read(pcm.data(), 2048);
  }
  std::filesystem::remove(path);
  return 0;
}
