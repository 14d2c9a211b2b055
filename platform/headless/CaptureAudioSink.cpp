/*
 * Keeps every mixed frame in a growing interleaved buffer: Pump derives the count from elapsed
 * clock time and PumpFrames does the mixing.
 */
#include "platform/headless/CaptureAudioSink.h"

namespace kel::platform {

bool CaptureAudioSink::Open() {
  if (!open_) {
    open_ = true;
    startMs_ = clock_.NowMs();
    taken_ = 0;
  }
  return true;
}

size_t CaptureAudioSink::Pump() {
  if (!open_) return 0;
  // Elapsed ms times kAudioRate / 1000 since Open; unsigned subtraction survives the millisecond
  // counter wrapping, and subtracting taken_ keeps any frame from being mixed twice.
  const uint64_t due = static_cast<uint64_t>(clock_.NowMs() - startMs_) * kAudioRate / 1000;
  const size_t frames = due > taken_ ? static_cast<size_t>(due - taken_) : 0;
  PumpFrames(frames);
  return frames;
}

void CaptureAudioSink::PumpFrames(size_t frames) {
  if (!open_) return;  // a closed card takes nothing
  const size_t at = captured_.size();
  captured_.resize(at + 2 * frames);
  Mix(captured_.data() + at, frames);
  taken_ += frames;
}

}  // namespace kel::platform
