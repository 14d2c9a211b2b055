/*
 * Wraps a TMotionMovie in a TARGB8888 whose target is the movie's current decoded frame. When
 * drawn at a play time, the image calls back ShowTime, which seeks the movie, retargets the image
 * and sets its stamp to the base stamp plus the decoded frame. The movie is handed a stream it
 * owns, so the copy overload reads the bytes into memory first.
 */
#include "animation/ARGB8888Movie.h"

#include <algorithm>

namespace kel {

TARGB8888Movie::TARGB8888Movie() : image_(std::make_unique<TARGB8888>(true)) {
  // The stamp is taken before any frame exists, so frame n shows as base + n.
  baseStamp_ = image_->Stamp();
  image_->SetDrawNotification([this](uint32_t ms) { ShowTime(ms); });
  image_->SetHasAlphaProvider([this] { return movie_.HasAlpha(); });
}

bool TARGB8888Movie::LoadFromStream(std::unique_ptr<Stream> stream) {
  if (!stream) return false;
  movie_.Close();
  // The image drops the closed movie's frame before the new one opens. A failed open still takes
  // whatever DecodeCurrentFrame then gives.
  image_->SetTarget(nullptr);
  const bool ok = movie_.Open(std::move(stream));
  image_->SetTarget(movie_.DecodeCurrentFrame());
  return ok;
}

bool TARGB8888Movie::LoadFromStreamCopy(Stream* stream, int64_t size) {
  if (stream == nullptr) return false;
  std::string bytes;
  // A negative size reads nothing, and a size past the end is cut to what remains.
  const int64_t n = std::clamp<int64_t>(size, 0, std::max<int64_t>(stream->Remaining(), 0));
  if (!stream->ReadBytes(bytes, static_cast<size_t>(n))) return false;
  return LoadFromStream(std::make_unique<MemoryStream>(std::move(bytes)));
}

bool TARGB8888Movie::LoadFromStream(Stream& stream, int64_t length, std::string_view) {
  return LoadFromStreamCopy(&stream, length);
}

TARGB8888* TARGB8888Movie::GetImage() {
  image_->SetTarget(movie_.DecodeCurrentFrame());
  return image_.get();
}

int32_t TARGB8888Movie::GetDuration() const {
  // The cap keeps the conversion from wrapping negative.
  return static_cast<int32_t>(std::min<uint32_t>(movie_.GetDuration(), INT32_MAX));
}

void TARGB8888Movie::ShowTime(uint32_t ms) {
  movie_.SeekTime(ms);
  image_->SetTarget(movie_.DecodeCurrentFrame());
  // The stamp follows the frame actually decoded, which may differ from the one asked for.
  image_->SetStamp(baseStamp_ + static_cast<uint32_t>(movie_.LastDecodedFrame()));
}

}  // namespace kel
