/*
 * Implements the image object: the owned or targeted buffer, the process-wide 24-bit change stamp
 * and image registry, loading by extension through the BMP, JPEG, PNG and .argb decoders, saving,
 * and pixel queries. Clear, SetSize and every load take a fresh stamp from NextStamp, so code that
 * compares stamps sees the change. current_ names the buffer that reads and draws use: the target
 * when one is set, else the owned buffer, else null. A failed decode is written to the error log
 * as a warning line. BMP, PNG and broken .argb parts then throw, while a JPEG failure goes to the
 * installed message handler.
 */
#include "graphics/ARGB8888.h"

#include <algorithm>
#include <cmath>

#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "foundation/Sha256.h"
#include "foundation/TextRoutines.h"
#include "graphics/ArgbSaveData.h"
#include "graphics/BmpCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngCodec.h"
#include "graphics/StreamBytes.h"

namespace kel {

namespace {

// Keeps the counter in 0..0xFFFFFF so stamps wrap within 24 bits.
constexpr uint32_t kStampMask = 0xFFFFFF;

// Function-local statics: the counter and the registry are built on first use, whatever order
// other globals are initialised in.
uint32_t& StampCounter() {
  static uint32_t counter = 0;
  return counter;
}

std::vector<TARGB8888*>& Registry() {
  static std::vector<TARGB8888*> images;
  return images;
}

// "の読み込みに失敗しました"
constexpr char kLoadFailed[] =
    "\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "規格外のJPEGを読み込みました。読み込みを中断します。"
constexpr char kNonStandardJpeg[] =
    "\x8B" "K\x8A" "i\x8A" "O\x82\xCC" "JPEG\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD\x81" "B"
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xF0\x92\x86\x92" "f\x82\xB5\x82\xDC\x82\xB7\x81" "B";

// Empty until SetImageMessageHandler installs one, so callers test it before calling.
ImageMessageHandler& MessageHandler() {
  static ImageMessageHandler handler;
  return handler;
}

// A failed load is logged for the game's authors but must not stop the game frame, so the
// error flag stays as it is.
void Warn(std::string_view name, std::string_view reason) {
  std::string line = "[WARNING]";
  line.append(name).append(":").append(reason);
  AppendErrorLogLine(line);
}

// Round half away from zero; false when the value cannot be a pixel coordinate.
bool RoundCoordinate(float v, int32_t& out) {
  // The negated test also rejects NaN and infinities, and the 1e9 bound keeps lround's result
  // inside int32_t; 2.5 gives 3 and -2.5 gives -3.
  if (!(std::fabs(v) < 1.0e9f)) return false;
  out = static_cast<int32_t>(std::lround(v));
  return true;
}

}  // namespace

void SetImageMessageHandler(ImageMessageHandler handler) { MessageHandler() = std::move(handler); }

std::string ImageExtension(std::string_view name) {
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // In Shift-JIS a trail byte may equal '\\', so it is stepped over instead of resetting the
    // dot.
    if (IsSJISLeadByte(c)) {
      ++i;  // a trail byte is never a separator
    } else if (c == '.') {
      dot = i;
    } else if (c == '\\' || c == ':') {
      // A separator after the last dot means the dot was in a directory name, so "dir.x\\file" has
      // no extension.
      dot = std::string_view::npos;
    }
  }
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot));
  // Only ASCII letters are lowered: "PIC.PNG" gives ".png".
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return ext;
}

// Returns the old value: from 0xFFFFFF this call returns 0xFFFFFF and the next returns 0.
uint32_t NextStamp() {
  uint32_t value = StampCounter();
  StampCounter() = (value + 1) & kStampMask;
  return value;
}

void SetNextStamp(uint32_t value) { StampCounter() = value & kStampMask; }

const std::vector<TARGB8888*>& ImageRegistry() { return Registry(); }

TARGB8888::TARGB8888(bool addToList) {
  Clear();
  if (addToList) {
    Registry().push_back(this);
    inRegistry_ = true;
  }
}

