#pragma once
// The sound card as the engine sees it: software buffers of 16-bit PCM, each with its own
// cursor, volume, pan and frequency, mixed with saturation into one 44100 Hz 16-bit stereo
// output. Devices differ only in who pulls the mix: SDL's audio callback, a null sink on
// the clock, or a test that captures it. Every buffer state and every PCM byte is guarded
// by the device's own short lock, never by a lock of the engine's mixer.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kel::platform {

inline constexpr uint32_t kAudioRate = 44100;
inline constexpr uint32_t kAudioFrameBytes = 4;  // 16-bit stereo
// The largest buffer a device makes: ten minutes of output.
inline constexpr uint32_t kAudioMaxBufferBytes = 600u * kAudioRate * kAudioFrameBytes;

// Status bits, as the engine reads them.
inline constexpr uint32_t kAudioStatusPlaying = 1;
inline constexpr uint32_t kAudioStatusLooping = 4;

class AudioDevice;

// One sound buffer. A duplicate shares its source's PCM and has its own cursor and settings.
// The device must outlive its buffers.
class AudioBuffer {
 public:
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t Bytes() const { return bytes_; }
  int Channels() const { return channels_; }
  uint32_t Rate() const { return rate_; }

  // Copies bytes at offset; a write past the end continues at the start (at most the whole
  // buffer). False when offset or bytes are out of range.
  bool Write(uint32_t offset, const void* data, uint32_t bytes);
  void Play(bool looping);
  void Stop();
  // kAudioStatusPlaying and kAudioStatusLooping bits.
  uint32_t Status() const;
  // Moves the play cursor (bytes, rounded down to a frame); false beyond the end.
  bool SetPosition(uint32_t bytes);
  // The play cursor (the next byte the device takes) and the write cursor (where writing is
  // safe again: the play cursor plus what the device has already taken ahead).
  void GetPositions(uint32_t& play, uint32_t& write) const;
  // Attenuation in hundredths of a decibel: 0 full, -10000 silent.
  void SetVolume(int32_t hundredthsDb);
  // -10000 (left only) .. 10000 (right only), hundredths of a decibel off the other side.
  void SetPan(int32_t pan);
  void SetFrequency(uint32_t rate);
  // A focus-bound buffer plays on unheard while its device is out of focus (its cursor moves
  // as usual); a duplicate inherits the setting.
  void SetFocusBound(bool bound);

 private:
  friend class AudioDevice;
  AudioBuffer(AudioDevice& device, std::shared_ptr<std::vector<int16_t>> pcm, int channels, uint32_t rate);
  void UpdateGains();
  // Adds up to frames output frames into the accumulator (left/right pairs); caller holds the lock.
  void MixInto(int32_t* accum, size_t frames);

  AudioDevice& device_;
  std::shared_ptr<std::vector<int16_t>> pcm_;
  int channels_;
  uint32_t bytes_;
  uint32_t rate_;
  uint32_t frequency_;
  uint64_t position_ = 0;  // frames in 16.16 fixed point
  bool playing_ = false;
  bool looping_ = false;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  int32_t gainLeft_ = 65536;  // 16.16
  int32_t gainRight_ = 65536;
  bool focusBound_ = false;
};

class AudioDevice {
 public:
  AudioDevice();
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the output (44100 Hz, 16-bit, stereo) and starts pulling; true when it is open.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // A buffer of 16-bit samples, mono or stereo; nullptr for another format, a size that is
  // zero, not whole frames or beyond kAudioMaxBufferBytes.
  std::unique_ptr<AudioBuffer> CreateBuffer(int channels, uint32_t rate, uint32_t bytes);
  std::unique_ptr<AudioBuffer> Duplicate(const AudioBuffer& source);
  // Whether the program has the input focus; while it has not, focus-bound buffers are silent.
  void SetFocused(bool focused);

 protected:
  // Mixes every playing buffer into frames stereo frames with saturation and advances their
  // cursors. Called from the device's own thread (or a test).
  void Mix(int16_t* out, size_t frames);
  // Output the device has taken ahead of what it plays, for the write cursors.
  void SetWriteLead(uint32_t frames);

 private:
  friend class AudioBuffer;
  mutable std::mutex mutex_;
  std::vector<AudioBuffer*> buffers_;
  uint32_t writeLeadFrames_ = 0;
  bool focused_ = true;
};

class Clock;

// The card when it opens; else the silent null device on the clock, open, which consumes the
// mix in real time so that sounds end and streams refill as on a card; `noCard` is told.
std::unique_ptr<AudioDevice> OpenAudioOrSilence(std::unique_ptr<AudioDevice> card, Clock& clock,
                                                const std::function<void()>& noCard);

}  // namespace kel::platform
