#pragma once
// Automatic gain control over 16-bit samples: loud passages are pulled down below a limit at
// once, quiet ones lifted back slowly, and a long quiet stretch drifts the gain toward 1.0.

#include <cstddef>
#include <cstdint>

namespace kel {

class TAGC {
 public:
  TAGC() { ResetAll(); }

  void ResetGain();
  void ResetAll();
  // Runs over bytes / 2 interleaved samples in place; nothing unless limit > quiet.
  void Process(int16_t* samples, size_t bytes);

  // The step is limited to 0..0.1: above 0.1 the drift toward 1.0 overshoots and alternates
  // sign every sample, at 0.2 it never settles and beyond it diverges.
  void SetStep(double step);
  double Step() const { return step_; }

  double gain = 1.0;
  int32_t holdLength = 12288;
  int32_t sinceLift = 0;
  int32_t peak = 0;
  int32_t quietRun = 0;
  double baseGain = 1.0;
  int32_t limit = 30000;
  int32_t quiet = 800;

 private:
  // Runs of this many samples go at once while nothing in them changes the gain.
  static constexpr size_t kChunk = 64;
  // A run that reaches no limit, lift or drift, done in one pass; false (and nothing done)
  // for any other.
  bool SteadyChunk(int16_t* samples, size_t n);
  int16_t Next(int16_t sample);

  double step_ = 0.05;
};

}  // namespace kel
