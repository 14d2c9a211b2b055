/*
 * Implements a display object that moves, scales, fades and plays a layered animation, and
 * switches the animation's motions by state and by the mouse. Pictures and sounds are named by
 * text; each name is resolved through files_ and its bytes fetched from a kept copy, the
 * decoded-picture cache, or the file reader, then handed to the animation. Update counts down the
 * move and fade timers, rebuilds the placement, advances the animation (by elapsed time or by a
 * sound stream's position) and reports motion changes; Draw combines that placement with the view.
 * In names-only mode, loads and state changes only record names. SaveToStream writes a fixed-size
 * block and then trailing sections; LoadFromStream reads both completely before it changes
 * anything.
 */
#include "scene/ImageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "animation/ARGB8888Manager.h"
#include "foundation/CaseFold.h"
#include "foundation/RecordBlock.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"
#include "graphics/ARGB8888.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// The byte limit Cut applies to stored names.
constexpr size_t kMaxNameLength = 127;

// Names beginning "$$$" keep a copy of their bytes with the object, and LoaderName gives them a
// random numeric suffix.
bool IsPrivateName(std::string_view name) { return name.starts_with("$$$"); }

std::string Cut(std::string_view name) {
  // Names are stored in 127-byte fields; never split a double-byte character.
  if (name.size() <= kMaxNameLength) return std::string(name);
  size_t n = 0;
  while (n < name.size()) {
    const auto c = static_cast<uint8_t>(name[n]);
    // Lead bytes in these ranges start a two-byte character that must not be split. For example,
    // 126 single bytes followed by a lead byte stop at 126, because 126+2 exceeds 127.
    const size_t step = ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) ? 2 : 1;
    if (n + step > kMaxNameLength) break;
    n += step;
  }
  return std::string(name.substr(0, n));
}

int Round(float v) { return static_cast<int>(RoundHalfAway(v)); }

// Progress of a move or fade in 1024ths; wide enough for any time a script or a save gives.
int Progress(int left, int duration) {
  // A zero or negative duration counts as finished (1024), which also avoids dividing by zero.
  if (duration < 1) return 1024;
  // With 250 left of 1000, the result is 1024-256 = 768. Time left beyond the duration clamps to
  // -1, which Interpolate treats as the start value.
  return static_cast<int>(std::clamp<int64_t>(1024 - (int64_t{left} * 1024) / duration, -1, 1024));
}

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

// The state motions looked up by LoadImages, in the order of the state constants. A name the
// animation lacks leaves its slot at -1.
const std::array<std::string_view, TImageLib::kStates> TImageLib::kStateNames = {
    "*Enable",          "*Disable",       "*OnMouse",           "*OffMouse",         "*OnMouseDown",
    "*OnClick",         "*OnCheck",       "*OnCheckOnMouse",    "*OnCheckOnMouseDown", "*OnCheckOffMouse",
    "*OnCheckClick",    "*OnLock",        "*OnLockOnMouse",     "*OnLockOnMouseDown", "*OnLockOffMouse",
    "*OffCheck",        "*OffLock",
};

// Reset needs sound_ and animation_ already set, because it pushes speed, volume and channels into
// them.
TImageLib::TImageLib(TSound* sound, std::unique_ptr<TImageAnimation> animation, ImageFiles files)
    : sound_(sound), animation_(std::move(animation)), files_(std::move(files)) {
  TImageLib::Reset();
}

bool TImageLib::NamesOnly() const { return SystemConfig().NamesOnlyMode != 0; }

// p is progress in 1024ths: below 0 returns s, and 1024 or more returns e. A mode outside 1 to 8
// jumps straight to e. k is a strength percentage, so k = 100 gives f = 1. Modes 2 and 5 pass each
// end twice as its own control point.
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
      // The shake is TableRandomFloat(40f) minus 20f, multiplied by (1-t), so it dies away as the
      // move nears its end.
      return shake ? v + (TableRandomFloat(40 * f) - 20 * f) * (1 - t) : v;
    }
    case 7: return TweenEaseOutIn(s, e, t, f);
    default: return TweenEaseInOut(s, e, t, f);
  }
}

// The state motions, layer names and layer copies are always cleared. With keepEntries, the entry
// names, sound names, filters and entry copies survive for the reload that follows.
void TImageLib::ClearPictures(bool keepEntries) {
  if (animation_) animation_->Clear();
  stateMotions_.fill(-1);
  for (std::string& n : layerNames_) n.clear();
  for (PictureCopy& c : layerCopies_) c = {};
  if (keepEntries) return;
  for (auto* a : {&imageNames_, &soundNames_, &filters_})
    for (std::string& s : *a) s.clear();
  for (PictureCopy& c : entryCopies_) c = {};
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
  // 2000 stands for 100% scale: MoveTo stores percent × 0.01 × 2000.
  scaleX_.fill(2000);
  scaleY_.fill(2000);
  depth_.fill(0);
  hitRect_.fill(0);
  displayRect_.fill(0);
  // With time 0, MoveTo snaps start and current values to (0,0,0) at 100% scale and depth 0, and
  // this relies on the arrays zeroed above.
  MoveTo(0, 0, 0, 100, 100, 0, 0);
  // Set first so that SetAlpha(255, 0) starts from 255 and leaves alpha, start and target all at
  // 255.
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
    // The default channels come from the sound system's stream and effect counts. Without a sound
    // system they stay unset here.
    SetSoundChannel(sound_->Streams().GetCount() - 2);
    SetEffectChannel(sound_->Effects().GetCount() - 4);
  }
  // Last, so the remembered state is the defaults just set.
  RememberState();
}

