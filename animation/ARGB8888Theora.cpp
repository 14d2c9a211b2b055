/*
 * Plays a Theora movie through the Theora library into a TARGB8888 image. The library decodes
 * whole coded frames into placeholder_ through the call-backs here, and GetImage copies the
 * picture region out into picture_, which the image shows. ShowTime, called by the image when
 * drawn, maps a time to a frame, sets the stamp and decodes. Close returns to the 8 x 8
 * placeholder state and runs before every load. The size providers report the picture's size
 * rather than the coded frame's.
 */
#include "animation/ARGB8888Theora.h"

#include <algorithm>

namespace kel {

namespace theora_callbacks {

int32_t Read(void* stream, void* buffer, int64_t position, int32_t count) {
  auto* s = static_cast<Stream*>(stream);
  // Every read seeks to its absolute position first. A failed seek or a count of zero or less
  // reads nothing.
  if (count <= 0 || s->Seek(position, SeekOrigin::Begin) < 0) return 0;
  return static_cast<int32_t>(s->Read(buffer, static_cast<size_t>(count)));
}

int64_t Size(void* stream) { return static_cast<Stream*>(stream)->Size(); }

uint32_t* BitmapRow(void* target, int32_t y) {
  auto* b = static_cast<TALSGBitmap*>(target);
  // Rows outside the bitmap give nullptr.
  return y >= 0 && y < b->Height ? b->Rows[y] : nullptr;
}

void SizeBitmap(TALSGBitmap& b, int32_t width, int32_t height) {
  // A 1 x 1 request becomes 2 x 2. An unchanged size keeps its pixels.
  const int32_t w = std::max(width, 2), h = std::max(height, 2);
  if (w == b.Width && h == b.Height) return;
  b.SetSize(w, h);
  b.FillRect(0, 0, b.Width, b.Height, 0x00888888);
  b.ReplicateEdges();
}

void ResizeBitmap(void* target, int32_t width, int32_t height) {
  SizeBitmap(*static_cast<TALSGBitmap*>(target), width, height);
}

}  // namespace theora_callbacks

TARGB8888Theora::TARGB8888Theora() : image_(std::make_unique<TARGB8888>(true)) {
  // The placeholder's size must be set before Close copies it into width_ and height_.
  placeholder_.SetSize(8, 8);
  baseStamp_ = image_->Stamp();
  image_->SetDrawNotification([this](uint32_t ms) { ShowTime(ms); });
  image_->SetHasAlphaProvider([] { return false; });
  image_->SetWidthProvider([this] { return width_; });
  image_->SetHeightProvider([this] { return height_; });
  Close();
}

TARGB8888Theora::~TARGB8888Theora() { Close(); }

void TARGB8888Theora::Close() {
  if (handle_ && TheoraLib()) TheoraLib()->theoralib_m_free(handle_);
  handle_ = nullptr;
  stream_.reset();
  frame_ = 0;
  pictureFrame_ = -1;
  width_ = placeholder_.Width;
  height_ = placeholder_.Height;
  x_ = y_ = 0;
  image_->SetTarget(&placeholder_);
}

bool TARGB8888Theora::LoadFromStream(std::unique_ptr<Stream> stream) {
  if (!stream) return false;
  Close();
  const TTheoraLibDLL* lib = TheoraLib();
  if (!lib) return false;
  stream_ = std::move(stream);
  handle_ = lib->theoralib_m_create();
  lib->theoralib_m_setvrevers(handle_, 1);
  // The decoder writes into placeholder_ and resizes it through ResizeBitmap.
  lib->theoralib_m_load(handle_, stream_.get(), theora_callbacks::Read, theora_callbacks::Size, &placeholder_,
                        theora_callbacks::BitmapRow, theora_callbacks::ResizeBitmap, 0);
  // A stream without a picture track is no movie: said so rather than shown as one.
  if (!lib->theoralib_m_exists(handle_)) {
    Close();
    return false;
  }
  // Entries 2 to 5 are taken as the picture's size and its offset inside the coded frame.
  const int32_t* info = lib->theoralib_m_info(handle_);
  width_ = info[2];
  height_ = info[3];
  x_ = info[4];
  y_ = info[5];
  GetImage();
  return true;
}

bool TARGB8888Theora::LoadFromStreamCopy(Stream* stream, int64_t size) {
  if (stream == nullptr) return false;
  std::string bytes;
  const int64_t n = std::clamp<int64_t>(size, 0, std::max<int64_t>(stream->Remaining(), 0));
  if (!stream->ReadBytes(bytes, static_cast<size_t>(n))) return false;
  return LoadFromStream(std::make_unique<MemoryStream>(std::move(bytes)));
}

bool TARGB8888Theora::LoadFromStream(Stream& stream, int64_t length, std::string_view) {
  return LoadFromStreamCopy(&stream, length);
}

TARGB8888* TARGB8888Theora::GetImage() {
  if (!handle_) {
    image_->SetTarget(&placeholder_);
    return image_.get();
  }
  const TTheoraLibDLL& lib = *TheoraLib();
  lib.theoralib_m_decodeframe(handle_, frame_);
  // The coded frame is padded to whole blocks around the picture: only the picture is shown,
  // at its own size, copied out once for each frame the decoder gives.
  const int32_t now = lib.theoralib_m_nowframe(handle_);
  // The copy is redone when the decoder reports another frame or when picture_'s size no longer
  // matches.
  if (now != pictureFrame_ || picture_.Width != std::max(width_, 2) || picture_.Height != std::max(height_, 2)) {
    theora_callbacks::SizeBitmap(picture_, width_, height_);
    // The copy is clipped to the coded frame. For example, a width of 320 at x 16 in a 330-wide
    // frame copies 314 columns.
    const int32_t w = std::min(width_, placeholder_.Width - x_), h = std::min(height_, placeholder_.Height - y_);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(placeholder_.Rows[y + y_] + x_, std::max(w, 0), picture_.Rows[y]);
    picture_.ReplicateEdges();
    pictureFrame_ = now;
  }
  image_->SetTarget(&picture_);
  return image_.get();
}

int32_t TARGB8888Theora::GetDuration() const { return handle_ ? TheoraLib()->theoralib_m_totaltime(handle_) : 1; }

void TARGB8888Theora::ShowTime(uint32_t ms) {
  if (handle_) {
    const int64_t total = TheoraLib()->theoralib_m_totaltime(handle_);
    const int64_t frames = TheoraLib()->theoralib_m_totalframe(handle_);
    // The last instant of the movie would round to one frame past its end.
    frame_ = total <= 0 ? 0 : static_cast<int32_t>(std::clamp<int64_t>(frames * ms / total, 0, std::max<int64_t>(frames - 1, 0)));
  }
  // The stamp changes before decoding, so the compositor repaints on every frame step.
  image_->SetStamp(baseStamp_ + static_cast<uint32_t>(frame_));
  GetImage();
}

}  // namespace kel
