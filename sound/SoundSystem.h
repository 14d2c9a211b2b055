#pragma once
// The one object through which the engine makes sound: the effect channels, the streamed
// channels with their mixer, the call-back list of mixed blocks, the volume groups and the
// sound part of a game save.

#include <cstdint>
#include <mutex>

#include "foundation/SystemData.h"
#include "sound/DDSD7.h"
#include "sound/DSoundChannels.h"
#include "sound/SSoundCallBack.h"
#include "sound/SSoundChannels.h"
#include "sound/Sound.h"
#include "sound/SoundDataAccess.h"

namespace kel {

inline constexpr int kStreamChannelCount = 16;

class TSoundSystem : public TSound {
 public:
  // Build after the component's Initialize (with or without a device).
  TSoundSystem(TDDSD7& component, uint32_t bufferBytes, TSoundDataAccess data = TSoundDataAccess::Lookup());
  ~TSoundSystem() override;
  TSoundSystem(const TSoundSystem&) = delete;
  TSoundSystem& operator=(const TSoundSystem&) = delete;

  TSSoundChannels& Streams() override { return streams_; }
  TDSoundChannels& Effects() override { return effects_; }
  TSSoundCallBack& CallBacks() { return callBacks_; }

  void SetActive(bool active) override;
  void Clear() override;
  void ReplayRequests() override;
  void MixStarts() override { streams_.MixStarts(); }
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  void SetMixCallback(MixCallback callback) override;
  void GetBufferPosition(uint32_t& cursor, uint32_t& size) override { streams_.GetBufferPosition(cursor, size); }
  // buffer is the mixer's block of 32-bit left/right pairs; count is in frames.
  void CallSoundCallbacks(const void* buffer, uint32_t frames, int32_t syncMs, void* owner) override;
  TSSoundCallBack* SoundCallBacks() override { return &callBacks_; }
  TDDSD7* Component() override { return &component_; }
  Limiter GetLimiter() const override;
  void SetLimiter(const Limiter& limiter) override;

  // Group 0..255, volume 0..256; heard from the next ApplyGroupVolumes or Play.
  void SetGroupVolume(int group, int32_t volume) override;
  int32_t GroupVolume(int group) const override { return streams_.GroupVolume(group); }
  void ApplyGroupVolumes() override;

 private:
  TDDSD7& component_;
  TDSoundChannels effects_;
  TSSoundChannels streams_;
  TSSoundCallBack callBacks_;
  std::mutex mixLock_;
  MixCallback mix_;
};

}  // namespace kel