TARGB8888::~TARGB8888() {
  // Removes every entry equal to this, so a destroyed image never stays listed.
  if (inRegistry_) std::erase(Registry(), this);
}

void TARGB8888::Clear() {
  own_.reset();
  target_ = nullptr;
  current_ = nullptr;
  drawNotification_ = nullptr;
  hasAlphaProvider_ = nullptr;
  widthProvider_ = nullptr;
  heightProvider_ = nullptr;
  linked_ = nullptr;
  stamp_ = NextStamp();
  hasAlpha_ = true;
}

void TARGB8888::SetSize(int32_t width, int32_t height) {
  // A fresh buffer is made even at an unchanged size. A side that TALSGBitmap::SetSize refuses
  // leaves it 0 x 0, and the fill then clips to nothing.
  own_ = std::make_unique<TALSGBitmap>();
  own_->SetSize(width, height);
  target_ = nullptr;
  current_ = own_.get();
  own_->FillRect(0, 0, own_->Width, own_->Height, 0x00000000);
  own_->ReplicateEdges();
  hasAlpha_ = true;
  stamp_ = NextStamp();
}

void TARGB8888::Assign(const TARGB8888* source) {
  // Self-assignment returns early, because Clear would free the very buffer being copied.
  if (source == nullptr || source == this) return;
  // Read before Clear. A source without a buffer leaves this image empty, but with the source's
  // has-alpha answer.
  const TALSGBitmap* from = source->Bitmap();
  bool alpha = source->HasAlpha();
  Clear();
  if (from != nullptr) {
    own_ = std::make_unique<TALSGBitmap>();
    own_->Assign(from);
    current_ = own_.get();
  }
  hasAlpha_ = alpha;
}

void TARGB8888::SetTarget(TALSGBitmap* bitmap) {
  target_ = bitmap;
  current_ = bitmap != nullptr ? bitmap : own_.get();
}

void TARGB8888::SetLinkedImage(TARGB8888* image) {
  linked_ = image;
  // Only the buffer current now gets the Mask; a later SetTarget or load does not carry it over.
  if (current_ != nullptr) current_->Mask = image != nullptr ? image->Bitmap() : nullptr;
}

int32_t TARGB8888::GetWidth() const {
  if (widthProvider_) return widthProvider_();
  return current_ != nullptr ? current_->Width : 0;
}

int32_t TARGB8888::GetHeight() const {
  if (heightProvider_) return heightProvider_();
  return current_ != nullptr ? current_->Height : 0;
}

bool TARGB8888::HasAlpha() const { return hasAlphaProvider_ ? hasAlphaProvider_() : hasAlpha_; }

void TARGB8888::RecomputeAlpha() {
  // Without an owned buffer, including an image that only draws into a target, the flag stays
  // true.
  hasAlpha_ = true;
  if (own_ != nullptr) {
    own_->UpdateHasAlpha();
    hasAlpha_ = own_->HasAlpha != 0;
  }
}

uint32_t TARGB8888::UpdateStamp() {
  stamp_ = NextStamp();
  return stamp_;
}

