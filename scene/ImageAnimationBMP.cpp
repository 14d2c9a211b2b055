/*
 * Adapts the layered animation player to the display-object interface by forwarding each call to
 * the owned TAnimationBMP. Before forwarding, it checks indices against the layer, jump-entry and
 * entry limits, and grows the image and sound lists until they reach an index. Update stores the
 * object's placement matrix so that PushHitArea can map object-space corners the same way the
 * layers' own areas are placed. Those areas collect in the animation's hit list, which HitTest
 * consults. Play state is copied straight to and from the animation's arrays. Restoring selects
 * the motion before it writes anything back.
 */
#include "scene/ImageAnimationBMP.h"

#include <algorithm>

#include "graphics/ARGB8888.h"

namespace kel {

namespace {

// Valid layers are 0 to kAnimationLayers-1. Setters ignore any other index, and getters return 0,
// 0.0f or false for it.
bool IsLayer(int layer) { return layer >= 0 && layer < static_cast<int>(kAnimationLayers); }
// Valid jump entries are 0 to kJumpSlots-1. Outside that range JumpGuard reads false, JumpTarget
// reads 255, and the setters do nothing.
bool IsJumpSlot(int entry) { return entry >= 0 && entry < static_cast<int>(kJumpSlots); }

}  // namespace

// The animation gets only a raw pointer to the sound system. sound_ is declared before animation_,
// so it is built first and destroyed after the animation that uses it.
TImageAnimationBMP::TImageAnimationBMP(std::unique_ptr<TAnimationSoundSystem> sound)
    : sound_(std::move(sound)), animation_(std::make_unique<TAnimationBMP>(sound_.get())) {}

void TImageAnimationBMP::Clear() { animation_->Clear(); }

bool TImageAnimationBMP::Load(std::string_view loaderName, Stream& stream) {
  return animation_->LoadFromStream(&stream, loaderName);
}

void TImageAnimationBMP::LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) {
  animation_->SetColorRect(x1, y1, x2, y2, argb);
}

// A negative index or one at kMaxAnimationCount or above is refused. Otherwise the list first
// grows to index+1: clearing entry 5 in an empty list leaves a list of six entries.
bool TImageAnimationBMP::LoadImageEntry(int index, std::string_view loaderName, Stream* stream) {
  if (index < 0 || index >= static_cast<int>(kMaxAnimationCount)) return false;
  TABMPImage10& images = animation_->Images();
  if (images.Count() <= static_cast<size_t>(index)) images.SetCount(static_cast<size_t>(index) + 1);
  // A null stream clears the entry and still counts as success.
  if (stream == nullptr) {
    images.Entry(static_cast<size_t>(index))->Clear();
    return true;
  }
  return animation_->LoadImageData(index, stream, loaderName);
}

bool TImageAnimationBMP::SetImageEntryPicture(int index, const TARGB8888& picture) {
  if (index < 0 || index >= static_cast<int>(kMaxAnimationCount)) return false;
  TABMPImage10& images = animation_->Images();
  if (images.Count() <= static_cast<size_t>(index)) images.SetCount(static_cast<size_t>(index) + 1);
  images.Entry(static_cast<size_t>(index))->AssignImage(&picture);
  return true;
}

bool TImageAnimationBMP::LoadSoundEntry(int index, std::string_view name, Stream* stream) {
  if (index < 0 || index >= static_cast<int>(kMaxAnimationCount)) return false;
  TABMPSound10& sounds = animation_->Sounds();
  if (sounds.Count() <= static_cast<size_t>(index)) sounds.SetCount(static_cast<size_t>(index) + 1);
  TABMPSoundData10& entry = *sounds.Entry(static_cast<size_t>(index));
  // The entry is cleared before anything is read, so a failed read or load leaves it cleared
  // rather than holding the previous sound.
  entry.Clear();
  if (stream == nullptr) return true;
  std::string bytes;
  // Reads whatever the stream has left. A negative Remaining is read as zero bytes.
  if (!stream->ReadBytes(bytes, static_cast<size_t>(std::max<int64_t>(stream->Remaining(), 0)))) return false;
  return entry.Load(bytes, name);
}

int TImageAnimationBMP::ImageEntryCount() const { return static_cast<int>(animation_->Images().Count()); }

void TImageAnimationBMP::SetImageFilter(int index, std::string_view filter) {
  // A negative index is never passed to Entry. When Entry yields null, the filter is simply
  // dropped.
  if (TABMPImageData10* entry = index >= 0 ? animation_->Images().Entry(static_cast<size_t>(index)) : nullptr)
    entry->SetFilter(filter);
}

std::string TImageAnimationBMP::MotionName(int index) const {
  std::string name;
  animation_->GetMotionName(index, name);
  return name;
}

// The stored size is unsigned. Capping it at INT32_MAX keeps a huge value from turning negative in
// the int result.
int TImageAnimationBMP::Width() const { return static_cast<int>(std::min<uint32_t>(animation_->Data().Width, INT32_MAX)); }
int TImageAnimationBMP::Height() const {
  return static_cast<int>(std::min<uint32_t>(animation_->Data().Height, INT32_MAX));
}

void TImageAnimationBMP::SetLayerDelay(int layer, float delay) {
  // The delay is truncated toward zero to a whole int32 before it is stored, so 2.9 becomes 2.
  if (IsLayer(layer)) animation_->SetLayerDelay(layer, static_cast<int32_t>(delay));
}

float TImageAnimationBMP::LayerDelay(int layer) const {
  return IsLayer(layer) ? animation_->LayerDelay[static_cast<size_t>(layer)] : 0.0f;
}

