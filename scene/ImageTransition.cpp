#include "scene/ImageTransition.h"

#include "graphics/ARGB8888.h"
#include "scene/ImageLib.h"

namespace kel {

namespace {

// The transition's object and passes take every bit of the masks.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// The event mask of the transition's per-frame update.
constexpr uint32_t kUpdatePriority = 65535;

}  // namespace

TImageTransition::TImageTransition(std::unique_ptr<TImageLib> image) : image_(std::move(image)) {}

TImageTransition::~TImageTransition() = default;

void TImageTransition::Reset() { image_->Reset(); }

void TImageTransition::Start(std::string_view name, TARGB8888* picture, int layerOrder, int effectChannel,
                             int streamChannel, int mode, int alpha) {
  image_->LoadImages(name);
  image_->MoveTo(0, 0, layerOrder, 100, 100, 0, 0);
  SetPicture(picture);
  image_->Show();
  image_->SetEffectChannel(effectChannel);
  image_->SetSoundChannel(streamChannel);
  // The graphic's mode goes with its channels: the volume type of the animation's sounds.
  image_->SetVolumeType(mode);
  image_->SetAlpha(alpha, 0);
}

void TImageTransition::SetPicture(TARGB8888* picture) {
  if (picture && image_->Animation()) image_->Animation()->SetImageEntryPicture(0, *picture);
}

bool TImageTransition::Update(TARGB8888CellDraw& cellDraw, int elapsed, int duration) {
  TImageAnimation* animation = image_->Animation();
  // An animation that could not be loaded shows nothing: the transition ends at once.
  if (!animation || image_->Names()[0].empty()) return true;
  // The animation's length (in its time units) spread over the duration.
  const int length = animation->Length();
  animation->SetSpeed(length == 0 || duration < 1 ? 1.0f : static_cast<float>(length) / static_cast<float>(duration));
  image_->Update(&cellDraw, kUpdatePriority, elapsed);
  return animation->IsMotionEnd();
}

void TImageTransition::Draw(TARGB8888CellDraw& cellDraw, int layerOrder) {
  image_->MoveTo(0, 0, layerOrder, 100, 100, 0, 0);
  image_->Draw(&cellDraw, kAllLayers, 0, 0, 1, 1, 0);
}

bool TImageTransition::SaveToStream(Stream& stream) { return image_->SaveToStream(stream); }

bool TImageTransition::LoadFromStream(Stream& stream) { return image_->LoadFromStream(stream); }

}  // namespace kel
