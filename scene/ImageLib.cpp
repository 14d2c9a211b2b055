#include "scene/ImageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "animation/ARGB8888Manager.h"
#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "foundation/TextToInteger.h"
#include "sound/Sound.h"

namespace kel {

namespace {

constexpr size_t kMaxNameLength = 127;

bool IsPrivateName(std::string_view name) { return name.starts_with("$$$"); }

std::string Cut(std::string_view name) {
  // Names are stored in 127-byte fields; never split a double-byte character.
  if (name.size() <= kMaxNameLength) return std::string(name);
  size_t n = 0;
  while (n < name.size()) {
    const auto c = static_cast<uint8_t>(name[n]);
    const size_t step = ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) ? 2 : 1;
    if (n + step > kMaxNameLength) break;
    n += step;
  }
  return std::string(name.substr(0, n));
}

int Round(float v) { return static_cast<int>(RoundHalfAway(v)); }

Matrix4 Translate(float x, float y, float z) {
  Matrix4 m;
  MatrixTranslate(m, x, y, z);
  return m;
}

Matrix4 Scale(float x, float y, float z) {
  Matrix4 m;
  MatrixScale(m, x, y, z);
  return m;
}

}  // namespace

const std::array<std::string_view, TImageLib::kStates> TImageLib::kStateNames = {
    "*Enable",          "*Disable",       "*OnMouse",           "*OffMouse",         "*OnMouseDown",
    "*OnClick",         "*OnCheck",       "*OnCheckOnMouse",    "*OnCheckOnMouseDown", "*OnCheckOffMouse",
    "*OnCheckClick",    "*OnLock",        "*OnLockOnMouse",     "*OnLockOnMouseDown", "*OnLockOffMouse",
    "*OffCheck",        "*OffLock",
};

TImageLib::TImageLib(TSound* sound, std::unique_ptr<TImageAnimation> animation, ImageFiles files)
    : sound_(sound), animation_(std::move(animation)), files_(std::move(files)) {
  TImageLib::Reset();
}

bool TImageLib::NamesOnly() const { return SystemConfig().NamesOnlyMode != 0; }

float TImageLib::Interpolate(float s, float e, int p, int mode, int k, bool shake) {
  if (p < 0) return s;
  if (p >= 1024 || mode <= 0 || mode > 8) return e;
  const float t = static_cast<float>(p) / 1024.0f;
  const float f = static_cast<float>(k) * 0.01f;
  switch (mode) {
    case 1: return TweenLinear(s, e, t, f);
    case 2: return TweenBSpline(s, s, e, e, t, f);
    case 3: return TweenEaseOut(s, e, t, f);
    case 4: return TweenEaseIn(s, e, t, f);
    case 5: return TweenHermite(s, s, e, e, t, 1, 1, f);
    case 6: {
      const float v = TweenEaseOut(s, e, t, f);
      return shake ? v + (TableRandomFloat(40 * f) - 20 * f) * (1 - t) : v;
    }
    case 7: return TweenEaseOutIn(s, e, t, f);
    default: return TweenEaseInOut(s, e, t, f);
  }
}

void TImageLib::ClearPictures(bool keepEntries) {
  if (animation_) animation_->Clear();
  stateMotions_.fill(-1);
  for (int i = 0; i < kLayers; ++i) {
    layerNames_[static_cast<size_t>(i)].clear();
    copyNames_[static_cast<size_t>(i)].clear();
    copies_[static_cast<size_t>(i)].clear();
  }
  if (keepEntries) return;
  for (auto* a : {&imageNames_, &imageCopies_, &soundNames_, &filters_})
    for (std::string& s : *a) s.clear();
}

