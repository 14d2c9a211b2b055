#pragma once
// The effect channels: each holds one whole decoded sound in a static device buffer and
// plays it once or looped. The last device channel belongs to the stream, so there is one
// effect channel fewer than device channels.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"
#include "sound/ChannelRecords.h"
#include "sound/DDSD7.h"
#include "sound/Sound.h"
#include "sound/SoundDataAccess.h"

namespace kel {

inline constexpr int kVolumeGroups = 256;

class TDSoundChannels : public TDSound {
 public:
  TDSoundChannels(TDDSD7& component, TSoundDataAccess data);
  ~TDSoundChannels() override;
  TDSoundChannels(const TDSoundChannels&) = delete;
  TDSoundChannels& operator=(const TDSoundChannels&) = delete;

  int GetCount() const override { return count_; }
  void SwapChannels(int a, int b) override;

  bool Load(int channel, std::string_view name, int32_t group, bool force, int32_t flags) override;
  // A decoded 44100 Hz 16-bit stereo block (an animation's own sound), kept by identity.
  bool LoadFromMemory(int channel, const MemoryStream* stream, std::string_view name, int32_t group, bool force);
  void Play(int channel, bool looped, int32_t startMs) override;
  void Stop(int channel) override;
  // Heard from the next Play.
  void SetVolume(int channel, int32_t volume) override;
  void SetGroup(int channel, int32_t group) override;
  int GetStatus(int channel) const override;
  int32_t GetVolume(int channel) const override;
  int32_t GetGroup(int channel) const override;
  std::string GetFileName(int channel) const override;
  // Bytes of the channel's decoded sound, 0 when empty.
  uint32_t GetDataSize(int channel) const;
  void ClearChannel(int channel) override;
  void ClearAll();

  void SetGroupVolume(int group, int32_t volume);
  int32_t GroupVolume(int group) const;
  void ApplyGroupVolumes();

  bool SaveState(Stream& stream);
  bool LoadState(Stream& stream);
  void ReplayRequests();
  void StopAll();

 private:
  struct Request {
    std::string name;
    uint8_t request = 0;  // 0 none, 1 load or stop, 2 play once, 3 play looped
    int32_t group = 0, flags = 0, volume = 256, reserved = 0;
  };
  bool Valid(int channel) const { return channel >= 0 && channel < count_; }
  TDDSDChannel* Device(int channel) const;

  TDDSD7& component_;
  TSoundDataAccess data_;
  int count_;
  std::vector<Request> requests_;
  std::vector<int32_t> applied_;
  std::vector<uint32_t> lastStart_;
  std::vector<TEffectChannelRecord> records_;
  std::vector<std::unique_ptr<TDDSDWaveData>> waves_;
  std::array<int32_t, kVolumeGroups> groups_;
};

}  // namespace kel
