#pragma once
// Writes Ogg Theora movies (".ogv") of the drawn test pattern, with an optional Vorbis sound
// track of test tones, through the libtheora and libvorbis encoders. Tests, benchmarks and
// the demo game make their Theora movies with it.

#include <cstdint>
#include <string>

#include "tools/OggToneWriter.h"

namespace kel::tools {

struct TheoraMovieSettings {
  int32_t width = 64, height = 48;  // the picture; the frame is rounded up to 16s
  int32_t picX = 0, picY = 0;       // where the picture lies in the frame
  int32_t frames = 30;
  int32_t fpsNumerator = 30, fpsDenominator = 1;
  int32_t keyframeInterval = 8;
  int32_t pixelFormat = 0;  // 0 4:2:0, 2 4:2:2, 3 4:4:4
  int32_t quality = 48;     // 0..63
  bool withSound = true;
  ToneDesc sound;           // its frame count is the movie's length unless set
};

// The file; throws std::runtime_error when an encoder refuses the settings.
std::string WriteTheoraMovie(const TheoraMovieSettings& settings);

}  // namespace kel::tools