void TImageLib::Reset() {
  ClearPictures(false);
  mouseX_ = mouseY_ = -10000;
  visible_ = active_ = false;
  currentMotion_ = 0;
  lastReportedMotion_ = -1;
  current_.fill(0);
  position_.fill(0);
  moveStart_.fill(0);
  moveTarget_.fill(0);
  scaleX_.fill(2000);
  scaleY_.fill(2000);
  depth_.fill(0);
  hitRect_.fill(0);
  displayRect_.fill(0);
  MoveTo(0, 0, 0, 100, 100, 0, 0);
  fadeTarget_ = 255;
  SetAlpha(255, 0);
  moveMode_ = 1;
  moveStrength_ = 100;
  moveLeft_ = moveDuration_ = fadeLeft_ = fadeDuration_ = 0;
  BlendMode = 0;
  DrawFilter = 0;
  SetSpeed(100);
  SetVolume(256);
  SetVolumeType(2);
  anchorX_ = anchorY_ = 0;
  MouseMask = OutputMask = 255;
  selectX_ = selectY_ = 0;
  Paused = false;
  PixelSnap = 1;
  UserInts.fill(0);
  for (std::string& u : UserStrs) u.clear();
  BlocksBelow = 0;
  TabNumber = 0;
  AlrByte = TmpByte = 0;
  soundSync_ = false;
  syncOffset_ = syncLoop_ = 0;
  for (std::string& f : DefaultFilters) f.clear();
  if (sound_) {
    SetSoundChannel(sound_->Streams().GetCount() - 2);
    SetEffectChannel(sound_->Effects().GetCount() - 4);
  }
  RememberState();
}

void TImageLib::RecomputeMove() {
  const int p = moveDuration_ < 1 ? 1024 : 1024 - (moveLeft_ * 1024) / moveDuration_;
  const std::array<std::pair<int, int>, 6> ends = {{{moveStart_[0], moveTarget_[0]},
                                                    {moveStart_[1], moveTarget_[1]},
                                                    {moveStart_[2], moveTarget_[2]},
                                                    {scaleX_[1], scaleX_[2]},
                                                    {scaleY_[1], scaleY_[2]},
                                                    {depth_[1], depth_[2]}}};
  for (size_t i = 0; i < 6; ++i)
    current_[i] = static_cast<float>(Round(Interpolate(static_cast<float>(ends[i].first),
                                                       static_cast<float>(ends[i].second), p, moveMode_,
                                                       moveStrength_, i < 2)));
  for (size_t i = 0; i < 3; ++i) position_[i] = static_cast<int>(current_[i]);
  scaleX_[0] = static_cast<int>(current_[3]);
  scaleY_[0] = static_cast<int>(current_[4]);
  depth_[0] = static_cast<int>(current_[5]);
}

void TImageLib::MoveTo(int x, int y, int z, float scaleXPercent, float scaleYPercent, int depth, int time) {
  moveStart_ = position_;
  scaleX_[1] = scaleX_[0];
  scaleY_[1] = scaleY_[0];
  depth_[1] = depth_[0];
  moveTarget_ = {x, y, z};
  scaleX_[2] = static_cast<int>(std::rint(scaleXPercent * 0.01f * 2000));
  scaleY_[2] = static_cast<int>(std::rint(scaleYPercent * 0.01f * 2000));
  depth_[2] = depth;
  if (time == 0) {
    moveStart_ = moveTarget_;
    scaleX_[1] = scaleX_[2];
    scaleY_[1] = scaleY_[2];
    depth_[1] = depth_[2];
  }
  moveLeft_ = moveDuration_ = time;
  RecomputeMove();
}

void TImageLib::SetMoveMode(int mode, int strength) {
  moveMode_ = mode;
  moveStrength_ = std::clamp(strength, 0, 200);
}

void TImageLib::SetAlpha(int alpha, int time) {
  fadeStart_ = fadeTarget_;
  fadeTarget_ = alpha;
  fadeLeft_ = fadeDuration_ = time;
  if (time == 0) alpha_ = fadeStart_ = alpha;
}

void TImageLib::SetAlign(int horizontal, int vertical) {
  anchorX_ = horizontal;
  anchorY_ = vertical;
}

int TImageLib::GetWidth() const { return animation_ ? animation_->Width() : 0; }
int TImageLib::GetHeight() const { return animation_ ? animation_->Height() : 0; }

int TImageLib::GetX(int anchor) const {
  const int w = Round(static_cast<float>(GetWidth()) * static_cast<float>(scaleX_[2]) / 2000.0f);
  int x = moveTarget_[0];
  if (anchorX_ == 1) x -= w / 2;
  else if (anchorX_ == 2) x -= w;
  if (anchor == 1) x += w / 2;
  else if (anchor == 2) x += w;
  return x;
}

