#pragma once
// The sound system as the script context sees it: the streamed channels (music, voice),
// the effect channels, and the whole-system operations of a game save and a scene skip.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

struct TSystemData;

// Streamed channels. Play states: 0 closed, 1 stopped, 2 playing once, 3 playing looped.
// Volumes and the gain-control levels run 0..256, pans -256..256, times are milliseconds.
// What the operations without a body here do is what a channel outside the set gets: a set
// without a device ignores them and answers the defaults.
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

  virtual bool Load(int /*channel*/, std::string_view /*name*/, int32_t /*group*/, bool /*force*/,
                    int32_t /*flags*/) {
    return false;
  }
  virtual void Play(int /*channel*/, bool /*looped*/) {}
  virtual void Stop(int /*channel*/) {}
  // Stops where it is, keeping the position.
  virtual void Pause(int /*channel*/) {}
  virtual void ClearChannel(int /*channel*/) {}
  virtual void SetVolume(int /*channel*/, int32_t /*volume*/, int32_t /*fadeMs*/) {}
  virtual void SetPan(int /*channel*/, int32_t /*pan*/, int32_t /*fadeMs*/) {}
  virtual void SetPosition(int /*channel*/, int32_t /*ms*/) {}
  virtual void SetGroup(int /*channel*/, int32_t /*group*/) {}
  // Control gains lowest band first.
  virtual void SetEqualizer4(int /*channel*/, const std::array<int32_t, 4>& /*gains*/, int32_t /*fadeMs*/) {}
  virtual void SetEqualizer8(int /*channel*/, const std::array<int32_t, 8>& /*gains*/, int32_t /*fadeMs*/) {}
  // Any of the four 0 switches the gain control off.
  virtual void SetAGC(int /*channel*/, int32_t /*gain*/, int32_t /*step*/, int32_t /*limit*/, int32_t /*quiet*/) {}
  void SetAGCLevel(int channel, int32_t limit) { SetAGC(channel, 256, 50, limit, 7); }
  struct AGCSettings {
    int32_t limit = 0, gain = 0, step = 0, quiet = 0;
  };
  virtual AGCSettings GetAGC(int /*channel*/) const { return {}; }
  virtual void SetSkipSilence(int /*channel*/, int32_t /*threshold*/) {}
  virtual std::string GetFileName(int /*channel*/) const { return {}; }
  // The flags the channel's sound was loaded with.
  virtual int32_t GetFlags(int /*channel*/) const { return 0; }
  virtual int32_t GetVolume(int /*channel*/) const { return 256; }
  virtual int32_t GetPan(int /*channel*/) const { return 0; }
  virtual double GetDecodePosition(int /*channel*/) const { return 0; }
  virtual double GetLength(int /*channel*/) const { return 0; }
  // Mean absolute amplitude at the play position over full scale, 0..1: left (0), right
  // (1) or both.
  virtual double GetLevel(int /*channel*/, int /*which*/) const { return 0; }
};

// Effect channels. Play states: 0 empty, 1 stopped, 2 playing once, 3 playing looped.
// As above, the operations without a body here ignore the call and answer the defaults.
class TDSound {
 public:
  virtual ~TDSound() = default;
  virtual int GetCount() const = 0;
  virtual void SwapChannels(int a, int b) = 0;

  virtual bool Load(int /*channel*/, std::string_view /*name*/, int32_t /*group*/, bool /*force*/,
                    int32_t /*flags*/) {
    return false;
  }
  virtual void Play(int /*channel*/, bool /*looped*/, int32_t /*startMs*/) {}
  virtual void Stop(int /*channel*/) {}
  virtual void ClearChannel(int /*channel*/) {}
  // Heard from the next Play.
  virtual void SetVolume(int /*channel*/, int32_t /*volume*/) {}
  virtual void SetGroup(int /*channel*/, int32_t /*group*/) {}
  virtual int GetStatus(int /*channel*/) const { return 0; }
  virtual int32_t GetVolume(int /*channel*/) const { return 256; }
  virtual int32_t GetGroup(int /*channel*/) const { return 0; }
  virtual std::string GetFileName(int /*channel*/) const { return {}; }
};

class TDDSD7;
class TSSoundCallBack;

class TSound {
 public:
  virtual ~TSound() = default;
  virtual TSSound& Streams() = 0;
  virtual TDSound& Effects() = 0;
  virtual void SetActive(bool active) = 0;
  virtual void Clear() = 0;
  // Replays what a names-only scene skip recorded.
  virtual void ReplayRequests() = 0;
  // Mixes the streams started during this tick ahead of the device's write cursor, as the
  // tick left them (the engine calls it once the tick's scripts have run).
  virtual void MixStarts() {}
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
  // The list of routines handed every mixed block; nullptr for a system that mixes nothing.
  virtual TSSoundCallBack* SoundCallBacks() { return nullptr; }
  // The device component, for a player whose sound plays on buffers of its own (a movie's);
  // nullptr for a system without one.
  virtual TDDSD7* Component() { return nullptr; }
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
  // Groups 0..15 from the settings' volume kinds (times the game's multipliers) and mute
  // switches; only when one differs from the group's volume are all sixteen set and
  // applied. True when they were.
  bool ApplyConfigVolumes(const TSystemData& config);
};

}  // namespace kel
