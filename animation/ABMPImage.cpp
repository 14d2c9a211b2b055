/*
 * Manages an animation's image list and its entries. TABMPImage10 owns the entries, each created
 * with the list as owner, and fills them from file records through LoadRecords, LoadRecord and
 * LoadFromStream. LoadFromStream picks a decoder by the load name's extension. Still pictures come
 * from ARGB8888Manager's decoded-image cache and get a filtered copy when a filter text is set.
 * Movies, Theora movies and models come from the AnimationMediaMakers factories, and ".b" becomes
 * a nested TAnimationBMP one nesting level deeper. GetImage prefers a movie frame, then the
 * filtered copy, then the picture.
 */
#include "animation/ABMPImage.h"

#include <algorithm>

#include "animation/ARGB8888Manager.h"
#include "animation/AnimationBMP.h"
#include "animation/ImageFilter.h"
#include "foundation/CaseFold.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"

namespace kel {

namespace {


}  // namespace

TABMPImageData10::TABMPImageData10(const TABMPBaseClass* owner, std::string name, bool shared,
                                   TAnimationSoundSystem* sound, int32_t nesting)
    : TABMPBaseClass(owner, std::move(name), shared), sound_(sound), nesting_(nesting) {}

// Clearing on destruction hands the picture back to the decoded-image manager.
TABMPImageData10::~TABMPImageData10() { Clear(); }

void TABMPImageData10::Clear() {
  Name.clear();
  filter_.clear();
  Kind = 3;
  ReleaseContent();
}

void TABMPImageData10::ReleaseContent() {
  RawBytes.clear();
  nestingRefused_ = false;
  movie_.reset();
  theora_.reset();
  model_.reset();
  animation_.reset();
  // The picture is handed back to ARGB8888Manager instead of being reset directly.
  ARGB8888Manager().Release(picture_);
  filtered_.reset();
}

bool TABMPImageData10::LoadFromStream(Stream& stream, int64_t length, std::string_view name) {
  // The new content replaces the old (an entry holds one picture, movie, animation or
  // model); the entry's name and filter stay, since layers and models find it by them.
  ReleaseContent();
  int64_t start = stream.Position();
  // A length of 0 or less means the rest of the stream; a longer length is cut to what remains.
  int64_t size = length > 0 ? std::min(length, stream.Remaining()) : stream.Remaining();
  std::string ext = ExtensionOf(name);
  bool ok = false;
  if (ext == ".bmp" || ext == ".jpg" || ext == ".png" || ext == ".argb") {
    picture_ = ARGB8888Manager().GetImage(&stream, size, FullName(), name);
    ok = picture_ != nullptr;
    // Re-applies any filter already set to the new picture.
    RebuildFilter();
  } else if (ext == ".m" || ext == ".ogv" || ext == ".mdl" || ext == ".b") {
    std::string bytes;
    if (stream.ReadBytes(bytes, static_cast<size_t>(std::max<int64_t>(size, 0)))) {
      // The entry's bytes are copied into their own stream, so the decoder sees only this entry.
      MemoryStream part(std::move(bytes));
      const TAnimationMediaMakers& makers = AnimationMediaMakers();
      if (ext == ".b") {
        // One level deeper than this entry's owner, so the nested animation can refuse to load
        // when embedding goes too deep.
        animation_ = std::make_unique<TAnimationBMP>(sound_, Shared, nesting_ + 1);
        ok = animation_->LoadFromStream(&part, name);
        nestingRefused_ = !ok && animation_->NestingRefused();
      } else if (ext == ".mdl") {
        if (makers.Model) model_ = makers.Model();
        ok = model_ && model_->LoadFromStream(part, part.Size(), name);
        // A model that failed to load is dropped, so Model() returns nullptr.
        if (!ok) model_.reset();
      } else {
        auto& slot = ext == ".m" ? movie_ : theora_;
        const auto& maker = ext == ".m" ? makers.Movie : makers.Theora;
        // Without a registered maker the slot stays empty and ok stays false.
        if (maker) slot = maker();
        ok = slot && slot->LoadFromStream(part, part.Size(), name);
      }
    }
  }
  // With sharing on, the entry's bytes are read again from start and kept in RawBytes.
  if (Shared && size > 0) {
    stream.Seek(start, SeekOrigin::Begin);
    stream.ReadBytes(RawBytes, static_cast<size_t>(size));
  }
  // Positions the stream behind the entry, clamped to its size, however much the decoder consumed.
  stream.Seek(std::min(start + std::max<int64_t>(size, 0), stream.Size()), SeekOrigin::Begin);
  return ok;
}

bool TABMPImageData10::LoadRecord(const TABMPImageRecord& record) {
  Clear();
  bool ok = true;
  if (!record.Data.empty()) {
    // Copied because record.Data is only a view into the file being read.
    MemoryStream stream{std::string(record.Data)};
    ok = LoadFromStream(stream, stream.Size(), record.LoadName);
  }
  Name = record.Name;
  // Clear leaves FileName alone, so an existing file name is kept and only an empty one is filled.
  if (FileName.empty()) FileName = record.FileName;
  Kind = KindCopy = record.Kind;
  OriginX = record.OriginX;
  OriginY = record.OriginY;
  OriginZ = record.OriginZ;
  return ok;
}

void TABMPImageData10::SetFilter(std::string_view text) {
  // Equal texts, letter case aside, keep the old filter and its case unchanged.
  if (CompareNames(CaseFold(text), CaseFold(filter_)) == 0) return;
  filter_ = std::string(text);
  RebuildFilter();
}

void TABMPImageData10::RebuildFilter() {
  filtered_.reset();
  // Without a filter or a picture there is no filtered copy, and GetImage falls back to the
  // picture.
  if (filter_.empty() || picture_ == nullptr) return;
  filtered_ = std::make_unique<TARGB8888>();
  filtered_->Assign(picture_.get());
  ApplyImageFilter(*filtered_, filter_, ImageFilterOperations());
  if (filtered_->Bitmap() != nullptr) filtered_->Bitmap()->ReplicateEdges();
}

void TABMPImageData10::AssignImage(const TARGB8888* image) {
  // The old picture goes back to the decoded-image manager before the owned copy replaces it.
  ARGB8888Manager().Release(picture_);
  picture_ = std::make_shared<TARGB8888>();
  picture_->Assign(image);
  RebuildFilter();
}

TARGB8888* TABMPImageData10::GetImage() const {
  if (movie_) return movie_->GetImage();
  if (theora_) return theora_->GetImage();
  if (filtered_) return filtered_.get();
  return picture_.get();
}

int32_t TABMPImageData10::GetWidth() const {
  // A nested animation reports the size of its canvas, not of a frame.
  if (animation_) return static_cast<int32_t>(animation_->Data().Width);
  TARGB8888* image = GetImage();
  return image ? image->GetWidth() : 0;
}

int32_t TABMPImageData10::GetHeight() const {
  if (animation_) return static_cast<int32_t>(animation_->Data().Height);
  TARGB8888* image = GetImage();
  return image ? image->GetHeight() : 0;
}

int32_t TABMPImageData10::GetLength() const {
  if (movie_) return movie_->GetLength();
  if (theora_) return theora_->GetLength();
  // Length is a uint32, capped at INT32_MAX.
  if (animation_) return static_cast<int32_t>(std::min<uint32_t>(animation_->Data().Length, INT32_MAX));
  return 1;
}

TABMPImage10::TABMPImage10(const TABMPBaseClass* owner, bool shared, TAnimationSoundSystem* sound, int32_t nesting)
    : TABMPBaseClass(owner, "Image", shared), sound_(sound), nesting_(nesting) {
  Clear();
}

void TABMPImage10::SetCount(size_t count) {
  count = std::min(count, kMaxAnimationCount);
  if (entries_.size() > count) entries_.resize(count);
  while (entries_.size() < count) {
    entries_.push_back(std::make_unique<TABMPImageData10>(this, "ImgDat" + std::to_string(entries_.size()), Shared,
                                                          sound_, nesting_));
  }
}

void TABMPImage10::Clear() {
  entries_.clear();
  // The list never ends up empty after a Clear.
  SetCount(1);
}

bool TABMPImage10::LoadRecords(const std::vector<TABMPImageRecord>& records) {
  // SetCount caps the list at 255 entries, and the loop bound drops any records beyond that.
  SetCount(records.size());
  for (size_t i = 0; i < records.size() && i < entries_.size(); ++i) {
    // A failed entry load leaves that entry as it is and the list continues. Only a refused
    // nesting fails the list.
    entries_[i]->LoadRecord(records[i]);
    // An animation that embeds itself (directly or not) fails as a whole.
    if (entries_[i]->NestingRefused()) return false;
  }
  return true;
}

}  // namespace kel