void TImageAnimationBMP::SetLayerTime(int layer, float time) {
  if (IsLayer(layer)) animation_->SetLayerTime(layer, time);
}

float TImageAnimationBMP::LayerTime(int layer) const {
  return IsLayer(layer) ? animation_->LayerTime[static_cast<size_t>(layer)] : 0.0f;
}

void TImageAnimationBMP::SetLayerVisible(int layer, bool visible) {
  if (IsLayer(layer)) animation_->LayerShown[static_cast<size_t>(layer)] = visible ? 1 : 0;
}

bool TImageAnimationBMP::LayerVisible(int layer) const {
  return IsLayer(layer) && animation_->LayerShown[static_cast<size_t>(layer)] != 0;
}

void TImageAnimationBMP::SetJumpGuard(int entry, bool on) {
  if (IsJumpSlot(entry)) animation_->JumpGuards[static_cast<size_t>(entry)] = on ? 1 : 0;
}

bool TImageAnimationBMP::JumpGuard(int entry) const {
  return IsJumpSlot(entry) && animation_->JumpGuards[static_cast<size_t>(entry)] != 0;
}

void TImageAnimationBMP::SetJumpTarget(int entry, uint8_t value) {
  if (IsJumpSlot(entry)) animation_->JumpTargets[static_cast<size_t>(entry)] = value;
}

uint8_t TImageAnimationBMP::JumpTarget(int entry) const {
  return IsJumpSlot(entry) ? animation_->JumpTargets[static_cast<size_t>(entry)] : 255;
}

int TImageAnimationBMP::Length() const {
  return static_cast<int>(std::min<uint32_t>(animation_->Data().Length, INT32_MAX));
}

// Returns false, and leaves width and height untouched, for a negative index, an index with no
// entry, or an entry without a picture.
bool TImageAnimationBMP::ImageSize(int index, int& width, int& height) const {
  const TABMPImageData10* entry = index >= 0 ? animation_->Images().Entry(static_cast<size_t>(index)) : nullptr;
  const TARGB8888* picture = entry ? entry->GetImage() : nullptr;
  if (picture == nullptr) return false;
  width = picture->GetWidth();
  height = picture->GetHeight();
  return true;
}

void TImageAnimationBMP::Update(TARGB8888CellDraw* target, int time, bool absolute, float depth,
                                const Matrix4& local) {
  // Kept before the animation advances because the PushHitArea calls that follow this update need
  // the same placement.
  local_ = local;
  animation_->Update(target, time, local, depth, absolute, 0);
}

void TImageAnimationBMP::PushHitArea(const std::array<float, 8>& corners, float depth) {
  // The corners are the object's own; the areas the layers declare are placed on the screen,
  // so they go through the same placement.
  THitArea area;
  // Corner i is (corners[i], corners[i+4]). For example, {l, r, r, l, t, t, b, b} yields (l,t),
  // (r,t), (r,b), (l,b).
  for (size_t i = 0; i < 4; ++i) {
    const Vector3 p = VectorTransform({corners[i], corners[i + 4], 0}, local_);
    area.X[i] = p.x;
    area.Y[i] = p.y;
  }
  area.Depth = depth;
  // Tags the area with this animation so the animation's hit test can tell the object's own areas
  // apart.
  area.Owner = animation_.get();
  animation_->HitAreas().Push(area);
}

bool TImageAnimationBMP::HitTest(int x, int y) const {
  return animation_->HitTest(static_cast<float>(x), static_cast<float>(y));
}

void TImageAnimationBMP::Draw(TARGB8888CellDraw* target, const Matrix4& matrix, uint8_t filter, int blend,
                              int alpha, float depth) {
  // Without a target nothing is drawn and the animation is not called.
  if (target == nullptr) return;
  TAnimationDrawArgs args;
  args.Target = target;
  args.Matrix = matrix;
  args.ZScale = 1.0f;
  // The object's depth is the base priority, and blend and filter replace the layers' own
  // settings. The colour fields are neutral: white multiply, nothing added.
  args.PriorityBase = depth;
  args.Opacity = alpha;
  args.ExplicitTime = -1;
  args.MulColor = 0xFFFFFF;
  args.AddColor = 0;
  args.BlendOverride = static_cast<uint8_t>(blend);
  args.FilterOverride = filter;
  animation_->Draw(args);
}

// Copies every array wholesale, including the time carry, so a restore gets back exactly these
// values.
TImageAnimation::PlayState TImageAnimationBMP::GetPlayState() const {
  const TAnimationBMP& a = *animation_;
  PlayState s;
  s.times = a.LayerTime;
  s.delays = a.LayerDelay;
  s.shown = a.LayerShown;
  s.guards = a.JumpGuards;
  s.targets = a.JumpTargets;
  s.carry = a.TimeCarry;
  return s;
}

void TImageAnimationBMP::RestorePlayState(int motion, const PlayState& s) {
  TAnimationBMP& a = *animation_;
  // The motion is selected before the values are written, so the restored times, delays, flags and
  // carry are the last values written.
  a.SetMotion(motion, true);
  a.LayerTime = s.times;
  a.LayerDelay = s.delays;
  a.LayerShown = s.shown;
  a.JumpGuards = s.guards;
  a.JumpTargets = s.targets;
  a.TimeCarry = s.carry;
  // Runs after all values are in place, so the keys already in force count as seen and their entry
  // events do not fire again.
  a.RefreshLayers();
}

}  // namespace kel
