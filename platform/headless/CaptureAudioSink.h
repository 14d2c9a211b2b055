#pragma once
#include <cstdint>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kel::platform {

// A device for tests: each Pump takes the output due since the last one by the clock and
// keeps it, so a test drives the card frame-exactly with a manual clock.
class CaptureAudioSink : public AudioDevice {
 public:
  explicit CaptureAudioSink(Clock& clock) : clock_(clock) {}

  bool Open() override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }

  // Takes the frames due by the clock; returns how many.
  size_t Pump();
  // Takes exactly frames frames (none while closed).
  void PumpFrames(size_t frames);
  void SetLead(uint32_t frames) { SetWriteLead(frames); }

  // Interleaved left/right samples taken so far.
  const std::vector<int16_t>& Captured() const { return captured_; }
  void ClearCaptured() { captured_.clear(); }

 private:
  Clock& clock_;
  bool open_ = false;
  uint32_t startMs_ = 0;
  uint64_t taken_ = 0;
  std::vector<int16_t> captured_;
};

}  // namespace kel::platform