// Each of the six values (x, y, z, scale X, scale Y, depth) runs from its start to its target at
// the shared progress. Only x and y get the shake, and every result is rounded to a whole number.
void TImageLib::RecomputeMove() {
  const int p = Progress(moveLeft_, moveDuration_);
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

// A new move starts from the current values, not from the previous target. For example, 50% scale
// gives rint(0.5 × 2000) = 1000.
void TImageLib::MoveTo(int x, int y, int z, float scaleXPercent, float scaleYPercent, int depth, int time) {
  moveStart_ = position_;
  scaleX_[1] = scaleX_[0];
  scaleY_[1] = scaleY_[0];
  depth_[1] = depth_[0];
  moveTarget_ = {x, y, z};
  scaleX_[2] = static_cast<int>(std::rint(scaleXPercent * 0.01f * 2000));
  scaleY_[2] = static_cast<int>(std::rint(scaleYPercent * 0.01f * 2000));
  depth_[2] = depth;
  // Time 0 makes start equal target, so the move is complete at once.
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
  // The strength is clamped to 0..200, but the mode is not checked; Interpolate sends any mode
  // outside 1..8 straight to the end.
  moveStrength_ = std::clamp(strength, 0, 200);
}

void TImageLib::SetAlpha(int alpha, int time) {
  // A new fade starts from the previous target, not from the alpha currently shown. When time > 0,
  // alpha_ changes only at the next Update.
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

// Uses the move's target and target scale, so it gives where the object ends up. For example, with
// width 100 at scale 2000, target x 300 and a centred anchor, GetX(0) is 250 and GetX(2) is 350.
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

// Shifts by the anchor, scales, then moves to the current position, with depth as negative z. With
// PixelSnap 1, a centred 101-pixel width shifts by 50, not 50.5.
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

// Moves and fades advance even while the object is hidden; only the animation and the motion
// report need it visible.
void TImageLib::Update(TARGB8888CellDraw* target, uint32_t, int elapsed) {
  // In 64 bits: a saved state may hold any time left.
  moveLeft_ = static_cast<int>(std::max<int64_t>(0, int64_t{moveLeft_} - elapsed));
  RecomputeMove();
  fadeLeft_ = static_cast<int>(std::max<int64_t>(0, int64_t{fadeLeft_} - elapsed));
  const int p = Progress(fadeLeft_, fadeDuration_);
  alpha_ = Round(Interpolate(static_cast<float>(fadeStart_), static_cast<float>(fadeTarget_), p, 1, 100, false));
  if (!visible_) {
    // Reset while hidden, so the first visible frame reports the motion again.
    lastReportedMotion_ = -1;
    return;
  }
  BuildLocalMatrix();
  if (animation_) {
    if (soundSync_ && sound_) {
      int64_t t = static_cast<int64_t>(sound_->Streams().GetPosition(soundChannel_));
      // Folds the stream position into the loop. For example, with offset 1000, loop 5000 and
      // position 7500, the result is (6500 % 5000) + 1000 = 2500.
      if (syncLoop_ > 0) t = (t - syncOffset_) % syncLoop_ + syncOffset_;
      animation_->Update(target, static_cast<int>(std::clamp<int64_t>(t, 0, INT32_MAX)), true, current_[2], local_);
    } else {
      // While paused, the animation is updated with zero time, so it redraws without advancing.
      animation_->Update(target, Paused ? 0 : elapsed, false, current_[2], local_);
    }
    // Pushed only when the rectangle has width and height. Its corners are object-space, ordered
    // x0..x3 then y0..y3.
    if (hitRect_[0] != hitRect_[2] && hitRect_[1] != hitRect_[3]) {
      const auto l = static_cast<float>(hitRect_[0]), t = static_cast<float>(hitRect_[1]);
      const auto r = static_cast<float>(hitRect_[2]), b = static_cast<float>(hitRect_[3]);
      animation_->PushHitArea({l, r, r, l, t, t, b, b}, current_[2]);
    }
  }
  const int motion = GetMotionIndex();
  if (motion == lastReportedMotion_) return;
  // Stored before the hook runs, so a motion the hook selects is reported on the next update.
  lastReportedMotion_ = motion;
  // Last: the hook may change the object.
  if (OnMotionChange) OnMotionChange(*this);
}

void TImageLib::Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX, float zoomY,
                     float) {
  // Draws nothing when the layer mask misses OutputMask, the object is hidden, no main picture is
  // named, alpha is 0, or there is no animation.
  if (!(OutputMask & layerMask) || !visible_ || layerNames_[0].empty() || alpha_ == 0 || !animation_) return;
  // With a display rectangle set, the object is drawn only while the mouse lies inside it (offset
  // by the object's left and top) and MouseMask covers the layer.
  if (displayRect_[0] != displayRect_[2] && displayRect_[1] != displayRect_[3]) {
    if (!(MouseMask & layerMask)) return;
    const int x0 = GetX(0), y0 = GetY(0);
    if (mouseX_ < x0 + displayRect_[0] || mouseX_ >= x0 + displayRect_[2] || mouseY_ < y0 + displayRect_[1] ||
        mouseY_ >= y0 + displayRect_[3])
      return;
  }
  // A blend mode outside 0..8 or a filter above 2 falls back to 0.
  const int blend = BlendMode >= 0 && BlendMode <= 8 ? BlendMode : 0;
  const uint8_t filter = DrawFilter <= 2 ? DrawFilter : 0;
  BuildLocalMatrix();
  const float w2 = static_cast<float>(SystemConfig().ScreenWidth) / 2, h2 = static_cast<float>(SystemConfig().ScreenHeight) / 2;
  // Zooms about the screen centre after shifting by the offset, then the object's own placement is
  // applied first.
  const Matrix4 view =
      MatrixMultiply(MatrixMultiply(Translate(offsetX - w2, offsetY - h2, 0), Scale(zoomX, zoomY, 1)), Translate(w2, h2, 0));
  animation_->Draw(target, MatrixMultiply(local_, view), filter, blend, alpha_, current_[2]);
}

bool TImageLib::HitTest(uint32_t eventBit, int x, int y) const {
  if (!(MouseMask & eventBit)) return false;
  // The hook, when set, replaces the animation's test entirely.
  if (OnHitTest) return OnHitTest(eventBit, x, y);
  return animation_ && animation_->HitTest(x, y);
}

void TImageLib::MouseEvent(uint32_t eventBit, uint32_t buttons, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  // The position is recorded for every event, but the state motion changes only while the object
  // is active and MouseMask takes the event.
  if (active_ && (MouseMask & eventBit)) UpdateMouseState(buttons);
}

void TImageLib::UpdateMouseState(uint32_t buttons) {
  const int c = GetMotionIndex();
  if (OnGetMousePoint) OnGetMousePoint(mouseX_, mouseY_);
  // Picks the first of the listed states whose motion exists, otherwise the current motion;
  // SetMotion ignores the current motion, so nothing changes.
  auto first = [&](std::initializer_list<int> slots) {
    for (int s : slots)
      if (stateMotions_[static_cast<size_t>(s)] >= 0) return stateMotions_[static_cast<size_t>(s)];
    return c;
  };
  if (!HitTest(0xFFFFFF, mouseX_, mouseY_)) {
    // Leaving the hit area only matters from the hover or pressed motion, which then go to
    // *OffMouse. Any other motion stays as it is.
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

// In names-only mode the index is remembered as text for RestoreState. Index -1, a name not found,
// is ignored, and so is the current motion unless force is set. Selecting while inactive hides the
// object.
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

// An already active object is only made visible again; its motion is kept. Otherwise *Enable is
// forced even if it is current.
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
    // An active, visible object that has a *Disable motion shows that motion and becomes inactive
    // while staying visible. An active object without one is hidden.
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

// Copies are taken first because the loads and the Enable and SetState calls below rewrite these
// members. Text that parses as a number other than -1 selects by index, as names-only SetMotion
// stored it; anything else is looked up as a name.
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

std::string TImageLib::LoaderName(std::string_view given, bool jpeg) {
  // The loaders choose their decoder by the extension: a copy from a save is a JPEG.
  const std::string named = jpeg ? ChangeFileExt(given, ".jpg") : std::string(given);
  const std::string_view name = named;
  if (!IsPrivateName(name)) return named;
  // The number goes before the extension: the loaders choose their decoder by it.
  const size_t dot = name.find_last_of('.'), sep = name.find_last_of("\\/:");
  // The last dot counts as the extension only if no path separator follows it. For example,
  // "$$$a.png" becomes "$$$a_<n>.png", while "$$$d.x/a" gets the suffix at its end.
  const size_t cut = dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot) ? name.size() : dot;
  std::string out(name.substr(0, cut));
  out.push_back('_');
  out.append(std::to_string(GeneralRandom(0xFFFFFF)));
  out.append(name.substr(cut));
  return out;
}

bool TImageLib::HasCopy(const PictureCopy& copy, std::string_view name) {
  // The names are compared case-folded. An empty copy never matches.
  return !copy.bytes.empty() && CaseFold(name) == CaseFold(copy.name);
}

bool TImageLib::FetchPicture(std::string_view name, const PictureCopy& copy, bool keep, std::string& bytes,
                             bool& jpeg) {
  // Releases the lock left by the previous fetch, so only the picture fetched now is held.
  ARGB8888Manager().Release(cacheLock_);
  jpeg = false;
  if (keep && HasCopy(copy, name)) {
    bytes = copy.bytes;
    jpeg = copy.jpeg;
    return true;
  }
  // A picture already decoded is not read again: the loader finds it in the cache by name,
  // and the lock keeps it there until the loader has it.
  if (name.find("$$$") == std::string_view::npos) {
    if ((cacheLock_ = ARGB8888Manager().Find(name, true, false))) {
      // Empty bytes with a true result mean the loader finds the picture in the cache by name.
      bytes.clear();
      return true;
    }
  }
  // Without a file reader, a picture neither kept nor cached fails.
  return files_.read && files_.read(name, bytes);
}

bool TImageLib::LoadImages(const LayerNames& names, bool force, bool keepEntries) {
  if (NamesOnly()) {
    // In names-only mode only the cut names are recorded, and the remembered state becomes "0",
    // the first motion by index.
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
    // "rect,x1,y1,x2,y2,colour" (compared case-folded) fills a rectangle instead of loading a
    // picture. Missing numbers default to 0, 0, 800 and 600, and the colour to -1.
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
  for (size_t i = 0; i < kLayers; ++i) {
    // A picture the object keeps a copy of needs no file: an engine-made picture may be
    // gone (a save deleted, a game restarted) when a restore or a loaded game asks for it.
    if (names[i].empty()) continue;
    // With keepEntries, a layer whose kept copy has the same name keeps that name unresolved.
    // Otherwise an unresolvable name, or a missing resolver, leaves it empty.
    if (keepEntries && HasCopy(layerCopies_[i], names[i])) resolved[i] = names[i];
    else if (files_.resolve) resolved[i] = files_.resolve(names[i]);
  }
  if (resolved[0].empty()) {
    ClearPictures(keepEntries);
    return false;
  }
  // Without force, nothing is reloaded when no entries or sounds are set and every resolved name
  // equals the current one, unless some name is a "$$$" one.
  if (!force) {
    bool unchanged = true;
    for (size_t i = 0; i < kEntries && unchanged; ++i)
      if (!imageNames_[i].empty() || !soundNames_[i].empty()) unchanged = false;
    for (size_t i = 0; i < kLayers && unchanged; ++i)
      if (resolved[i] != layerNames_[i] || IsPrivateName(resolved[i])) unchanged = false;
    if (unchanged) return true;
  }
  // The old copies are moved out before ClearPictures so that FetchPicture can still serve them;
  // only those fetched again are kept.
  const std::array<PictureCopy, kLayers> oldCopies = std::exchange(layerCopies_, {});
  Hide();
  ClearPictures(keepEntries);
  bool ok = false;
  std::string bytes;
  bool jpeg = false;
  // Only the main picture decides success. If it fails, every layer name is cleared and the other
  // layers are not loaded.
  if (FetchPicture(resolved[0], oldCopies[0], keepEntries, bytes, jpeg) && animation_) {
    if (IsPrivateName(resolved[0])) layerCopies_[0] = {resolved[0], bytes, jpeg};
    MemoryStream main(bytes);
    ok = animation_->Load(LoaderName(resolved[0], jpeg), main);
  }
  if (ok) {
    for (size_t i = 1; i < kLayers; ++i) {
      if (resolved[i].empty() || !FetchPicture(resolved[i], oldCopies[i], keepEntries, bytes, jpeg)) continue;
      if (IsPrivateName(resolved[i])) layerCopies_[i] = {resolved[i], bytes, jpeg};
      MemoryStream layer(bytes);
      // Layers 1 to 7 become image entries 0 to 6. A layer that cannot be fetched is skipped
      // without failing the load.
      animation_->LoadImageEntry(static_cast<int>(i) - 1, LoaderName(resolved[i], jpeg), &layer);
    }
    for (size_t i = 0; i < kLayers; ++i) layerNames_[i] = Cut(resolved[i]);
  } else {
    for (std::string& n : layerNames_) n.clear();
  }
  // Looked up after every load, so a motion missing from the new animation becomes -1.
  for (size_t s = 0; s < kStates; ++s) stateMotions_[s] = FindMotion(kStateNames[s]);
  ARGB8888Manager().Release(cacheLock_);
  if (animation_) {
    // Volume and type are set again because the load replaced the animation's content.
    animation_->SetVolume(volume_);
    animation_->SetVolumeType(volumeType_);
  }
  ApplyImageFilters();
  return ok;
}

bool TImageLib::LoadColorRect(int x1, int y1, int x2, int y2, uint32_t argb) {
  char name[96];
  // The rectangle is turned into its layer-name text, so the name records it and restores and
  // saved games rebuild it.
  std::snprintf(name, sizeof name, "rect,%d,%d,%d,%d,$%.8x", x1, y1, x2, y2, argb);
  return LoadImages(LayerNames{name}, true, false);
}

// Valid indices are 0 to kEntries-1. "@" marks a cleared entry, and names-only mode records an
// empty name as "@".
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
    entryCopies_[i] = {};
    return true;
  }
  const std::string resolved = keep && HasCopy(entryCopies_[i], name) ? std::string(name)
                               : files_.resolve                       ? files_.resolve(name)
                                                                      : std::string();
  std::string bytes;
  bool jpeg = false;
  // Refused when the name cannot be resolved, there is no animation, or the bytes cannot be
  // fetched; the stored name and copy then stay as they were.
  if (resolved.empty() || !animation_ || !FetchPicture(resolved, entryCopies_[i], keep, bytes, jpeg)) return false;
  MemoryStream stream(bytes);
  const bool loaded = animation_->LoadImageEntry(index, LoaderName(resolved, jpeg), &stream);
  // The cache lock is held only until the loader has taken the picture.
  ARGB8888Manager().Release(cacheLock_);
  if (!loaded) return false;
  imageNames_[i] = resolved;
  // Only "$$$" pictures keep their bytes. Loading any other name drops a previous copy.
  entryCopies_[i] = IsPrivateName(resolved) ? PictureCopy{resolved, std::move(bytes), jpeg} : PictureCopy{};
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
  // Sounds keep no copy: each load resolves and reads the file again, and the third parameter is
  // unused.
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
  // The filter is stored even in names-only mode, so a later load applies it.
  if (!NamesOnly()) ApplyImageFilters();
}

std::string TImageLib::GetImageFilter(int index) const {
  return index < 0 || index >= kEntries ? std::string() : filters_[static_cast<size_t>(index)];
}

void TImageLib::ApplyImageFilters() {
  if (!animation_) return;
  // A filter set for the entry wins. Otherwise entries 0 to 15 get DefaultFilters, and higher
  // entries without one keep the animation's filter.
  const int n = std::min(animation_->ImageEntryCount(), kEntries);
  for (int i = 0; i < n; ++i) {
    const std::string& own = filters_[static_cast<size_t>(i)];
    if (!own.empty()) animation_->SetImageFilter(i, own);
    else if (i < 16) animation_->SetImageFilter(i, DefaultFilters[static_cast<size_t>(i)]);
  }
}

std::string TImageLib::GetImageEntryName(int index) const {
  // "@" (cleared) is reported as an empty name.
  if (index < 0 || index >= kEntries || imageNames_[static_cast<size_t>(index)] == "@") return {};
  return imageNames_[static_cast<size_t>(index)];
}

std::string TImageLib::GetSoundEntryName(int index) const {
  if (index < 0 || index >= kEntries || soundNames_[static_cast<size_t>(index)] == "@") return {};
  return soundNames_[static_cast<size_t>(index)];
}

// Negative percentages become 0, and 0 passes factor 1.0, the same as 100. For example, 150 gives
// 1.5.
void TImageLib::SetSpeed(int percent) {
  speed_ = std::max(0, percent);
  if (animation_) animation_->SetSpeed(speed_ == 0 ? 1.0f : static_cast<float>(speed_) / 100.0f);
}

void TImageLib::SetVolume(int volume) {
  // Kept because LoadImages reapplies volume and volume type after every load.
  volume_ = volume;
  if (animation_) animation_->SetVolume(volume);
}

void TImageLib::SetVolumeType(int type) {
  volumeType_ = type;
  if (animation_) animation_->SetVolumeType(type);
}

void TImageLib::SetSoundChannel(int channel) {
  // Update also reads this channel's stream position while sound sync is on.
  soundChannel_ = channel;
  if (animation_) animation_->SetSoundChannel(channel);
}

void TImageLib::SetEffectChannel(int channel) {
  effectChannel_ = channel;
  if (animation_) animation_->SetEffectChannel(channel);
}

// While on, Update drives the animation from the stream position, folded into the loop when loop >
// 0.
void TImageLib::SetSoundSync(bool on, int offset, int loop) {
  soundSync_ = on;
  syncOffset_ = offset;
  syncLoop_ = loop;
}

// ---- the saved state

namespace {

// Offsets in the state block.
namespace off {
// Byte offsets in the state block. The 256 layer times start at 10, so the delays start at 10+1024
// = 1034 and end at 2058, where the position begins.
constexpr size_t kVisible = 0, kActive = 1, kVolume = 2, kMotion = 6, kLayerTimes = 10, kLayerDelays = 1034;
constexpr size_t kPosition = 2058, kAlpha = 2070, kStreamChannel = 2074, kEffectChannel = 2078;
constexpr size_t kHitRect = 2338, kMousePoint = 2354, kDisplayRect = 2362, kMoveStart = 2378, kMoveTarget = 2390;
// The four user integers sit in the 16 bytes just before the user strings.
constexpr size_t kMoveTime = 2402, kFade = 2410, kMoveMode = 2426, kUserInts = 2443 - 16, kUserStrs = 2443;
constexpr size_t kAnchor = 2699, kMouseMask = 2707, kOutputMask = 2711, kSelectPoint = 2715, kLastMotion = 2723;
constexpr size_t kPaused = 2727, kCopyFlags = 3112, kPercentage = 3120, kSoundSync = 3124, kSyncLoop = 3125;
constexpr size_t kSyncOffset = 3129, kSpeed = 3133, kVolumeType = 3142, kStrength = 3146, kScaleX = 3150;
constexpr size_t kScaleY = 3162, kFormatFlag = 3570, kVersion = 3571, kBlend = 3572, kFilter = 3576;
constexpr size_t kMatrix = 3577, kDepth = 3641, kPixelSnap = 3653, kGuards = 3654, kTargets = 3686, kCarry = 3718;
// The eight layer names, in layer order.
constexpr std::array<size_t, 8> kLayerNames = {2082, 2210, 2728, 2856, 2984, 3186, 3314, 3442};
}  // namespace off

// Each layer name takes 128 bytes and each user string 64; there are 256 layer entries.
constexpr size_t kNameField = 128, kUserStrField = 64, kLayerBytes = 256;

void PutInts(RecordBlock& b, size_t offset, std::initializer_list<int32_t> values) {
  for (int32_t v : values) {
    b.SetI32(offset, v);
    offset += 4;
  }
}

int32_t IntAt(const RecordBlock& b, size_t offset, size_t index) { return b.I32(offset + 4 * index); }

// Text longer than kMaxStreamString is cut before it is written.
void WriteText(Stream& stream, std::string_view text) { WriteStreamString(&stream, text.substr(0, kMaxStreamString)); }

// A picture copy: u32 byte count, then the bytes (bounded by what the stream holds).
bool ReadCounted(Stream& stream, std::string& bytes) {
  uint32_t n = 0;
  return stream.ReadU32(n) && stream.ReadBytes(bytes, n);
}

}  // namespace

std::string TImageLib::CopyAsJpeg(const PictureCopy& copy) {
  // Every other copy is decoded, with its name choosing the decoder, and re-encoded at quality 90.
  // A decode or encode failure yields an empty string, saved as zero bytes.
  if (copy.jpeg) return copy.bytes;  // kept as it came: a second save writes the same bytes
  TARGB8888 picture;
  try {
    MemoryStream in(copy.bytes);
    picture.LoadFromStream(&in, copy.name);
  } catch (const ImageLoadError&) {
    return {};
  }
  MemoryStream out;
  return picture.SaveToJpegStream(&out, 90) ? out.TakeBytes() : std::string();
}

// Writes the fixed block and then, in this order: the 16 default filters; the flagged layer
// copies; each entry's name with a counted copy; the sound names; the filters; and the 256 shown
// bytes. LoadFromStream reads them in exactly this order.
bool TImageLib::SaveToStream(Stream& stream) {
  BuildLocalMatrix();  // as the next draw will have it, moved or not since the last frame
  RecordBlock b(kStateBlockSize);
  TImageAnimation::PlayState play;
  int motion = currentMotion_;
  // Without an animation, motion and speed come from this object, and speed 0 is saved as factor
  // 1.0, matching SetSpeed.
  float factor = static_cast<float>(speed_ == 0 ? 100 : speed_) / 100.0f;
  if (animation_) {
    play = animation_->GetPlayState();
    motion = animation_->CurrentMotion();
    factor = animation_->Speed();
  }
  b.SetU8(off::kVisible, visible_ ? 1 : 0);
  b.SetU8(off::kActive, active_ ? 1 : 0);
  b.SetI32(off::kVolume, volume_);
  b.SetI32(off::kMotion, motion);
  for (size_t i = 0; i < kLayerBytes; ++i) {
    b.SetI32(off::kLayerTimes + 4 * i, RoundToInt32(play.times[i]));
    b.SetI32(off::kLayerDelays + 4 * i, RoundToInt32(play.delays[i]));
  }
  PutInts(b, off::kPosition, {position_[0], position_[1], position_[2]});
  b.SetI32(off::kAlpha, alpha_);
  b.SetI32(off::kStreamChannel, soundChannel_);
  b.SetI32(off::kEffectChannel, effectChannel_);
  for (size_t i = 0; i < kLayers; ++i) b.SetShortString(off::kLayerNames[i], kNameField, layerNames_[i]);
  PutInts(b, off::kHitRect, {hitRect_[0], hitRect_[1], hitRect_[2], hitRect_[3]});
  PutInts(b, off::kMousePoint, {mouseX_, mouseY_});
  PutInts(b, off::kDisplayRect, {displayRect_[0], displayRect_[1], displayRect_[2], displayRect_[3]});
  PutInts(b, off::kMoveStart, {moveStart_[0], moveStart_[1], moveStart_[2]});
  PutInts(b, off::kMoveTarget, {moveTarget_[0], moveTarget_[1], moveTarget_[2]});
  PutInts(b, off::kMoveTime, {moveLeft_, moveDuration_});
  PutInts(b, off::kFade, {fadeStart_, fadeTarget_, fadeLeft_, fadeDuration_});
  b.SetU8(off::kMoveMode, static_cast<uint8_t>(moveMode_));
  for (size_t i = 0; i < 4; ++i) {
    b.SetI32(off::kUserInts + 4 * i, UserInts[i]);
    b.SetShortString(off::kUserStrs + kUserStrField * i, kUserStrField, UserStrs[i]);
  }
  PutInts(b, off::kAnchor, {anchorX_, anchorY_});
  b.SetU32(off::kMouseMask, MouseMask);
  b.SetU32(off::kOutputMask, OutputMask);
  PutInts(b, off::kSelectPoint, {selectX_, selectY_});
  b.SetI32(off::kLastMotion, lastReportedMotion_);
  b.SetU8(off::kPaused, Paused ? 1 : 0);
  // Tells the reader which layers have a copy following in the stream.
  for (size_t i = 0; i < kLayers; ++i) b.SetU8(off::kCopyFlags + i, layerCopies_[i].bytes.empty() ? 0 : 1);
  // Pairs with StoredOrDefault when loading, which puts back 100 for a stored zero.
  b.SetI32(off::kPercentage, ZeroAsMinusOne(RoundToInt32(factor * 100)));
  b.SetU8(off::kSoundSync, soundSync_ ? 1 : 0);
  b.SetI32(off::kSyncLoop, syncLoop_);
  b.SetI32(off::kSyncOffset, syncOffset_);
  b.SetI32(off::kSpeed, speed_);
  // Stored plus one. For example, type 2 is saved as 3, and loading maps a stored 0 to type 2.
  b.SetI32(off::kVolumeType, static_cast<int32_t>(static_cast<uint32_t>(volumeType_) + 1));
  b.SetI32(off::kStrength, ZeroAsMinusOne(moveStrength_));
  for (size_t i = 0; i < 3; ++i) {
    b.SetI32(off::kScaleX + 4 * i, ZeroAsMinusOne(scaleX_[i]));
    b.SetI32(off::kScaleY + 4 * i, ZeroAsMinusOne(scaleY_[i]));
  }
  b.SetU8(off::kFormatFlag, 1);
  // Loading reads the guards and targets only when this version is 2 or more.
  b.SetU8(off::kVersion, kStreamVersion);
  b.SetI32(off::kBlend, BlendMode);
  b.SetU8(off::kFilter, DrawFilter);
  for (size_t i = 0; i < 16; ++i) b.SetF32(off::kMatrix + 4 * i, local_[i]);
  PutInts(b, off::kDepth, {depth_[0], depth_[1], depth_[2]});
  b.SetU8(off::kPixelSnap, PixelSnap);
  for (size_t i = 0; i < 32; ++i) {
    b.SetU8(off::kGuards + i, play.guards[i]);
    b.SetU8(off::kTargets + i, play.targets[i]);
  }
  b.SetI32(off::kCarry, RoundToInt32(play.carry));

  try {
    if (!b.WriteTo(stream)) return false;
    for (const std::string& f : DefaultFilters) WriteText(stream, f);
    for (const PictureCopy& copy : layerCopies_) {
      if (copy.bytes.empty()) continue;
      // The name is written with ".jpg" because the bytes that follow are JPEG.
      const std::string jpeg = CopyAsJpeg(copy);
      WriteText(stream, ChangeFileExt(copy.name, ".jpg"));
      stream.WriteU32(static_cast<uint32_t>(jpeg.size()));
      stream.WriteBytes(jpeg);
    }
    for (size_t i = 0; i < kEntries; ++i) {
      const PictureCopy& copy = entryCopies_[i];
      if (copy.bytes.empty()) {
        // Entries without a copy still write their name and a zero count, so every entry takes the
        // same form in the stream.
        WriteText(stream, imageNames_[i]);
        stream.WriteU32(0);
        continue;
      }
      const std::string jpeg = CopyAsJpeg(copy);
      WriteText(stream, ChangeFileExt(imageNames_[i], ".jpg"));
      stream.WriteU32(static_cast<uint32_t>(jpeg.size()));
      stream.WriteBytes(jpeg);
    }
    for (const std::string& n : soundNames_) WriteText(stream, n);
    for (const std::string& f : filters_) WriteText(stream, f);
    std::array<uint8_t, kLayerBytes> shown = play.shown;
    return stream.WriteAll(shown.data(), shown.size());
  } catch (const StreamStringTooLong&) {
    return false;
  }
}

// Nothing is changed until the whole record, trailing sections included, has been read. The
// members are then set, and the pictures reload through the kept copies.
bool TImageLib::LoadFromStream(Stream& stream) {
  // Everything is read first: a stream that ends early changes nothing.
  RecordBlock b(kStateBlockSize);
  if (!b.ReadFrom(stream)) return false;
  std::array<std::string, 16> defaults;
  for (std::string& f : defaults)
    if (!ReadStreamString(stream, f)) return false;
  LayerNames names;
  for (size_t i = 0; i < kLayers; ++i) names[i] = b.ShortString(off::kLayerNames[i], kNameField);
  std::array<PictureCopy, kLayers> layerCopies;
  for (size_t i = 0; i < kLayers; ++i) {
    if (b.U8(off::kCopyFlags + i) != 1) continue;
    PictureCopy& copy = layerCopies[i];
    if (!ReadStreamString(stream, copy.name) || !ReadCounted(stream, copy.bytes)) return false;
    // The copy belongs to its layer's picture, whatever extension the stream gave it.
    copy.name = names[i].empty() ? ChangeFileExt(copy.name, ".bmp") : names[i];
    copy.jpeg = true;
  }
  std::array<std::string, kEntries> imageNames, soundNames, filters;
  std::array<PictureCopy, kEntries> entryCopies;
  for (size_t i = 0; i < kEntries; ++i) {
    PictureCopy& copy = entryCopies[i];
    if (!ReadStreamString(stream, imageNames[i]) || !ReadCounted(stream, copy.bytes)) return false;
    if (copy.bytes.empty()) continue;
    // The entry name and the copy's name become the same ".bmp" name so LoadImageEntry finds the
    // copy. The JPEG flag then makes LoaderName give the loader ".jpg".
    imageNames[i] = ChangeFileExt(imageNames[i], ".bmp");
    copy.name = imageNames[i];
    copy.jpeg = true;
  }
  for (std::string& n : soundNames)
    if (!ReadStreamString(stream, n)) return false;
  for (std::string& f : filters)
    if (!ReadStreamString(stream, f)) return false;
  TImageAnimation::PlayState play;
  if (!stream.ReadExact(play.shown.data(), play.shown.size())) return false;

  // The pictures, entries and sounds, through the object's own copies.
  const bool current = b.U8(off::kVersion) >= 2;
  DefaultFilters = std::move(defaults);
  layerCopies_ = std::move(layerCopies);
  // Local arrays drive the loops because LoadImageEntry and LoadSoundEntry rewrite these members.
  imageNames_ = imageNames;
  entryCopies_ = std::move(entryCopies);
  soundNames_ = soundNames;
  filters_ = std::move(filters);
  // The pictures load before playback is restored, since RestorePlayState selects a motion in the
  // loaded animation.
  LoadImages(names, true, true);
  for (int i = 0; i < kEntries; ++i)
    if (!imageNames[static_cast<size_t>(i)].empty()) LoadImageEntry(i, imageNames[static_cast<size_t>(i)], true);
  for (int i = 0; i < kEntries; ++i)
    if (!soundNames[static_cast<size_t>(i)].empty()) LoadSoundEntry(i, soundNames[static_cast<size_t>(i)], true);
  ApplyImageFilters();
  SetVolume(b.I32(off::kVolume));
  const int32_t storedType = b.I32(off::kVolumeType);
  SetVolumeType(storedType == 0 ? 2 : static_cast<int32_t>(static_cast<uint32_t>(storedType) - 1));
  SetSoundChannel(b.I32(off::kStreamChannel));
  SetEffectChannel(b.I32(off::kEffectChannel));
  SetSpeed(b.I32(off::kSpeed));

  // The animation's playback as it was.
  currentMotion_ = b.I32(off::kMotion);
  for (size_t i = 0; i < kLayerBytes; ++i) {
    play.times[i] = static_cast<float>(b.I32(off::kLayerTimes + 4 * i));
    play.delays[i] = static_cast<float>(b.I32(off::kLayerDelays + 4 * i));
  }
  for (size_t i = 0; i < 32; ++i) {
    play.guards[i] = current ? b.U8(off::kGuards + i) : 0;
    play.targets[i] = current ? b.U8(off::kTargets + i) : 255;
  }
  play.carry = static_cast<float>(b.I32(off::kCarry));
  if (animation_) {
    // A stored zero means 100%.
    animation_->SetSpeed(static_cast<float>(StoredOrDefault(b.I32(off::kPercentage), 100)) / 100.0f);
    animation_->RestorePlayState(currentMotion_, play);
  }
  for (size_t i = 0; i < 4; ++i) hitRect_[i] = IntAt(b, off::kHitRect, i);

  // The rest of the block as it was saved.
  visible_ = b.U8(off::kVisible) != 0;
  active_ = b.U8(off::kActive) != 0;
  for (size_t i = 0; i < 3; ++i) {
    position_[i] = IntAt(b, off::kPosition, i);
    moveStart_[i] = IntAt(b, off::kMoveStart, i);
    moveTarget_[i] = IntAt(b, off::kMoveTarget, i);
    // A stored zero scale means 2000, which is 100%.
    scaleX_[i] = StoredOrDefault(IntAt(b, off::kScaleX, i), 2000);
    scaleY_[i] = StoredOrDefault(IntAt(b, off::kScaleY, i), 2000);
    depth_[i] = IntAt(b, off::kDepth, i);
  }
  // Opacities are 0..255; a damaged record's are brought into that range.
  alpha_ = std::clamp(b.I32(off::kAlpha), 0, 255);
  mouseX_ = IntAt(b, off::kMousePoint, 0);
  mouseY_ = IntAt(b, off::kMousePoint, 1);
  for (size_t i = 0; i < 4; ++i) displayRect_[i] = IntAt(b, off::kDisplayRect, i);
  moveLeft_ = IntAt(b, off::kMoveTime, 0);
  moveDuration_ = IntAt(b, off::kMoveTime, 1);
  // The fade ends are brought into 0..255 like alpha.
  fadeStart_ = std::clamp(IntAt(b, off::kFade, 0), 0, 255);
  fadeTarget_ = std::clamp(IntAt(b, off::kFade, 1), 0, 255);
  fadeLeft_ = IntAt(b, off::kFade, 2);
  fadeDuration_ = IntAt(b, off::kFade, 3);
  moveMode_ = b.U8(off::kMoveMode);
  // A stored zero strength means 100, and the result is clamped to 0..200 as SetMoveMode does.
  moveStrength_ = std::clamp(StoredOrDefault(b.I32(off::kStrength), 100), 0, 200);
  for (size_t i = 0; i < 4; ++i) {
    UserInts[i] = b.I32(off::kUserInts + 4 * i);
    UserStrs[i] = b.ShortString(off::kUserStrs + kUserStrField * i, kUserStrField);
  }
  anchorX_ = IntAt(b, off::kAnchor, 0);
  anchorY_ = IntAt(b, off::kAnchor, 1);
  MouseMask = b.U32(off::kMouseMask);
  OutputMask = b.U32(off::kOutputMask);
  selectX_ = IntAt(b, off::kSelectPoint, 0);
  selectY_ = IntAt(b, off::kSelectPoint, 1);
  lastReportedMotion_ = b.I32(off::kLastMotion);
  Paused = b.U8(off::kPaused) != 0;
  SetSoundSync(b.U8(off::kSoundSync) != 0, b.I32(off::kSyncOffset), b.I32(off::kSyncLoop));
  BlendMode = b.I32(off::kBlend);
  DrawFilter = b.U8(off::kFilter);
  PixelSnap = b.U8(off::kPixelSnap);
  // Recomputes the current values from start, target and time left, replacing the position read
  // above, before the placement is rebuilt.
  RecomputeMove();
  BuildLocalMatrix();
  // The restored state becomes the one RestoreState returns to.
  RememberState();
  return true;
}

}  // namespace kel
