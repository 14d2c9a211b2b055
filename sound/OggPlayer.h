#pragma once
// The stream mixer: sums the blocks its streams render (32-bit), hands the sum to a post-mix
// hook, brings peaks down with a block-wise limiter and clamps to 16-bit stereo. It fills the
// halves of its output block alternately for the stream buffer's refill. Lock order: the
// mixer's lock, then a stream's.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "sound/OggData.h"

namespace kel {

class TOggPlayer {
 public:
  // The limiter's settings, by name: thresholds in sample units (the larger is the upper),
  // level in sample units (-1 keeps the current level), release in level units per block of
  // 32 frames, hold in frames.
  struct TLimiterSettings {
    int32_t level = 32767;
    int32_t threshold1 = 32767;
    int32_t threshold2 = 65534;
    int32_t release = 500;
    int32_t hold = 44100;
  };
  // Gives the stream buffer's play cursor and size in bytes.
  using SyncRoutine = std::function<void(uint32_t& cursor, uint32_t& size)>;
  // Receives the summed block (left/right 32-bit pairs) before limiting.
  using PostMixHook = std::function<void(int32_t* mix, uint32_t frames)>;

  TOggPlayer(uint32_t bufferBytes, int channels, platform::Clock& clock);

  void Reset();
  void SetChannel(int slot, TOggData* stream, bool lock);
  TOggData* Channel(int slot);
  void SwapSlots(int a, int b);
  int SlotCount() const { return static_cast<int>(slots_.size()); }

  void SetLimiter(const TLimiterSettings& settings);
  // The settings as they stand, the level in sample units (for the save).
  TLimiterSettings Limiter();
  int32_t GetLimiterLevel();

  void SetSyncRoutine(SyncRoutine routine);
  void SetPostMixHook(PostMixHook hook);

  // Mixes bytes / 4 frames of 16-bit stereo into out; returns bytes.
  uint32_t Mix(void* out, uint32_t bytes);
  // Mixes the next half of the output block.
  void FillHalf();
  const uint8_t* GetFilledHalf() const { return output_.data() + current_; }
  uint32_t HalfBytes() const { return static_cast<uint32_t>(output_.size() / 2); }

  // Per-slot forwarding; nothing for an empty slot, whose getters give the default.
  void SetGroupGain(int slot, double factor);
  void SetVolume(int slot, double volume, double fadeSeconds);
  double GetVolume(int slot);
  void SetPan(int slot, double pan, double fadeSeconds);
  double GetPan(int slot);
  void Play(int slot, bool looped);
  void Stop(int slot);
  void Pause(int slot);
  void SetPosition(int slot, double seconds);
  double GetDecodePosition(int slot);
  double GetPosition(int slot);
  int GetStatus(int slot);
  int GetBufferedStatus(int slot);
  double GetLevel(int slot, int which);
  void SetBandGain(int slot, int band, double gain);
  double GetBandGain(int slot, int band);
  void SetEqualizer4(int slot, const std::array<double, 4>& gains, double fadeSeconds);
  void SetEqualizer8(int slot, const std::array<double, 8>& gains, double fadeSeconds);
  void SetSkipSilence(int slot, int32_t threshold);

 private:
  TOggData* At(int slot);
  void Limit(int32_t* block, uint32_t frames);

  std::mutex lock_;
  platform::Clock& clock_;
  uint32_t renderStamp_ = 0;
  std::vector<uint8_t> output_;
  std::vector<int32_t> accum_;
  uint32_t current_ = 0, previous_ = 0;
  SyncRoutine sync_;
  PostMixHook hook_;
  // Limiter; the level is 8.8 fixed point.
  int64_t upper_ = 32767, lower_ = 32767;
  int64_t level_ = 0;
  int64_t release_ = 500, hold_ = 44100;
  int64_t holdCounter_ = 0;
  std::vector<TOggData*> slots_;
};

}  // namespace kel
