#pragma once
// The sound system as animations use it, over the engine's sound facade: a sound event's
// file is decoded once (through the wave-data cache) and played on an effect channel; the
// level jumps follow a stream channel's output.

#include <memory>
#include <vector>

#include "animation/AnimationMedia.h"
#include "foundation/Stream.h"

namespace kel {

class TSound;

class TAnimationSoundChannels : public TAnimationSoundSystem {
 public:
  // Without a sound facade (or one without real channels) nothing plays and levels are 0.
  explicit TAnimationSoundChannels(TSound* sound);
  ~TAnimationSoundChannels() override;
  TAnimationSoundChannels(const TAnimationSoundChannels&) = delete;
  TAnimationSoundChannels& operator=(const TAnimationSoundChannels&) = delete;

  int32_t EffectChannelCount() const override;
  bool LoadFromMemory(int32_t channel, const std::string& fileBytes, int32_t loadMode, std::string_view name) override;
  void SetVolume(int32_t channel, int32_t volume) override;
  void Play(int32_t channel, bool looped) override;
  void Stop(int32_t channel) override;
  float GetLevel(int32_t streamChannel) override;

 private:
  TSound* sound_;
  // The decoded block each channel was last given: the channel knows a block by its
  // address, so it is held until the channel takes another.
  std::vector<std::shared_ptr<MemoryStream>> blocks_;
};

}  // namespace kel
