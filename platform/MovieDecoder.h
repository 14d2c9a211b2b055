#pragma once
// Movies in any format the system's FFmpeg libraries play: the picture of a play position as
// 32-bit pixels, and the sound as 44100 Hz 16-bit stereo. Picture and sound each read the
// file through a context of their own, so each may be driven from its own thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kel::platform {

class MovieVideo {
 public:
  // Sides above this are refused, as for every picture.
  static constexpr int32_t kMaxSide = 16384;

  // nullptr when the file cannot be opened or has no picture track the libraries decode.
  static std::unique_ptr<MovieVideo> Open(const std::filesystem::path& path);
  virtual ~MovieVideo() = default;

  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // The length of the file in milliseconds, to the end of its longest stream (0 when unknown).
  virtual int64_t DurationMs() const = 0;
  // Times are on the file's time line, from the start of its earliest stream.
  // The frame showing at ms (the last that starts at or before it) as ARGB8888 words, rows
  // top-down, Width() x Height(), alpha 255. False when there is none to show.
  virtual bool FrameAt(int64_t ms, std::vector<uint32_t>& pixels) = 0;
  // The start time of the frame FrameAt last gave (-1 before any).
  virtual int64_t FrameTime() const = 0;
};

class MovieAudio {
 public:
  // nullptr when the file has no sound track the libraries decode.
  static std::unique_ptr<MovieAudio> Open(const std::filesystem::path& path);
  virtual ~MovieAudio() = default;

  // As MovieVideo's.
  virtual int64_t DurationMs() const = 0;
  // The next Read starts at ms of the file's time line.
  virtual void Seek(int64_t ms) = 0;
  // Up to frames 44100 Hz stereo frames of 16-bit samples; 0 at the end. A sound that begins
  // after the file's start is read from the start, silent up to its beginning.
  virtual int32_t Read(int16_t* out, int32_t frames) = 0;
};

}  // namespace kel::platform
