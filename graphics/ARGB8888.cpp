#include "graphics/ARGB8888.h"

#include <algorithm>
#include <cmath>

#include "foundation/Sha256.h"

namespace kel {

namespace {

constexpr uint32_t kStampMask = 0xFFFFFF;

uint32_t& StampCounter() {
  static uint32_t counter = 0;
  return counter;
}

std::vector<TARGB8888*>& Registry() {
  static std::vector<TARGB8888*> images;
  return images;
}

// Round half away from zero; false when the value cannot be a pixel coordinate.
bool RoundCoordinate(float v, int32_t& out) {
  if (!(std::fabs(v) < 1.0e9f)) return false;
  out = static_cast<int32_t>(std::lround(v));
  return true;
}

}  // namespace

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
  if (source == nullptr || source == this) return;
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
    digest.Update(current_->Rows[y], static_cast<size_t>(current_->Width) * 4);
  }
  digest.Final();
  return digest.GetHex();
}

void TARGB8888::CopyAlphaFrom(const TARGB8888* source) {
  if (source == nullptr || current_ == nullptr || source->current_ == nullptr) return;
  const TALSGBitmap& from = *source->current_;
  int32_t w = std::min(current_->Width, from.Width);
  int32_t h = std::min(current_->Height, from.Height);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = current_->Rows[y];
    const uint32_t* s = from.Rows[y];
    for (int32_t x = 0; x < w; ++x) d[x] = (d[x] & 0x00FFFFFFu) | ((s[x] & 0xFF) << 24);
  }
}

}  // namespace kel
