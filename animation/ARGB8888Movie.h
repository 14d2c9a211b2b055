#pragma once
// A ".m" motion movie as a picture: an image whose pixels follow the play position the
// compositor gives it, so an animation shows a movie like any other picture. Its change
// stamp is the image's first stamp plus the decoded frame, so the compositor repaints
// exactly when the decoded picture changes.

#include <cstdint>
#include <memory>
#include <string_view>

#include "animation/AnimationMedia.h"
#include "animation/MotionMovie.h"
#include "graphics/ARGB8888.h"

namespace kel {

class TARGB8888Movie : public TAnimationMovie {
 public:
  TARGB8888Movie();

  // Takes the stream (false for nullptr or a file whose blocks are cut short).
  bool LoadFromStream(std::unique_ptr<Stream> stream);
  // A copy of size bytes from the stream's position.
  bool LoadFromStreamCopy(Stream* stream, int64_t size);
  bool LoadFromStream(Stream& stream, int64_t length, std::string_view name) override;
  TARGB8888* GetImage() override;
  int32_t GetLength() const override { return GetDuration(); }
  int32_t GetDuration() const;
  // The time callback: the frame of that play position.
  void ShowTime(uint32_t ms);

  TMotionMovie& Movie() { return movie_; }
  TARGB8888& Image() { return *image_; }
  uint32_t BaseStamp() const { return baseStamp_; }

 private:
  std::unique_ptr<TARGB8888> image_;
  TMotionMovie movie_;
  uint32_t baseStamp_ = 0;
};

}  // namespace kel
