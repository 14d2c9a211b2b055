#pragma once
// The sound device component: a fixed set of playback channels over the platform's audio
// device, wave buffers that are either static (a whole sound, duplicated for each channel that
// plays it) or streaming (a looping buffer refilled by halves from a notification thread).
// Without a device every operation does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"

namespace kel {

class TDDSD7;
class TDDSDGenWave;
class TDDSDChannel;

// Raised on a device error when the component is set to raise.
class EDDSD : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Debug option bits.
inline constexpr uint8_t dsoHaltOnError = 1;
inline constexpr uint8_t dsoDebugMessage = 2;
inline constexpr uint8_t dsoExceptOnError = 4;

// Watches a streaming wave's cursors every 5 ms and asks its owner for the half just played:
// on a thread of its own, or, when the component is polled by its owner, at the owner's calls.
class TDDSDNotifyThread {
 public:
  explicit TDDSDNotifyThread(TDDSDGenWave& wave);
  ~TDDSDNotifyThread();
  TDDSDNotifyThread(const TDDSDNotifyThread&) = delete;
  TDDSDNotifyThread& operator=(const TDDSDNotifyThread&) = delete;

  void Pause();
  void Resume();
  bool Paused() const { return paused_; }
  // 1 once the cursors were seen in the first half (the second half is then refilled).
  uint8_t Half() const { return half_; }
  // The lock the poll runs under; the wave's attachment changes under it too.
  std::mutex& Lock() { return lock_; }
  // Polled by the owner: polls when 5 ms have passed since the last poll (or the start).
  void PollIfDue(uint32_t nowMs);

 private:
  void Run();
  void Poll();

  TDDSDGenWave& wave_;
  std::mutex lock_;
  std::atomic<bool> paused_{true};
  std::atomic<bool> terminated_{false};
  std::atomic<uint8_t> half_{0};
  uint32_t nextPollMs_ = 0;  // polled by the owner
  std::thread thread_;
};

// A wave buffer. The notification routine of a streaming wave receives the wave, the channel
// it is attached to (or nullptr), and the region to fill; it runs on the notification thread.
class TDDSDGenWave {
 public:
  using NotifyRoutine = std::function<void(TDDSDGenWave& wave, TDDSDChannel* channel, uint32_t offset, uint32_t bytes)>;

  virtual ~TDDSDGenWave();
  TDDSDGenWave(const TDDSDGenWave&) = delete;
  TDDSDGenWave& operator=(const TDDSDGenWave&) = delete;

  // Copies bytes at offset (continuing at the start past the end).
  void Write(uint32_t offset, const void* data, uint32_t bytes);

  uint32_t Size() const { return size_; }
  uint32_t HalfSize() const { return halfSize_; }
  bool IsStream() const { return stream_; }
  uint32_t Rate() const { return rate_; }
  int Bits() const { return bits_; }
  int Channels() const { return channels_; }
  // False when the device made no buffer (no device, or a failure that was reported).
  bool HasBuffer() const { return buffer_ != nullptr; }
  platform::AudioBuffer* Buffer() const { return buffer_.get(); }
  TDDSDNotifyThread* NotifyThread() const { return thread_.get(); }
  // The channel a streaming wave is attached to; read under the notification lock.
  TDDSDChannel* AttachedChannel() const { return attached_; }

  // Set by the owner before play.
  void SetNotifyRoutine(NotifyRoutine routine);

 protected:
  TDDSDGenWave(TDDSD7& component, uint32_t rate, int bits, bool stereo, uint32_t bytes, bool stream);

 private:
  friend class TDDSDChannel;
  friend class TDDSDNotifyThread;

  TDDSD7& component_;
  std::unique_ptr<platform::AudioBuffer> buffer_;
  uint32_t rate_;
  int bits_;
  int channels_;
  uint32_t size_;
  bool stream_;
  uint32_t halfSize_ = 0;
  NotifyRoutine routine_;
  TDDSDChannel* attached_ = nullptr;
  std::vector<TDDSDChannel*> players_;  // every channel holding this wave
  std::unique_ptr<TDDSDNotifyThread> thread_;
};

class TDDSDWaveData : public TDDSDGenWave {
 public:
  // A static wave holding a whole sound.
  static std::unique_ptr<TDDSDWaveData> Create(TDDSD7& component, uint32_t rate, int bits, bool stereo, uint32_t bytes);
  // A streaming wave, refilled by halves.
  static std::unique_ptr<TDDSDWaveData> CreateStream(TDDSD7& component, uint32_t rate, int bits, bool stereo,
                                                     uint32_t bytes);

