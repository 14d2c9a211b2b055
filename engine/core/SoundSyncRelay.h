#pragma once
// The engine's sound synchronisation relay. The stream mixer calls it on the audio
// notification thread with each mixed block; it hands the block, the play cursor's time
// within the stream buffer's half and the script context current on the main thread to
// the registered sound call-backs (under their lock). The main thread publishes that
// context whenever the engine state changes; the relay reads nothing else of the engine.

#include <atomic>
#include <cstdint>

namespace kel {

class TKelScript;
class TSound;

class SoundSyncRelay {
 public:
  explicit SoundSyncRelay(TSound& sound) : sound_(sound) {}
  SoundSyncRelay(const SoundSyncRelay&) = delete;
  SoundSyncRelay& operator=(const SoundSyncRelay&) = delete;

  // Main thread: the context the call-backs are told of; none holds the relay back.
  void SetScript(TKelScript* script) { script_.store(script, std::memory_order_release); }
  TKelScript* Script() const { return script_.load(std::memory_order_acquire); }

  // Mixer thread: one mixed block of 32-bit left/right pairs, the count in frames.
  void Relay(const void* buffer, uint32_t frames);

  // Milliseconds of the play cursor within its half of the buffer, rounded half to even.
  static int32_t SyncMilliseconds(uint32_t cursor, uint32_t size);

 private:
  TSound& sound_;
  std::atomic<TKelScript*> script_{nullptr};
};

}  // namespace kel
