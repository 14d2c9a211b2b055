#pragma once
// A Theora movie as a silent picture for the animations' image entries: an image whose
// pixels follow the play position the compositor gives it. Also the call-backs through
// which the Theora library reads our streams and writes into our pictures.

#include <cstdint>
#include <memory>
#include <string_view>

#include "animation/AnimationMedia.h"
#include "animation/TheoraLib.h"
#include "graphics/ARGB8888.h"

namespace kel {

namespace theora_callbacks {
// Over a Stream.
int32_t Read(void* stream, void* buffer, int64_t position, int32_t count);
int64_t Size(void* stream);
// Over a TALSGBitmap.
uint32_t* BitmapRow(void* target, int32_t y);
void ResizeBitmap(void* target, int32_t width, int32_t height);
// Sizes a bitmap to at least 2 x 2; a change of size clears it to the empty grey.
void SizeBitmap(TALSGBitmap& bitmap, int32_t width, int32_t height);
}  // namespace theora_callbacks

class TARGB8888Theora : public TAnimationMovie {
 public:
  TARGB8888Theora();
  ~TARGB8888Theora() override;
  TARGB8888Theora(const TARGB8888Theora&) = delete;
  TARGB8888Theora& operator=(const TARGB8888Theora&) = delete;

  // Takes the stream; false for nullptr or a file without a picture track.
  bool LoadFromStream(std::unique_ptr<Stream> stream);
  bool LoadFromStreamCopy(Stream* stream, int64_t size);
  bool LoadFromStream(Stream& stream, int64_t length, std::string_view name) override;
  void Close();
  TARGB8888* GetImage() override;
  int32_t GetLength() const override { return GetDuration(); }
  // 1 when nothing is open.
  int32_t GetDuration() const;
  // The time callback.
  void ShowTime(uint32_t ms);

  TARGB8888& Image() { return *image_; }
  uint32_t BaseStamp() const { return baseStamp_; }
  int32_t CurrentFrame() const { return frame_; }

 private:
  std::unique_ptr<TARGB8888> image_;
  void* handle_ = nullptr;
  std::unique_ptr<Stream> stream_;
  // The decoder's target, the whole coded frame (8 x 8 while nothing is open).
  TALSGBitmap placeholder_;
  // The picture region of the frame in placeholder_, at its size: what the image shows.
  TALSGBitmap picture_;
  int32_t pictureFrame_ = -1;  // the frame picture_ holds
  uint32_t baseStamp_ = 0;
  int32_t frame_ = 0;
  int32_t width_ = 0, height_ = 0, x_ = 0, y_ = 0;
};

}  // namespace kel