int TImageLib::GetY(int anchor) const {
  const int h = Round(static_cast<float>(GetHeight()) * static_cast<float>(scaleY_[2]) / 2000.0f);
  int y = moveTarget_[1];
  if (anchorY_ == 1) y -= h / 2;
  else if (anchorY_ == 2) y -= h;
  if (anchor == 1) y += h / 2;
  else if (anchor == 2) y += h;
  return y;
}

void TImageLib::BuildLocalMatrix() {
  const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
  auto offset = [&](int anchor, float size) {
    if (anchor == 1) return PixelSnap == 1 ? std::trunc(size * 0.5f) : size * 0.5f;
    return anchor == 2 ? size : 0.0f;
  };
  local_ = MatrixMultiply(MatrixMultiply(Translate(-offset(anchorX_, w), -offset(anchorY_, h), 0),
                                         Scale(current_[3] / 2000.0f, current_[4] / 2000.0f, 1)),
                          Translate(current_[0], current_[1], -current_[5]));
}

void TImageLib::Update(TARGB8888CellDraw* target, uint32_t, int elapsed) {
  moveLeft_ = std::max(0, moveLeft_ - elapsed);
  RecomputeMove();
  fadeLeft_ = std::max(0, fadeLeft_ - elapsed);
  const int p = fadeDuration_ < 1 ? 1024 : 1024 - (fadeLeft_ * 1024) / fadeDuration_;
  alpha_ = Round(Interpolate(static_cast<float>(fadeStart_), static_cast<float>(fadeTarget_), p, 1, 100, false));
  if (!visible_) {
    lastReportedMotion_ = -1;
    return;
  }
  BuildLocalMatrix();
  if (animation_) {
    if (soundSync_ && sound_) {
      int64_t t = static_cast<int64_t>(sound_->Streams().GetPosition(soundChannel_));
      if (syncLoop_ > 0) t = (t - syncOffset_) % syncLoop_ + syncOffset_;
      animation_->Update(target, static_cast<int>(std::clamp<int64_t>(t, 0, INT32_MAX)), true, current_[2], local_);
    } else {
      animation_->Update(target, Paused ? 0 : elapsed, false, current_[2], local_);
    }
    if (hitRect_[0] != hitRect_[2] && hitRect_[1] != hitRect_[3]) {
      const auto l = static_cast<float>(hitRect_[0]), t = static_cast<float>(hitRect_[1]);
      const auto r = static_cast<float>(hitRect_[2]), b = static_cast<float>(hitRect_[3]);
      animation_->PushHitArea({l, r, r, l, t, t, b, b}, current_[2]);
    }
  }
  lastReportedMotion_ = GetMotionIndex();
}

void TImageLib::Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX, float zoomY,
                     float) {
  if (!(OutputMask & layerMask) || !visible_ || layerNames_[0].empty() || alpha_ == 0 || !animation_) return;
  if (displayRect_[0] != displayRect_[2] && displayRect_[1] != displayRect_[3]) {
    if (!(MouseMask & layerMask)) return;
    const int x0 = GetX(0), y0 = GetY(0);
    if (mouseX_ < x0 + displayRect_[0] || mouseX_ >= x0 + displayRect_[2] || mouseY_ < y0 + displayRect_[1] ||
        mouseY_ >= y0 + displayRect_[3])
      return;
  }
  const int blend = BlendMode >= 0 && BlendMode <= 8 ? BlendMode : 0;
  const uint8_t filter = DrawFilter <= 2 ? DrawFilter : 0;
  BuildLocalMatrix();
  const float w2 = static_cast<float>(SystemConfig().ScreenWidth) / 2, h2 = static_cast<float>(SystemConfig().ScreenHeight) / 2;
  const Matrix4 view =
      MatrixMultiply(MatrixMultiply(Translate(offsetX - w2, offsetY - h2, 0), Scale(zoomX, zoomY, 1)), Translate(w2, h2, 0));
  animation_->Draw(target, MatrixMultiply(local_, view), filter, blend, alpha_, current_[2]);
}

bool TImageLib::HitTest(uint32_t eventBit, int x, int y) const {
  if (!(MouseMask & eventBit)) return false;
  if (OnHitTest) return OnHitTest(eventBit, x, y);
  return animation_ && animation_->HitTest(x, y);
}