 private:
  using TDDSDGenWave::TDDSDGenWave;
};

// One playback channel: plays the wave attached to it.
class TDDSDChannel {
 public:
  explicit TDDSDChannel(TDDSD7& component) : component_(component) {}
  ~TDDSDChannel();
  TDDSDChannel(const TDDSDChannel&) = delete;
  TDDSDChannel& operator=(const TDDSDChannel&) = delete;

  // Attaches a wave (or detaches with nullptr). The wave must outlive the attachment or
  // detach itself by being destroyed.
  void SetWaveData(TDDSDGenWave* wave);
  TDDSDGenWave* WaveData() const { return wave_; }
  void PlayOnce(uint32_t startOffset);
  void PlayLooped(uint32_t startOffset);
  void Stop();
  // Hundredths of a decibel: 0 full, -10000 silent.
  void SetVolume(int32_t hundredthsDb);
  void SetPan(int32_t pan);
  int32_t Volume() const { return volume_; }
  int32_t Pan() const { return pan_; }
  uint32_t Frequency() const { return frequency_; }
  // Status bits: 1 playing, 4 looping.
  uint32_t GetStatus() const;
  // The play cursor in bytes.
  uint32_t GetPosition() const;
  // Both cursors; false (and zeros) without a buffer.
  bool GetPositions(uint32_t& play, uint32_t& write) const;

 private:
  friend class TDDSDGenWave;
  void Play(uint32_t startOffset, bool looped);
  void Detach();

  TDDSD7& component_;
  platform::AudioBuffer* buffer_ = nullptr;
  std::unique_ptr<platform::AudioBuffer> duplicate_;
  uint8_t is3D_ = 0;
  int32_t pan_ = 0;
  uint32_t frequency_ = 0;
  int32_t volume_ = 0;
  TDDSDGenWave* wave_ = nullptr;
  bool sharesBuffer_ = false;
};

class TDDSD7 {
 public:
  // The device may be nullptr (no sound card at all); the clock times the notification threads.
  TDDSD7(platform::AudioDevice* device, platform::Clock& clock);
  ~TDDSD7();
  TDDSD7(const TDDSD7&) = delete;
  TDDSD7& operator=(const TDDSD7&) = delete;

  // Creates the channels and opens the device; false (and silence from then on) without one.
  bool Initialize();
  // Only 44100 Hz, 16-bit stereo is offered by the devices; anything else is reported.
  void SetPrimaryFormat(uint32_t rate, int bits, bool stereo);
  // nullptr (after a report) outside 0..ChannelCount-1.
  TDDSDChannel* GetChannel(int index);
  // Starts the output again when the device stopped pulling (closed since); nothing without
  // a device.
  void PlayPrimary();

  // Stepped runs: the streaming waves made from now on are watched at each PollStreams (on
  // the caller's thread, which also makes and frees the waves) instead of on threads of
  // their own, so that a run on a stepped clock does not hand over to a thread every 5 ms.
  void SetPolledByOwner(bool polled) { polledByOwner_ = polled; }
  bool PolledByOwner() const { return polledByOwner_; }
  void PollStreams();

  bool Initialized() const { return initialized_ != 0; }
  platform::AudioDevice* Device() const { return initialized_ ? device_ : nullptr; }
  platform::Clock& Clock() const { return clock_; }

  int ChannelCount = 8;
  bool Use3D = false;
  // Buffers made with sticky focus go on being heard while the window is in the background;
  // the others fall silent while SetFocused(false) holds.
  bool StickyFocus = true;
  void SetFocused(bool focused);
  uint8_t DebugOption() const { return debugOption_; }
  void SetDebugOption(uint8_t options) { debugOption_ = options; }

  // Where "ddsd.debug" goes (the program's folder; the current folder until set).
  void SetDebugFolder(std::string folder) { debugFolder_ = std::move(folder); }
  // How a halt on error ends the program; by default at once, with exit status 1.
  void SetHaltHandler(std::function<void(const std::string&)> handler) { halt_ = std::move(handler); }

  // Reports a failed device call: the message with the code, to the debug report, then halts
  // or raises as the debug options say.
  void ReportError(const std::string& message, uint32_t code);
  // The debug report and its consequences for an already formatted message.
  void DebugReport(const std::string& text);

 private:
  platform::AudioDevice* device_;
  platform::Clock& clock_;
  std::vector<std::unique_ptr<TDDSDChannel>> channels_;
  uint8_t initialized_ = 0;
  uint8_t debugOption_ = dsoHaltOnError;
  std::string debugFolder_;
  int debugLine_ = 0;
  std::function<void(const std::string&)> halt_;
  bool polledByOwner_ = false;
  friend class TDDSDNotifyThread;
  std::vector<TDDSDNotifyThread*> polled_;  // the streaming waves' watchers when polled by the owner
};

}  // namespace kel
