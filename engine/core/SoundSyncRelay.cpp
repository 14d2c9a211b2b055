/*
 * Hands each mixed block to the sound call-backs with the cursor's time in its buffer half; blocks
 * pass unreported while no script is set.
 */
#include "engine/core/SoundSyncRelay.h"

#include <cmath>

#include "sound/Sound.h"

namespace kel {

void SoundSyncRelay::Relay(const void* buffer, uint32_t frames) {
  TKelScript* script = Script();
  if (!script) return;
  uint32_t cursor = 0, size = 0;
  sound_.GetBufferPosition(cursor, size);
  sound_.CallSoundCallbacks(buffer, frames, SyncMilliseconds(cursor, size), script);
}

int32_t SoundSyncRelay::SyncMilliseconds(uint32_t cursor, uint32_t size) {
  const uint32_t half = size / 2;
  if (half == 0) return 0;
  // 176400 bytes a second: 44100 Hz, 16-bit, stereo.
  const double ms = static_cast<double>(cursor % half) * 1000.0 / 176400.0;
  return static_cast<int32_t>(std::nearbyint(ms));
}

}  // namespace kel