void TImageLib::MouseEvent(uint32_t eventBit, uint32_t buttons, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  if (active_ && (MouseMask & eventBit)) UpdateMouseState(buttons);
}

void TImageLib::UpdateMouseState(uint32_t buttons) {
  const int c = GetMotionIndex();
  auto first = [&](std::initializer_list<int> slots) {
    for (int s : slots)
      if (stateMotions_[static_cast<size_t>(s)] >= 0) return stateMotions_[static_cast<size_t>(s)];
    return c;
  };
  if (!HitTest(0xFFFFFF, mouseX_, mouseY_)) {
    if (c >= 0 && (c == stateMotions_[kOnMouse] || c == stateMotions_[kOnMouseDown])) SetMotion(first({kOffMouse}), false);
  } else if (buttons & kLeftButtonHeld) {
    SetMotion(first({kOnMouseDown, kOnMouse}), false);
  } else {
    SetMotion(first({kOnMouse}), false);
  }
}

int TImageLib::FindMotion(std::string_view name) const { return animation_ ? animation_->FindMotion(name) : -1; }

int TImageLib::GetMotionIndex() const { return animation_ ? animation_->CurrentMotion() : currentMotion_; }

std::string TImageLib::GetMotionName() const {
  return animation_ ? animation_->MotionName(animation_->CurrentMotion()) : std::string();
}

void TImageLib::SetMotion(int index, bool force) {
  if (NamesOnly()) {
    rememberedState_ = std::to_string(index);
    return;
  }
  if (index == -1) return;
  if (index == GetMotionIndex() && !force) return;
  if (!active_) Hide();
  if (animation_) animation_->SelectMotion(index);
  currentMotion_ = index;
}

void TImageLib::SetState(std::string_view name, bool force) {
  if (NamesOnly()) {
    rememberedState_ = std::string(name);
    return;
  }
  SetMotion(FindMotion(name), force);
}

void TImageLib::Show() { visible_ = active_ = true; }
void TImageLib::Hide() { visible_ = active_ = false; }

void TImageLib::Enable() {
  if (NamesOnly()) {
    visible_ = active_ = rememberedActive_ = true;
    return;
  }
  if (active_) {
    visible_ = true;
    return;
  }
  visible_ = active_ = true;
  SetState(kStateNames[kEnable], true);
}

void TImageLib::Disable() {
  if (NamesOnly()) {
    visible_ = active_ = rememberedActive_ = false;
    return;
  }
  if (active_) {
    if (visible_ && stateMotions_[kDisable] >= 0) {
      SetState(kStateNames[kDisable], false);
      active_ = false;
    } else {
      Hide();
    }
  } else if (!visible_) {
    Hide();
  }
}

void TImageLib::RememberState() {
  rememberedActive_ = active_;
  rememberedState_ = GetMotionName();
}

void TImageLib::RestoreState() {
  const LayerNames names = layerNames_;
  const bool active = rememberedActive_;
  const std::string state = rememberedState_;
  LoadImages(names, true, true);
  const auto images = imageNames_, sounds = soundNames_;
  for (int i = 0; i < kEntries; ++i)
    if (!images[static_cast<size_t>(i)].empty()) LoadImageEntry(i, images[static_cast<size_t>(i)], true);
  for (int i = 0; i < kEntries; ++i)
    if (!sounds[static_cast<size_t>(i)].empty()) LoadSoundEntry(i, sounds[static_cast<size_t>(i)], true);
  ApplyImageFilters();
  if (active) Enable();
  else Hide();
  int32_t number = 0;
  if (TryTextToInt(state, number) && number != -1) SetMotion(number, true);
  else SetState(state, true);
}

std::string TImageLib::LoaderName(std::string_view name) {
  if (!IsPrivateName(name)) return std::string(name);
  // The number goes before the extension: the loaders choose their decoder by it.
  const size_t dot = name.find_last_of('.'), sep = name.find_last_of("\\/:");
  const size_t cut = dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot) ? name.size() : dot;
  std::string out(name.substr(0, cut));
  out.push_back('_');
  out.append(std::to_string(GeneralRandom(0xFFFFFF)));
  out.append(name.substr(cut));
  return out;
}

