#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kel::platform {

// The sound card through SDL: its audio callback mixes the playing buffers.
class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return device_ != 0; }

 private:
  static void Callback(void* self, uint8_t* stream, int len);

  uint32_t device_ = 0;
  bool audioInit_ = false;
};

// The SDL device when it opens, else the silent null sink on the clock (and `noCard` is told);
// the result is open.
std::unique_ptr<AudioDevice> OpenAudioDevice(Clock& clock, const std::function<void()>& noCard = {});

}  // namespace kel::platform
