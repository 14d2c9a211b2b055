#pragma once
// The ".m" motion movie: a silent frame movie whose frames are JPEG pictures (colour, grey,
// or colour with a grey JPEG as alpha) or raw pixels, each frame record pointing to its
// neighbours and, for a repeated picture, to the record that holds it. The movie steps to
// the frame of a time and decodes it into one pixel buffer.
//
// Files are untrusted: every record is read through bounds checks, walks only move in one
// direction by at least a record header per step, and link chains are bounded, so a lying
// file ends in a warning and the last good picture, never a hang or a read outside it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Stream.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/JpegLoader.h"

namespace kel {

// Frame kinds of a record.
enum MotionFrameKind : int32_t {
  kMotionJpegColour = 0,
  kMotionJpegGrey = 1,
  kMotionJpegAlpha = 2,
  kMotionRawBgr = 16,
  kMotionRawBgra = 17,
  kMotionRaw565 = 18,
  kMotionRaw4444 = 19,
};

// One frame record's header as it lies in the file.
struct TMotionFrameRecord {
  static constexpr int64_t kHeaderSize = 28;
  int32_t Next = 0;
  int32_t Previous = 0;
  int32_t Frame = 0;
  int32_t Reserved = 0;
  int32_t Link = 0;
  uint32_t DataSize = 0;
  int32_t Kind = 0;
};

class TMotionMovie {
 public:
  TMotionMovie();
  TMotionMovie(const TMotionMovie&) = delete;
  TMotionMovie& operator=(const TMotionMovie&) = delete;

  // Takes the stream and reads the blocks. False (movie closed) when they are cut short.
  bool Open(std::unique_ptr<Stream> stream);
  void Close();

  uint32_t GetFrameCount() const { return movie_[2]; }
  uint32_t GetDuration() const { return movie_[1]; }
  void SeekFrame(int64_t frame);
  void SeekTime(int64_t ms);
  // The picture of the current frame; nullptr when the movie has no frames.
  TALSGBitmap* DecodeCurrentFrame();

  bool HasAlpha() const { return hasAlpha_ != 0; }
  int64_t CurrentFrame() const { return current_; }
  int64_t LastDecodedFrame() const { return lastDecoded_; }
  TALSGBitmap& Picture() { return picture_; }
  const std::string& SoundData() const { return sound_; }
  // Format code, width and height of the last picture as its decoder or header gave them.
  int32_t Format() const { return format_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  struct IndexEntry {
    int64_t frame = 0;
    int64_t offset = 0;
  };
  // The index entry nearest to a frame (frame 0 at offset 0 with fewer than two entries).
  IndexEntry NearestIndexEntry(int64_t frame) const;

 private:
  bool ReadRecord(int64_t offset, TMotionFrameRecord& record);
  bool Walk(int64_t fromFrame, int64_t fromOffset, int64_t toFrame, int64_t& offset);
  void Decode(const TMotionFrameRecord& record, int64_t offset);
  bool DecodeJpeg(const uint8_t* data, size_t size, bool alphaPass);
  bool DecodeRaw(int32_t kind, const uint8_t* data, size_t size);
  void SizePicture(int32_t format, int32_t width, int32_t height);
  void Warn(const char* what);

  TALSGBitmap picture_;
  int64_t lastDecoded_ = -1;
  int64_t lastRequested_ = -1;
  int64_t current_ = 0;
  int64_t currentOffset_ = 0;
  uint8_t hasAlpha_ = 0;
  TJpegLoader jpeg_;
  int32_t format_ = 0, width_ = 0, height_ = 0;
  int64_t areaStart_ = 0;
  int64_t areaSize_ = 0;
  std::unique_ptr<Stream> stream_;
  uint32_t soundValues_[3] = {};
  std::string sound_;
  // The movie block's six values; [1] is the duration, [2] the frame count, [5] the index
  // offset.
  uint32_t movie_[6] = {};
  std::vector<IndexEntry> index_;
  std::string data_;
  // JPEG passes: the colour picture writes pixels, the alpha picture only alpha bytes.
  bool alphaPass_ = false;
  bool alphaFits_ = true;
  bool warned_ = false;
};

}  // namespace kel