bool TImageLib::FetchPicture(std::string_view name, const std::string& copyName, const std::string& copy, bool keep,
                             std::string& bytes) {
  ARGB8888Manager().Release(cacheLock_);
  if (keep && !copy.empty() && CaseFold(name) == CaseFold(copyName)) {
    bytes = copy;
    return true;
  }
  // A picture already decoded is not read again: the loader finds it in the cache by name,
  // and the lock keeps it there until the loader has it.
  if (name.find("$$$") == std::string_view::npos) {
    if ((cacheLock_ = ARGB8888Manager().Find(name, true, false))) {
      bytes.clear();
      return true;
    }
  }
  return files_.read && files_.read(name, bytes);
}

bool TImageLib::LoadImages(const LayerNames& names, bool force, bool keepEntries) {
  if (NamesOnly()) {
    for (int i = 0; i < kLayers; ++i) layerNames_[static_cast<size_t>(i)] = Cut(names[static_cast<size_t>(i)]);
    rememberedState_.assign(1, '0');
    return true;
  }
  if (names[0].empty()) {
    ClearPictures(keepEntries);
    return true;
  }
  {
    const std::string folded = CaseFold(names[0]);
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      const size_t comma = folded.find(',', start);
      fields.push_back(std::string_view(folded).substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (fields.size() == 6 && fields[0] == "rect") {
      ClearPictures(false);
      const auto colour = static_cast<uint32_t>(TextToInt(fields[5], -1));
      if (animation_)
        animation_->LoadColorRect(TextToInt(fields[1], 0), TextToInt(fields[2], 0), TextToInt(fields[3], 800),
                                  TextToInt(fields[4], 600), colour);
      layerNames_[0] = Cut(names[0]);
      return true;
    }
  }
  LayerNames resolved;
  for (size_t i = 0; i < kLayers; ++i)
    if (!names[i].empty() && files_.resolve) resolved[i] = files_.resolve(names[i]);
  if (resolved[0].empty()) {
    ClearPictures(keepEntries);
    return false;
  }
  if (!force) {
    bool unchanged = true;
    for (size_t i = 0; i < kEntries && unchanged; ++i)
      if (!imageNames_[i].empty() || !soundNames_[i].empty()) unchanged = false;
    for (size_t i = 0; i < kLayers && unchanged; ++i)
      if (resolved[i] != layerNames_[i] || IsPrivateName(resolved[i])) unchanged = false;
    if (unchanged) return true;
  }
  const LayerNames oldCopyNames = copyNames_, oldCopies = copies_;
  Hide();
  ClearPictures(keepEntries);
  bool ok = false;
  std::string bytes;
  if (FetchPicture(resolved[0], oldCopyNames[0], oldCopies[0], keepEntries, bytes) && animation_) {
    if (IsPrivateName(resolved[0])) {
      copies_[0] = bytes;
      copyNames_[0] = resolved[0];
    }
    MemoryStream main(bytes);
    ok = animation_->Load(LoaderName(resolved[0]), main);
  }
  if (ok) {
    for (size_t i = 1; i < kLayers; ++i) {
      if (resolved[i].empty() || !FetchPicture(resolved[i], oldCopyNames[i], oldCopies[i], keepEntries, bytes))
        continue;
      if (IsPrivateName(resolved[i])) {
        copies_[i] = bytes;
        copyNames_[i] = resolved[i];
      }
      MemoryStream layer(bytes);
      animation_->LoadImageEntry(static_cast<int>(i) - 1, LoaderName(resolved[i]), &layer);
    }
    for (size_t i = 0; i < kLayers; ++i) layerNames_[i] = Cut(resolved[i]);
  } else {
    for (std::string& n : layerNames_) n.clear();
  }
  for (size_t s = 0; s < kStates; ++s) stateMotions_[s] = FindMotion(kStateNames[s]);
  ARGB8888Manager().Release(cacheLock_);
  if (animation_) {
    animation_->SetVolume(volume_);
    animation_->SetVolumeType(volumeType_);
  }
  ApplyImageFilters();
  return ok;
}

bool TImageLib::LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) {
  char name[96];
  std::snprintf(name, sizeof name, "rect,%d,%d,%d,%d,$%.8x", x1, y1, x2, y2, argb);
  return LoadImages(LayerNames{name}, true, false);
}

