/*
 * Forwards the engine's sound calls to the effect and stream channel sets, and passes each block
 * the stream mixer renders to a replaceable callback under a lock. Volume groups and limiter
 * settings go to both sets or to the mixer, and a save writes the effects' state before the
 * streams'.
 */
#include "sound/SoundSystem.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kel {

// effects_ is built before streams_ because of member order; the hook below can only be installed
// once streams_ exists.
TSoundSystem::TSoundSystem(TDDSD7& component, uint32_t bufferBytes, TSoundDataAccess data)
    : component_(component), effects_(component, data), streams_(component, bufferBytes, kStreamChannelCount, data) {
  // The hook runs on the mixer's thread, and mixLock_ keeps SetMixCallback from replacing mix_
  // while it is running.
  streams_.Mixer().SetPostMixHook([this](int32_t* mix, uint32_t frames) {
    std::lock_guard guard(mixLock_);
    if (mix_) mix_(mix, frames);
  });
}

// The hook captures this; it is removed before mix_ and mixLock_, which are destroyed before
// streams_, go away.
TSoundSystem::~TSoundSystem() { streams_.Mixer().SetPostMixHook(nullptr); }

void TSoundSystem::SetActive(bool active) {
  streams_.SetActive(active);
  // Streams handle deactivation themselves, while effects are stopped outright.
  if (!active) effects_.StopAll();
}

void TSoundSystem::Clear() {
  streams_.ClearAll();
  effects_.ClearAll();
}

void TSoundSystem::ReplayRequests() {
  effects_.ReplayRequests();
  streams_.ReplayRequests();
}

bool TSoundSystem::SaveToStream(Stream& stream) {
  // Both parts are always written even if the effects fail, in the same order LoadFromStream reads
  // them.
  const bool effects = effects_.SaveState(stream);
  return streams_.SaveState(stream) && effects;
}

bool TSoundSystem::LoadFromStream(Stream& stream) {
  const bool effects = effects_.LoadState(stream);
  return streams_.LoadState(stream) && effects;
}

void TSoundSystem::SetMixCallback(MixCallback callback) {
  std::lock_guard guard(mixLock_);
  mix_ = std::move(callback);
}

void TSoundSystem::CallSoundCallbacks(const void* buffer, uint32_t frames, int32_t syncMs, void* owner) {
  // The routines add their own samples into the mixer's block.
  callBacks_.CallAll(static_cast<int32_t*>(const_cast<void*>(buffer)), frames, true, syncMs, owner);
}

TSound::Limiter TSoundSystem::GetLimiter() const {
  // Mixer() has no const overload, hence the cast.
  const TOggPlayer::TLimiterSettings s = const_cast<TSSoundChannels&>(streams_).Mixer().Limiter();
  return {s.level, s.threshold1, s.threshold2, s.release, s.hold};
}

void TSoundSystem::SetLimiter(const Limiter& limiter) {
  streams_.Mixer().SetLimiter({limiter.level, limiter.threshold1, limiter.threshold2, limiter.release, limiter.attack});
}

void TSoundSystem::SetGroupVolume(int group, int32_t volume) {
  effects_.SetGroupVolume(group, volume);
  streams_.SetGroupVolume(group, volume);
}

void TSoundSystem::ApplyGroupVolumes() {
  streams_.ApplyGroupVolumes();
  effects_.ApplyGroupVolumes();
}

}  // namespace kel
