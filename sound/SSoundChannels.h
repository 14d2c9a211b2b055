#pragma once
// The streamed channels (music and voices): one Ogg stream per channel, mixed in software
// into one looping device buffer on the last device channel, refilled by halves from the
// device's notification thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"
#include "sound/ChannelRecords.h"
#include "sound/DDSD7.h"
#include "sound/DSoundChannels.h"
#include "sound/OggData.h"
#include "sound/OggPlayer.h"
#include "sound/Sound.h"
#include "sound/SoundDataAccess.h"

namespace kel {

class TSSoundChannels : public TSSound {
 public:
  // The stream buffer's bounds in bytes. The upper one (2 MiB, near 12 s of sound) keeps a
  // hostile "StreamLength" from taking the memory of every channel's render buffers with it.
  static constexpr uint32_t kMinBufferBytes = 16384;
  static constexpr uint32_t kMaxBufferBytes = 2u << 20;

  // Build after the component's Initialize.
  TSSoundChannels(TDDSD7& component, uint32_t bufferBytes, int channels, TSoundDataAccess data);
  ~TSSoundChannels() override;
  TSSoundChannels(const TSSoundChannels&) = delete;
  TSSoundChannels& operator=(const TSSoundChannels&) = delete;

  int GetCount() const override { return count_; }
  int GetStatus(int channel) const override;
  int GetBufferedStatus(int channel) const override;
  double GetPosition(int channel) const override;
  int GetVolumeGroup(int channel) const override;
  void SwapChannels(int a, int b) override;

  bool Load(int channel, std::string_view name, int32_t group, bool force, int32_t flags) override;
  void Play(int channel, bool looped) override;
  void Stop(int channel) override;
  void Pause(int channel) override;
  void SetVolume(int channel, int32_t volume, int32_t fadeMs) override;
  void SetPan(int channel, int32_t pan, int32_t fadeMs) override;
  void SetPosition(int channel, int32_t ms) override;
  void SetGroup(int channel, int32_t group) override;
  void SetEqualizer4(int channel, const std::array<int32_t, 4>& gains, int32_t fadeMs) override;
  void SetEqualizer8(int channel, const std::array<int32_t, 8>& gains, int32_t fadeMs) override;
  void SetAGC(int channel, int32_t gain, int32_t step, int32_t limit, int32_t quiet) override;
  AGCSettings GetAGC(int channel) const override;
  void SetSkipSilence(int channel, int32_t threshold) override;

  std::string GetFileName(int channel) const override;
  int32_t GetFlags(int channel) const override { return Valid(channel) ? records_[channel].flags : 0; }
  int32_t GetVolume(int channel) const override;
  int32_t GetPan(int channel) const override;
  double GetDecodePosition(int channel) const override;
  double GetLength(int channel) const override;
  double GetLevel(int channel, int which) const override;
  // The stream buffer's play cursor and size in bytes; both 0 without one.
  void GetBufferPosition(uint32_t& cursor, uint32_t& size) const;
  const TStreamChannelRecord* Record(int channel) const { return Valid(channel) ? &records_[channel] : nullptr; }

  void ClearChannel(int channel) override;
  void ClearAll();
  void SetActive(bool on);
  bool Active() const { return active_; }

  void SetGroupVolume(int group, int32_t volume);
  int32_t GroupVolume(int group) const;
  void ApplyGroupVolumes();

  bool SaveState(Stream& stream);
  bool LoadState(Stream& stream);
  void ReplayRequests();

  // Mixes the streams started since the last call ahead of the device's write cursor, with
  // the volume, pan and position the same frame gave them after starting them. The engine
  // calls it at the end of each tick; a refill that comes first mixes them itself.
  void MixStarts();

  TOggPlayer& Mixer() { return *mixer_; }

 private:
  struct Request {
    std::string name;
    uint8_t request = 0;
    int32_t group = 0, flags = 0, volume = 256, agcLimit = 0;
    bool any = false;  // something was recorded
  };
  bool Valid(int channel) const { return channel >= 0 && channel < count_; }
  TDDSDChannel* StreamChannel() const;
  void Refill(TDDSDGenWave& wave, TDDSDChannel* channel, uint32_t offset, uint32_t bytes);
  // Under the notification lock: a stream started this frame is heard from the device's
  // write cursor on: its first samples are added to what the buffer holds ahead of the
  // cursor, and the next refill goes on from there. A restart or a stop before the next
  // refill takes back what the start added.
  void StartAhead(int channel);
  void TakeBackAhead(int channel);
  // Under the notification lock: the buffer from the write cursor to the end of the last
  // refill written again from what the refills wrote plus the starts added since.
  void WriteAhead(TDDSDChannel& channel);
  bool AheadRegion(TDDSDChannel& channel, uint32_t& write, uint32_t& bytes) const;

  TDDSD7& component_;
  TSoundDataAccess data_;
  int count_;
  uint32_t bufferBytes_;
  int streamIndex_;
  std::vector<Request> requests_;
  std::atomic<bool> active_{false};  // read by the refill thread
  uint32_t savedPosition_ = 0;
  std::vector<TStreamChannelRecord> records_;
  std::array<int32_t, kVolumeGroups> groups_;
  std::unique_ptr<TOggPlayer> mixer_;
  std::vector<std::unique_ptr<TOggData>> streams_;
  std::unique_ptr<TDDSDWaveData> wave_;
  // What the refills wrote into the stream buffer (16-bit stereo, the buffer's layout), and
  // where the last one ended; valid while `filled_`. Guarded by the notification lock.
  std::vector<int16_t> written_;
  uint32_t filledEnd_ = 0;
  bool filled_ = false;
  // Starts added ahead of the cursor since the last refill: 32-bit left/right pairs from
  // a byte offset in the buffer.
  struct AheadStart {
    int channel = 0;
    uint32_t offset = 0;
    std::vector<int32_t> samples;
  };
  std::vector<AheadStart> ahead_;
  // Channels started since the last refill or MixStarts: not mixed at Play, for the lines
  // after it (a fade-in from silence, a volume) belong to the same start.
  std::vector<int> started_;
};

}  // namespace kel
