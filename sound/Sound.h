#pragma once
// The sound system as the script context sees it: the streamed channels (music, voice),
// the effect channels, and the whole-system operations of a game save and a scene skip.

#include <cstdint>
#include <functional>

#include "foundation/Stream.h"

namespace kel {

// Streamed channels. Play states: 0 closed, 1 stopped, 2 playing once, 3 playing looped.
class TSSound {
 public:
  virtual ~TSSound() = default;
  virtual int GetCount() const = 0;
  virtual int GetStatus(int channel) const = 0;
  // The state as the mixer last rendered it.
  virtual int GetBufferedStatus(int channel) const = 0;
  // The audible position in milliseconds.
  virtual double GetPosition(int channel) const = 0;
  // Volume group: 0 BGM, 1 voice, 2 SE.
  virtual int GetVolumeGroup(int channel) const = 0;
  virtual void SwapChannels(int a, int b) = 0;
};

// Effect channels.
class TDSound {
 public:
  virtual ~TDSound() = default;
  virtual int GetCount() const = 0;
  virtual void SwapChannels(int a, int b) = 0;
};

class TSound {
 public:
  virtual ~TSound() = default;
  virtual TSSound& Streams() = 0;
  virtual TDSound& Effects() = 0;
  virtual void SetActive(bool active) = 0;
  virtual void Clear() = 0;
  // Replays what a names-only scene skip recorded.
  virtual void ReplayRequests() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;

  // The stream mixer's call-back, run on the mixer's thread with each mixed block (32-bit
  // left/right pairs before limiting; the count is in frames).
  using MixCallback = std::function<void(const void* buffer, uint32_t frames)>;
  virtual void SetMixCallback(MixCallback /*callback*/) {}
  // Play cursor and size in bytes of the stream buffer; both 0 when there is none.
  virtual void GetBufferPosition(uint32_t& cursor, uint32_t& size) { cursor = size = 0; }
  // Calls every registered sound call-back under the call-back lock; the count is in frames.
  virtual void CallSoundCallbacks(const void* /*buffer*/, uint32_t /*frames*/, int32_t /*syncMs*/,
                                  void* /*owner*/) {}
  // The mixer limiter: level, two thresholds, attack and release lengths.
  struct Limiter {
    int32_t level = 0, threshold1 = 0, threshold2 = 0, release = 0, attack = 0;
  };
  virtual Limiter GetLimiter() const { return {}; }
  virtual void SetLimiter(const Limiter& /*limiter*/) {}
  // The 256 volume groups (0..256 each); groups 0..15 are the volume kinds of the settings.
  // A set volume is heard from the next ApplyGroupVolumes or play.
  virtual void SetGroupVolume(int /*group*/, int32_t /*volume*/) {}
  virtual int32_t GroupVolume(int /*group*/) const { return 256; }
  virtual void ApplyGroupVolumes() {}
};

}  // namespace kel
