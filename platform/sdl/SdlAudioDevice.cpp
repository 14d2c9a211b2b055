/*
 * Opens SDL's default output device for 16-bit native-endian stereo at kAudioRate and fills it
 * from the base class's Mix inside SDL's audio callback. Open brings up the audio subsystem only
 * when it is not already up. Close releases both the device and the subsystem, so Open can run
 * again afterwards. OpenAudioDevice hands the device to OpenAudioOrSilence.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>

namespace kel::platform {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open() {
  // An open device is kept; a second Open does not create another one.
  if (device_ != 0) return true;
  if (!audioInit_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInit_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kAudioRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the card wants.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // The subsystem is released on failure, so a later Open starts from scratch.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
    return false;
  }
  // The write lead comes from the frame count SDL actually granted per callback, not the 1024
  // asked for.
  SetWriteLead(have.samples);
  // SDL opens devices paused; unpausing is what starts the callbacks.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (audioInit_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInit_ = false;
  }
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // This runs on SDL's audio thread. len is in bytes, so with two 16-bit channels 4096 bytes would
  // be 1024 frames.
  device->Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / kAudioFrameBytes);
}

std::unique_ptr<AudioDevice> OpenAudioDevice(Clock& clock, const std::function<void()>& noCard) {
  return OpenAudioOrSilence(std::make_unique<SdlAudioDevice>(), clock, noCard);
}

}  // namespace kel::platform
