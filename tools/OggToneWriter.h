#pragma once
// Synthesises test sounds (tones, a sweep, noise) and encodes them as Ogg Vorbis with chosen
// comment lines, for the tests, the benchmarks and the demo game.

#include <cstdint>
#include <string>
#include <vector>

namespace kel::tools {

struct ToneDesc {
  int rate = 44100;
  int channels = 2;
  int64_t frames = 44100;
  std::vector<double> tones = {440.0};  // Hz, summed
  double amplitude = 0.5;               // of the tones together, 1.0 = full scale
  double sweepTo = 0;                   // when non-zero, the first tone glides to this frequency
  double noise = 0;                     // amplitude of white noise added
  double leadSilence = 0;               // seconds of digital silence before the sound
  uint32_t seed = 1;
  double quality = 0.4;                 // encoder quality, -0.1 .. 1.0
  std::vector<std::string> comments;    // "KEY=value" lines
};

// The interleaved 16-bit samples of the desc (what the encoder is given).
std::vector<int16_t> SynthesiseTone(const ToneDesc& desc);
// The Ogg Vorbis file; throws std::runtime_error when the encoder refuses the desc.
std::string EncodeToneOgg(const ToneDesc& desc);

}  // namespace kel::tools
