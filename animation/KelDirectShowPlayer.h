#pragma once
// The script "show" object's movie: a file in any format the FFmpeg libraries play, its
// frames drawn into the game picture like any other image and its sound played on a stream
// buffer of its own at the volume of its volume kind, as a movie renderer plays it. The
// sound that is heard is the movie's clock. "MovieDecoder" 0 turns it off (a load answers
// True and plays nothing); 2 asked for a video window of its own, which draws here as 1 does.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/MovieBlock.h"
#include "foundation/Stream.h"

namespace kel {

namespace platform {
class Clock;
class MovieAudio;
class MovieVideo;
}  // namespace platform
class TARGB8888;
class TARGB8888CellDraw;
class TDDSD7;
class TDDSDChannel;
class TDDSDWaveData;
class TSound;

// The player of one file: the play state, its clock and volume, the grabbed frame. Its sound
// plays on the device component's stream buffer of its own; the position heard there is the
// movie's time, and the picture follows it. Without a device, or once the sound has ended,
// the time runs on the clock from the last position heard.
class TDirectShowPlayer {
 public:
  explicit TDirectShowPlayer(platform::Clock* clock, TDDSD7* component = nullptr);
  ~TDirectShowPlayer();
  TDirectShowPlayer(const TDirectShowPlayer&) = delete;
  TDirectShowPlayer& operator=(const TDirectShowPlayer&) = delete;

  // False when neither a picture nor a sound track could be opened.
  bool LoadFile(const std::filesystem::path& path);
  // Pause and Stop silence the sound at once; Stop lets the next Play start afresh.
  void Play();
  void Pause();
  void Stop();
  // 2 running, 1 paused, else 0; 0 also at the end of a file with a length.
  int GetState();
  int64_t GetPosition();
  int64_t GetLength() const { return duration_; }
  void Seek(int64_t ms);
  // 0..255, heard as the attenuation round(10000 x (v / 255)^(1/16)) - 10000 hundredths of a decibel.
  void SetVolume(int32_t volume);
  int32_t VideoWidth() const { return width_; }
  int32_t VideoHeight() const { return height_; }
  // The frame of the current position into pixels (width x height, top-down); false when none.
  bool GrabFrame(std::vector<uint32_t>& pixels);

 private:
  // The time heard now while running, else the time kept.
  int64_t PositionLocked();
  uint32_t Now() const;
  // Starts the sound at the time kept: afresh after a load, a seek or a stop, else where
  // the buffer stopped. Called without lock_, which the refills take under the
  // notification lock.
  void StartSound();
  void StopSound();
  // Notification thread: the half just played, filled with the sound that follows.
  void Refill(uint32_t offset, uint32_t bytes);
  void FillLocked(uint32_t offset, uint32_t bytes);

  std::mutex lock_;
  platform::Clock* clock_;
  TDDSD7* component_;
  std::unique_ptr<platform::MovieVideo> video_;
  std::unique_ptr<platform::MovieAudio> audio_;
  int state_ = 0;
  // The time kept while not running; the last time heard (or started from) and when, while running.
  int64_t position_ = 0;
  int64_t anchorMs_ = 0;
  uint32_t anchorAt_ = 0;
  int64_t duration_ = 0;
  int32_t width_ = 0, height_ = 0;
  int32_t volume_ = 255;
  // The sound's own stream buffer, and for each of its frames the movie's 44100 Hz frame
  // written there (-1: none of the movie's sound).
  std::unique_ptr<TDDSDWaveData> wave_;
  std::unique_ptr<TDDSDChannel> channel_;
  std::vector<int64_t> written_;
  int64_t next_ = 0;  // the movie's frame the next refill starts with
  bool fresh_ = true;
  uint32_t stoppedAt_ = 0;  // the play cursor where the buffer stopped
  std::vector<int16_t> scratch_;
};

class TKelDirectShowPlayer {
 public:
  using Block = MovieBlock<420>;
  static constexpr uint32_t kMarker = 0xFE863265;
  static constexpr size_t kOldBlockSize = 156;
  enum : size_t {
    kX = 0, kY = 4, kZ = 8, kWidth = 12, kHeight = 16, kName = 20, kState = 148, kVolume = 152, kPosition = 156,
    kVersion = 160, kVolumeKind = 164, kFilter = 168,
  };

  struct Environment {
    // The last existing of the base folders + "movie\" + name; nullopt when none has it.
    std::function<std::optional<std::filesystem::path>(std::string_view name)> findMovie;
    TSound* sound = nullptr;
    platform::Clock* clock = nullptr;
  };

  TKelDirectShowPlayer();
  explicit TKelDirectShowPlayer(Environment environment);
  ~TKelDirectShowPlayer();
  TKelDirectShowPlayer(const TKelDirectShowPlayer&) = delete;
  TKelDirectShowPlayer& operator=(const TKelDirectShowPlayer&) = delete;

  // The block's defaults, no player.
  void Clear();
  bool LoadMovie(std::string_view name);
  void Play();
  void Pause();
  void Stop();
  void Seek(int64_t ms);
  int GetState();
  int32_t GetPosition();
  int32_t GetLength();
  void SetPos(int32_t x, int32_t y, int32_t z);
  void SetSize(int32_t w, int32_t h);
  void SetVolume(int32_t volume);
  int32_t Get(size_t field) const;
  void Set(size_t field, int32_t value);
  std::string Name() const { return block_.Name(kName); }
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask);
  bool SaveToStream(Stream& stream);
  bool LoadFromStream(Stream& stream);

  TARGB8888& FrameImage() { return *frame_; }
  bool HasPlayer() const { return player_ != nullptr; }

 private:
  void ApplyVolume();

  Environment env_;
  std::unique_ptr<TARGB8888> frame_;
  std::unique_ptr<TDirectShowPlayer> player_;
  std::vector<uint32_t> pixels_;
  Block block_;
};

}  // namespace kel
