#pragma once
// The sound system of a program: the device component on an audio device and, once the
// settings are read, the sound system on it. Real time: any device on the program's clock.
// Stepped (headless runs): a capture sink on a clock of its own that Pump brings up to the
// run's virtual time in 5 ms steps, polling the streams' refills at each step, so that a
// headless run mixes the same sound, repeatably, and may record it.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/headless/CaptureAudioSink.h"
#include "platform/headless/ManualClock.h"
#include "sound/DDSD7.h"
#include "sound/SoundSystem.h"

namespace kel {

class SoundRig {
 public:
  // Real time on the given device (which must stay open) and clock.
  SoundRig(std::unique_ptr<platform::AudioDevice> device, platform::Clock& clock);
  // Stepped, its clock starting at startMs.
  explicit SoundRig(uint32_t startMs);
  ~SoundRig();
  SoundRig(const SoundRig&) = delete;
  SoundRig& operator=(const SoundRig&) = delete;

  // Starts the device component, its buffers with sticky focus or not; false when no device
  // opens (silence from then on).
  bool Open(bool stickyFocus = true);
  // Without sticky focus, the sound is heard only while focused.
  void SetFocused(bool focused) { ddsd_.SetFocused(focused); }
  // Makes the sound system from the settings as they stand (stream length, volume kinds,
  // the wave cache's share of the cache size); once.
  TSound* Make();
  TSoundSystem* Sound() { return sound_.get(); }

  // Stepped: takes the output up to nowMs; appended to the recording when there is one.
  void Pump(uint32_t nowMs);
  // Stepped: raw 44100 Hz 16-bit stereo of everything pumped from now on; false when the
  // file cannot be made.
  bool RecordTo(const std::string& path);
  bool RecordFailed() const { return recordFailed_; }

 private:
  std::unique_ptr<platform::ManualClock> steppedClock_;
  std::unique_ptr<platform::CaptureAudioSink> capture_;
  std::unique_ptr<platform::AudioDevice> device_;
  platform::Clock& clock_;
  TDDSD7 ddsd_;
  std::unique_ptr<TSoundSystem> sound_;
  std::ofstream record_;
  bool recordFailed_ = false;
};

}  // namespace kel
