#pragma once
// The movie the script "theora" object plays on screen: its picture for the current time
// drawn as a transformed quad into the frame, its own 44100 Hz sound mixed into the stream
// output through the sound call-back list. The sound is also its clock; a movie without
// one runs on elapsed time or follows a streamed channel's position.
//
// The mixing routine runs on the audio thread: every operation of the movie takes its one
// lock once, and never while it is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "animation/MovieBlock.h"
#include "foundation/Stream.h"

namespace kel {

namespace platform {
class Clock;
}
class TARGB8888;
class TARGB8888CellDraw;
class TSound;

// The configured volume 0..256 of a volume kind (0 BGM, 1 voice, 2 SE, 3..15 the extra
// kinds), 0 when the kind is muted or outside 0..15.
int32_t MovieKindVolume(int32_t kind);

// Where movie files come from.
struct MovieFiles {
  // "movie\" + name under the two base folders, the second winning; nullptr when neither has it.
  std::function<std::unique_ptr<Stream>(std::string_view name)> openLoose;
  // The data-file lookup's copy of the name; nullptr when it has none.
  std::function<std::unique_ptr<Stream>(std::string_view name)> openData;
};

class TKelTheoraMovie {
 public:
  // The 321-byte saved state.
  using Block = MovieBlock<321>;
  enum : size_t {
    kX = 4, kY = 8, kZ = 12, kWidth = 16, kHeight = 20, kName = 24, kTime = 152, kPlaying = 156, kShown = 157,
    kVolume = 158, kVolumeKind = 162, kNoOwnSound = 166, kInput = 167, kOutputMask = 171, kBlendMode = 175,
    kLoop = 179, kChannel = 180, kFollow = 184, kLoopStart = 185, kLoopLength = 189, kOwnerOnly = 193,
    kTextureFilter = 194,
  };

  // owner: the script context that made the movie (compared with the context the mixer
  // names); the clock gives the time of each mixed block.
  TKelTheoraMovie(TSound* sound, const void* owner, platform::Clock* clock, MovieFiles files);
  ~TKelTheoraMovie();
  TKelTheoraMovie(const TKelTheoraMovie&) = delete;
  TKelTheoraMovie& operator=(const TKelTheoraMovie&) = delete;

  bool Open(std::string_view name, bool noSound);
  void Close();
  void Play(bool loop);
  void Stop();
  void Show();
  void Hide();
  void SetPos(int32_t x, int32_t y, int32_t z);
  void SetSize(int32_t w, int32_t h);
  void SetOwnerAudioOnly(bool on);
  void Seek(int32_t ms);
  // The current time, 0 without a movie.
  int32_t GetPosition();
  int32_t GetLength();
  bool IsOpen();
  void Update(int32_t elapsed);
  // offsetX and offsetY are added to the corners before the scale and the turn (in turns).
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float scaleX, float scaleY,
            float angle);
  bool SaveToStream(Stream& stream);
  bool LoadFromStream(Stream& stream);

  // The stored settings of the script ("v", "vtn", "sc", ...), read and set under the lock.
  int32_t Get(size_t field);
  void Set(size_t field, int32_t value);
  std::string Name();
  // The routine the sound call-back list calls with each mixed block.
  void Mix(int32_t* mix, uint32_t frames, int32_t syncMs, const void* owner);
  TARGB8888* Picture() { return picture_.get(); }

 private:
  void CloseLocked();
  bool OpenLocked(std::string_view name, bool noSound);
  void SeekLocked(int32_t ms);
  int32_t SoundClock();
  bool OwnSound() const;
  static void MixRoutine(void* data, int32_t* mix, uint32_t frames, int32_t syncMs, void* owner);

  std::mutex lock_;
  std::unique_ptr<Stream> stream_;
  std::unique_ptr<TARGB8888> picture_;
  uint32_t baseStamp_ = 0;
  TSound* sound_;
  const void* owner_;
  platform::Clock* clock_;
  MovieFiles files_;
  int64_t startTime_ = 0;
  int32_t basePosition_ = 0;
  // The sample the block mixed last begins with (it is heard after the block playing now);
  // -1 when that call mixed nothing of the movie or a seek came after it.
  int64_t nextBlockStart_ = -1;
  // A movie played once whose sound decoder has given its last sample.
  bool soundDone_ = false;
  int32_t lastReported_ = -65535;
  std::vector<int16_t> scratch_;
  float sin_ = 0, cos_ = 1, angle_ = 0;
  void* pictureHandle_ = nullptr;
  void* soundHandle_ = nullptr;
  int32_t srcWidth_ = 0, srcHeight_ = 0, srcX_ = 0, srcY_ = 0;
  int32_t totalTime_ = 0, totalFrames_ = 0;
  Block block_;
};

}  // namespace kel