bool TARGB8888::LoadFromStream(Stream* stream, std::string_view name) {
  // Returning before Clear leaves the image unchanged.
  if (stream == nullptr) return false;
  Clear();
  const std::string ext = ImageExtension(name);
  std::unique_ptr<TALSGBitmap> bitmap;
  std::string error, holder;
  // Builds the exception after logging, so the log carries the decoder's reason and the exception
  // only the name and the fixed text.
  auto failure = [&] {
    Warn(name, error);
    return ImageLoadError(std::string(name) + kLoadFailed);
  };
  if (ext == ".bmp") {
    bitmap = DecodeBmp(RestOfStream(*stream, holder), error);
    if (bitmap == nullptr) throw failure();
  } else if (ext == ".jpg") {
    bitmap = DecodeJpeg(RestOfStream(*stream, holder), error);
    // No throw: the image stays empty and the frame goes on.
    if (bitmap == nullptr) {
      Warn(name, error);
      if (MessageHandler()) MessageHandler()(kNonStandardJpeg);
    }
  } else if (ext == ".png") {
    // Four bytes that do not start the signature are a prefix to skip.
    static constexpr uint8_t kSignature[4] = {0x89, 0x50, 0x4E, 0x47};
    uint8_t head[4] = {};
    if (stream->Read(head, 4) == 4 && std::equal(head, head + 4, kSignature)) stream->Seek(-4, SeekOrigin::Current);
    bitmap = DecodePng(RestOfStream(*stream, holder), error);
    if (bitmap == nullptr) throw failure();
  } else if (ext == ".argb") {
    // The .argb container is read from the stream's start, unlike the other formats.
    stream->Seek(0, SeekOrigin::Begin);
    ArgbSaveData data = ReadARGBSaveData(stream);
    error = data.error;
    if (data.partFailed) throw failure();
    if (data.bitmap == nullptr) Warn(name, error);
    bitmap = std::move(data.bitmap);
  }
  // An unknown extension arrives here with no bitmap: the image is empty and the call still
  // returns true.
  own_ = std::move(bitmap);
  current_ = own_.get();
  // The decoders leave the buffer's has-alpha byte exactly as a recomputation would, without
  // a second pass over opaque pictures.
  hasAlpha_ = own_ == nullptr || own_->HasAlpha != 0;
  return true;
}

bool TARGB8888::LoadFromDataFile(std::string_view name) {
  std::unique_ptr<MemoryStream> stream = OpenDataFile(name);
  return stream != nullptr && LoadFromStream(stream.get(), name);
}

bool TARGB8888::SaveToStream(Stream* stream) const {
  if (stream == nullptr || current_ == nullptr) return false;
  std::string bytes = EncodeBmp32(*current_);
  return stream->WriteAll(bytes.data(), bytes.size());
}

bool TARGB8888::SaveToJpegStream(Stream* stream, int quality) const {
  if (stream == nullptr || current_ == nullptr) return false;
  std::string bytes, error;
  if (!EncodeJpeg(*current_, quality, bytes, error)) return false;
  return stream->WriteAll(bytes.data(), bytes.size());
}

uint32_t TARGB8888::GetPixel(float x, float y) const {
  int32_t ix = 0, iy = 0;
  if (current_ == nullptr || !RoundCoordinate(x, ix) || !RoundCoordinate(y, iy)) return 0;
  if (ix < 0 || iy < 0 || ix >= current_->Width || iy >= current_->Height) return 0;
  return current_->Rows[iy][ix];
}

std::string TARGB8888::GetHash() const {
  if (current_ == nullptr) return {};
  TSha256 digest;
  for (int32_t y = 0; y < current_->Height; ++y) {
    // Only Width x 4 bytes per row are hashed, so padding and the guard ring never change the
    // result.
    digest.Update(current_->Rows[y], static_cast<size_t>(current_->Width) * 4);
  }
  digest.Final();
  return digest.GetHex();
}

void TARGB8888::CopyAlphaFrom(const TARGB8888* source) {
  if (source == nullptr || current_ == nullptr || source->current_ == nullptr) return;
  const TALSGBitmap& from = *source->current_;
  // Only the overlap is touched: a 100 x 50 source on an 80 x 60 image changes 80 x 50 pixels.
  int32_t w = std::min(current_->Width, from.Width);
  int32_t h = std::min(current_->Height, from.Height);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = current_->Rows[y];
    const uint32_t* s = from.Rows[y];
    // The blue byte becomes alpha, so a grey source gives alpha equal to its brightness.
    for (int32_t x = 0; x < w; ++x) d[x] = (d[x] & 0x00FFFFFFu) | ((s[x] & 0xFF) << 24);
  }
}

}  // namespace kel