bool TImageLib::LoadImageEntry(int index, std::string_view name, bool keep) {
  if (index < 0 || index >= kEntries) return false;
  const auto i = static_cast<size_t>(index);
  if (NamesOnly()) {
    imageNames_[i] = name.empty() ? "@" : std::string(name);
    return true;
  }
  if (name.empty() || name == "@") {
    if (animation_) animation_->LoadImageEntry(index, {}, nullptr);
    imageNames_[i].assign(1, '@');
    imageCopies_[i].clear();
    return true;
  }
  const std::string resolved = files_.resolve ? files_.resolve(name) : std::string();
  std::string bytes;
  if (resolved.empty() || !animation_ || !FetchPicture(resolved, imageNames_[i], imageCopies_[i], keep, bytes))
    return false;
  MemoryStream stream(bytes);
  const bool loaded = animation_->LoadImageEntry(index, LoaderName(resolved), &stream);
  ARGB8888Manager().Release(cacheLock_);
  if (!loaded) return false;
  imageNames_[i] = resolved;
  imageCopies_[i] = IsPrivateName(resolved) ? bytes : std::string();
  ApplyImageFilters();
  return true;
}

bool TImageLib::LoadSoundEntry(int index, std::string_view name, bool) {
  if (index < 0 || index >= kEntries) return false;
  const auto i = static_cast<size_t>(index);
  if (NamesOnly()) {
    soundNames_[i] = name.empty() ? "@" : std::string(name);
    return true;
  }
  if (name.empty() || name == "@") {
    if (animation_) animation_->LoadSoundEntry(index, {}, nullptr);
    soundNames_[i].assign(1, '@');
    return true;
  }
  const std::string resolved = files_.resolve ? files_.resolve(name) : std::string();
  std::string bytes;
  if (resolved.empty() || !files_.read || !files_.read(resolved, bytes) || !animation_) return false;
  MemoryStream stream(bytes);
  if (!animation_->LoadSoundEntry(index, resolved, &stream)) return false;
  soundNames_[i] = resolved;
  return true;
}

void TImageLib::SetImageFilter(int index, std::string_view filter) {
  if (index < 0 || index >= kEntries) return;
  filters_[static_cast<size_t>(index)] = std::string(filter);
  if (!NamesOnly()) ApplyImageFilters();
}

std::string TImageLib::GetImageFilter(int index) const {
  return index < 0 || index >= kEntries ? std::string() : filters_[static_cast<size_t>(index)];
}

void TImageLib::ApplyImageFilters() {
  if (!animation_) return;
  const int n = std::min(animation_->ImageEntryCount(), kEntries);
  for (int i = 0; i < n; ++i) {
    const std::string& own = filters_[static_cast<size_t>(i)];
    if (!own.empty()) animation_->SetImageFilter(i, own);
    else if (i < 16) animation_->SetImageFilter(i, DefaultFilters[static_cast<size_t>(i)]);
  }
}

std::string TImageLib::GetImageEntryName(int index) const {
  if (index < 0 || index >= kEntries || imageNames_[static_cast<size_t>(index)] == "@") return {};
  return imageNames_[static_cast<size_t>(index)];
}

std::string TImageLib::GetSoundEntryName(int index) const {
  if (index < 0 || index >= kEntries || soundNames_[static_cast<size_t>(index)] == "@") return {};
  return soundNames_[static_cast<size_t>(index)];
}

void TImageLib::SetSpeed(int percent) {
  speed_ = std::max(0, percent);
  if (animation_) animation_->SetSpeed(speed_ == 0 ? 1.0f : static_cast<float>(speed_) / 100.0f);
}

void TImageLib::SetVolume(int volume) {
  volume_ = volume;
  if (animation_) animation_->SetVolume(volume);
}

void TImageLib::SetVolumeType(int type) {
  volumeType_ = type;
  if (animation_) animation_->SetVolumeType(type);
}

void TImageLib::SetSoundChannel(int channel) {
  soundChannel_ = channel;
  if (animation_) animation_->SetSoundChannel(channel);
}

void TImageLib::SetEffectChannel(int channel) {
  effectChannel_ = channel;
  if (animation_) animation_->SetEffectChannel(channel);
}

void TImageLib::SetSoundSync(bool on, int offset, int loop) {
  soundSync_ = on;
  syncOffset_ = offset;
  syncLoop_ = loop;
}

}  // namespace kel
