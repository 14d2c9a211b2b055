#pragma once
// Writes movies through libavformat and libavcodec: MPEG-4 pictures of the drawn test
// pattern with a 16-bit PCM tone track, in an AVI file. The tests, the benchmarks and the
// demo game make their "show" movies with it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kel::tools {

struct FfmpegMovieSettings {
  int32_t width = 64, height = 48;
  int32_t frames = 30;
  int32_t fps = 30;
  bool withSound = true;
  int32_t rate = 44100;  // the sound track's sampling rate
  double tone = 440;
};

// False with the reason in error.
bool WriteFfmpegMovie(const std::filesystem::path& path, const FfmpegMovieSettings& settings, std::string& error);

}  // namespace kel::tools
