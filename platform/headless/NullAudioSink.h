#pragma once
#include <atomic>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kel::platform {

// The device when no sound card opens: a thread takes the mix in real time on the clock and
// drops it, so cursors, refills and the end of sounds behave as on a card.
class NullAudioSink : public AudioDevice {
 public:
  explicit NullAudioSink(Clock& clock) : clock_(clock) {}
  ~NullAudioSink() override;

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return thread_.joinable(); }

 private:
  void Run();

  Clock& clock_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace kel::platform
