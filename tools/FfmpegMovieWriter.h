#pragma once
// Writes movies through libavformat and libavcodec: MPEG-4 pictures of the drawn test
// pattern (or of flashes) with a 16-bit PCM tone track, in an AVI file or another container. The tests, the benchmarks and the
// demo game make their "show" movies with it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kel::tools {

struct FfmpegMovieSettings {
  int32_t width = 64, height = 48;
  int32_t frames = 30;
  int32_t fps = 30;
  bool withSound = true;
  int32_t rate = 44100;  // the sound track's sampling rate
  double tone = 440;
  // Frames shown white, each with a beep of the tone under it; the picture is black and the
  // sound silent elsewhere. Empty: the test pattern under a steady tone.
  std::vector<int32_t> flashes;
  // The sound track's first sample comes this long after the first frame.
  int32_t soundDelayMs = 0;
  // The libavformat muxer: "avi", or e.g. "matroska", which keeps a sound's late start.
  std::string container = "avi";
};

// False with the reason in error.
bool WriteFfmpegMovie(const std::filesystem::path& path, const FfmpegMovieSettings& settings, std::string& error);

}  // namespace kel::tools
