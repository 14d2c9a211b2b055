#pragma once
// One Ogg Vorbis stream as the mixer plays it: loop points from the "COMMENT" comment, 22050 Hz
// and mono sources widened to 44100 Hz stereo, the 256-band equaliser, the gain control and
// the volume and pan ramps. Every operation takes the stream's lock; rendering runs on the
// audio notification thread, everything else on the main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "foundation/Stream.h"
#include "platform/Clock.h"
#include "sound/AGC.h"
#include "sound/FFT.h"
#include "sound/VorbisFileDLL.h"

namespace kel {

class TOggData {
 public:
  struct LoopRecord {
    float start = 0;  // seconds
    float end = 0;
    int32_t count = 0;  // -1 endless
    // A loop given in samples restarts on its sample, which float seconds cannot always
    // name (30000 of 44100 Hz is a hair below); -1 for a loop given in seconds.
    int64_t startSample = -1;
  };
  static constexpr int kLoops = 16;
  static constexpr int kBands = 256;

  // halfBytes: the 16-bit half buffer the mixer fills; the render buffer holds as many frames.
  TOggData(uint32_t halfBytes, platform::Clock& clock);
  ~TOggData();
  TOggData(const TOggData&) = delete;
  TOggData& operator=(const TOggData&) = delete;

  // False for a nullptr or a stream the decoder cannot open (the stream is freed); the
  // caller, who knows the file's name, reports it.
  bool Open(std::unique_ptr<Stream> stream);
  void Close();
  void Play(bool looped);
  void Stop();
  void Pause();
  // 0 not opened, 1 not playing, 2 playing once, 3 playing looped.
  int GetStatus();
  // While not playing, the status as the last render saw it.
  int GetBufferedStatus();
  void SetPosition(bool lock, double seconds);
  double GetDecodePosition(bool lock);
  // The audible position in seconds, from the last render's time and the clock.
  double GetPosition();
  double Length();

  // 0..64, reached in fadeSeconds (at once for 0.01 s or less).
  void SetVolume(double volume, double fadeSeconds);
  double GetVolume();  // the target
  double GetCurrentVolume();
  // -1 left .. 1 right.
  void SetPan(double pan, double fadeSeconds);
  double GetPan();  // the current pan
  void SetGroupGain(double factor);

  void SetBandGain(int band, double gain, double fadeSeconds);
  double GetBandGain(int band);
  // Control points from the lowest band to the highest, interpolated over the 256 bands.
  void SetEqualizer4(const std::array<double, 4>& gains, double fadeSeconds);
  void SetEqualizer8(const std::array<double, 8>& gains, double fadeSeconds);

  void SetAGC(int32_t limit, int32_t quiet, double gain, double step);
  // limit 30000 x level; level 0 switches the gain control off.
  void ResetAGC(double level);

  // Moves the decoder past the leading part whose level stays at or below threshold.
  void SetSkipSilence(int32_t threshold);
  // Mean absolute level of 256 frames at the play position: 0 left, 1 right, else both.
  double GetLevel(int which);

  // Renders bytes of 44100 Hz stereo into out: 32-bit samples when wide, else 16-bit. Returns
  // the bytes rendered; the rest of out is zeroed.
  uint32_t Render(void* out, uint32_t bytes, uint32_t delayMs, bool wide);
  // Renders into the own render buffer (wide); returns its byte count.
  uint32_t RenderBlock(uint32_t delayMs);
  // The mixer's entry: renders the block and, when it rendered something, adds up to frames of
  // it into mix (left/right pairs, saturating), all under the stream's lock. Returns the bytes.
  uint32_t RenderBlockInto(uint32_t delayMs, int32_t* mix, uint32_t frames);
  // The last rendered block as 32-bit left/right pairs; for a single thread (the stream's lock
  // is not held by the caller).
  const int32_t* GetRenderBuffer() const { return renderBuffer_.data(); }
  uint32_t RenderBufferBytes() const { return static_cast<uint32_t>(renderBuffer_.size() * 4); }

  // The stream's comment lines (vendor first) and loop records, as read at Open.
  std::vector<std::string> Comments();
  std::array<LoopRecord, kLoops> Loops();
  int Channels();
  int Rate();

 private:
  void CloseDecoder();
  void ParseLoopTags();
  void SetPositionLocked(double seconds);
  int StatusLocked() const;
  int64_t ConvertingRead(int16_t* out, int64_t bytes);
  int64_t PlainRead(int16_t* out, int64_t bytes);
  int64_t ReadWithLoops(int16_t* out, int64_t bytes, double t);
  // Silence fills the whole of out unless silentUntouched (then nothing is written when
  // nothing plays: out already holds silence).
  uint32_t RenderLocked(void* out, uint32_t bytes, uint32_t delayMs, bool wide, bool silentUntouched = false);
  uint32_t RenderPiece(uint8_t* out, uint32_t bytes, bool wide);
  bool EqualiserFlat() const;
  void Equalise(int16_t* frames, int count);
  // Moves every band toward its target by frames steps and lays the gains out by bin.
  void MoveBands(int frames);
  void OutputStage(const int16_t* in, uint8_t* out, int frames, bool wide);
  // Frames through the current factors, without ramps.
  void OutputFrames(const int16_t* in, uint8_t* out, int frames, bool wide) const;
  void UpdateFactors();
  int64_t PlayOffset() const;
  void SetBandGainLocked(int band, double gain, double fadeSeconds);
  template <size_t N>
  void SetEqualizer(const std::array<double, N>& gains, double fadeSeconds);

  std::mutex lock_;
  platform::Clock& clock_;
  std::shared_ptr<const TVorbisFileDLL> dll_;
  bool opened_ = false;
  bool decoderOpen_ = false;
  OggVorbis_File vf_{};
  int64_t sourceSize_ = 0;
  std::vector<int32_t> renderBuffer_;
  bool renderBufferSilent_ = false;  // renderBuffer_ known to hold only zeros
  bool looped_ = false;
  bool playing_ = false;
  uint32_t renderStamp_ = 0;
  double renderDecoderTime_ = 0;
  int lastStatus_ = 0;
  double lastPosition_ = 0;
  std::array<int32_t, kLoops> passes_{};
  std::vector<int16_t> raw_;
  std::vector<int16_t> work_;
  double length_ = 0;
  int64_t pcmBytes_ = 0;
  int channels_ = 0;
  int rate_ = 0;
  std::vector<std::string> comments_;

  // 2^40 = 1.0
  int64_t volume_ = 0, volumeTarget_ = 0, volumeStep_ = 0;
  int64_t pan_ = 0, panTarget_ = 0, panStep_ = 0;
  int32_t groupGain_ = 256;
  int64_t leftFactor_ = 0, rightFactor_ = 0;

  std::array<float, 64> historyLeft_{};
  std::array<float, 64> historyRight_{};
  struct Band {
    float current = 1, target = 1, step = 0;
  };
  std::array<Band, kBands> bands_{};
  // The bands' current gains by transform bin; laid out afresh while a band moves or is set.
  std::array<float, kBands> binGains_{};
  bool bandsSettled_ = false;
  std::array<LoopRecord, kLoops> loops_{};
  TFFT fft_{256};
  TAGC agc_;
};

}  // namespace kel
