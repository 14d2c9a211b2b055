/*
 * Connects the engine's sound facade to the animation sound interface. Effect calls go to the
 * facade's effect channels, and levels come from its stream channels; each is found by dynamic
 * cast, so a facade without those concrete types plays nothing. Loading passes the file bytes
 * through the wave-data cache under a key built from name, size, checksum and extension. Each
 * channel keeps its block until it gets a different one, and the destructor hands every held block
 * back to the cache.
 */
#include "scene/AnimationSoundChannels.h"

#include "foundation/Checksum.h"
#include "sound/DSoundChannels.h"
#include "sound/SSoundChannels.h"
#include "sound/Sound.h"
#include "sound/WaveDataManager.h"

namespace kel {

namespace {

// Null when there is no facade or its effect channels are not the concrete type; every caller
// treats null as nothing to do.
TDSoundChannels* Effects(TSound* sound) { return sound ? dynamic_cast<TDSoundChannels*>(&sound->Effects()) : nullptr; }

// The decoder is chosen by extension; the events name the entry without one, so the bytes
// tell which it is.
const char* ExtensionOfBytes(const std::string& bytes) {
  if (bytes.starts_with("RIFF")) return ".wav";
  if (bytes.starts_with("OggS")) return ".ogg";
  // Bytes that are neither RIFF nor Ogg add no extension to the key.
  return "";
}

}  // namespace

TAnimationSoundChannels::TAnimationSoundChannels(TSound* sound) : sound_(sound) {}

TAnimationSoundChannels::~TAnimationSoundChannels() {
  for (auto& block : blocks_) WaveDataManager().Release(block);
}

int32_t TAnimationSoundChannels::EffectChannelCount() const {
  return Effects(sound_) ? Effects(sound_)->GetCount() : 0;
}

bool TAnimationSoundChannels::LoadFromMemory(int32_t channel, const std::string& fileBytes, int32_t loadMode,
                                             std::string_view name) {
  TDSoundChannels* effects = Effects(sound_);
  // A channel outside 0..count-1 fails before anything is decoded or cached.
  if (!effects || channel < 0 || channel >= effects->GetCount()) return false;
  MemoryStream file(fileBytes);
  // Animations name their sounds after themselves and the entry, so two files may use one
  // name for different sounds: the key also tells the bytes apart.
  const std::string key = std::string(name) + "#" + std::to_string(fileBytes.size()) + "#" +
                          std::to_string(Checksum64(fileBytes.data(), fileBytes.size())) + ExtensionOfBytes(fileBytes);
  // The key serves as both arguments: for example name "a" with 1000 bytes of RIFF data gives
  // "a#1000#<checksum>.wav".
  std::shared_ptr<MemoryStream> block =
      WaveDataManager().GetWaveData(&file, static_cast<int64_t>(fileBytes.size()), key, key);
  if (!block) return false;
  // Grows the holder list so this channel has a slot; new slots start empty.
  if (blocks_.size() <= static_cast<size_t>(channel)) blocks_.resize(static_cast<size_t>(channel) + 1);
  const bool ok = effects->LoadFromMemory(channel, block.get(), name, loadMode, false);
  std::shared_ptr<MemoryStream>& held = blocks_[static_cast<size_t>(channel)];
  // When the cache hands back the block this channel already holds, the reference just taken is
  // released, leaving the channel's one; otherwise the old block is released and the new one kept.
  if (held != block) {
    WaveDataManager().Release(held);
    held = std::move(block);
  } else {
    WaveDataManager().Release(block);
  }
  return ok;
}

void TAnimationSoundChannels::SetVolume(int32_t channel, int32_t volume) {
  if (TDSoundChannels* effects = Effects(sound_)) effects->SetVolume(channel, volume);
}

void TAnimationSoundChannels::Play(int32_t channel, bool looped) {
  if (TDSoundChannels* effects = Effects(sound_)) effects->Play(channel, looped, 0);
}

void TAnimationSoundChannels::Stop(int32_t channel) {
  if (TDSoundChannels* effects = Effects(sound_)) effects->Stop(channel);
}

float TAnimationSoundChannels::GetLevel(int32_t streamChannel) {
  auto* streams = sound_ ? dynamic_cast<TSSoundChannels*>(&sound_->Streams()) : nullptr;
  // The stream channel's level is narrowed to float; without stream channels it reads 0.
  return streams ? static_cast<float>(streams->GetLevel(streamChannel, 2)) : 0.0f;
}

}  // namespace kel
