#pragma once
// A sound system without a device, for headless runs until the sound layer exists: its
// streamed channels hold a play state and a position that a runner or a test may set;
// nothing plays or advances by itself.

#include <vector>

#include "sound/Sound.h"

namespace kel {

class NullStreamChannels : public TSSound {
 public:
  struct Channel {
    int status = 0;
    double positionMs = 0;
    int volumeGroup = 0;
  };

  explicit NullStreamChannels(int count) : channels_(count > 0 ? count : 0) {}

  int GetCount() const override { return static_cast<int>(channels_.size()); }
  int GetStatus(int channel) const override;
  int GetBufferedStatus(int channel) const override { return GetStatus(channel); }
  double GetPosition(int channel) const override;
  int GetVolumeGroup(int channel) const override;
  void SwapChannels(int a, int b) override;

  // Nullptr for a channel outside the set.
  Channel* At(int channel);
  void Clear();

 private:
  const Channel* Find(int channel) const;
  std::vector<Channel> channels_;
};

class NullEffectChannels : public TDSound {
 public:
  explicit NullEffectChannels(int count) : count_(count > 0 ? count : 0) {}
  int GetCount() const override { return count_; }
  void SwapChannels(int, int) override {}

 private:
  int count_;
};

class NullSound : public TSound {
 public:
  explicit NullSound(int streamChannels = 16, int effectChannels = 16)
      : streams_(streamChannels), effects_(effectChannels) {}

  TSSound& Streams() override { return streams_; }
  TDSound& Effects() override { return effects_; }
  void SetActive(bool) override {}
  void Clear() override { streams_.Clear(); }
  void ReplayRequests() override { ++replays; }
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }

  NullStreamChannels& StreamChannels() { return streams_; }

  int replays = 0;

 private:
  NullStreamChannels streams_;
  NullEffectChannels effects_;
};

}  // namespace kel
