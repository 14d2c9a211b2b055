/*
 * Builds a scroll bar or gauge from three display parts, a thumb, a track and a fill, each made by
 * the part maker and driven together. A value in 0..max is turned by Layout into the thumb's place
 * along the track and into a time in the fill's animation. A change can slide over SlideTime.
 * Update advances the bar's own move, fade and slide, then lays out the parts and updates them.
 * Mouse drags over the track set the value, and SaveToStream and LoadFromStream keep the same
 * order of blocks: the bar's record, the fill-name record, then the thumb's, track's and fill's
 * own streams.
 */
#include "scene/ImageScrollBar.h"

#include <algorithm>

#include "foundation/MiscMath.h"
#include "foundation/RecordBlock.h"
#include "scene/ImageAnimation.h"

namespace kel {

namespace {

// The saved block's fields.
namespace bar_field {
// Byte offsets in the saved record, each following from the width of the one before. For example,
// the thumb name at 20 plus its 128-byte field puts the track name at 148, and the three 4-byte
// move starts at 581 end at the move time at 593.
constexpr size_t kPosition = 0, kAlpha = 12, kVertical = 16, kThumbName = 20, kTrackName = 148, kValue = 276,
                 kMax = 280, kMasks = 568, kDragMarker = 576, kMoveStart = 581, kMoveTarget = 593, kMoveTime = 605,
                 kFade = 613, kMoveMode = 629, kLocked = 630, kSlide = 631, kFormat = 643;
// Width of each name field, the fill record's included.
constexpr size_t kNameField = 128;
// The scripts' slots, kept in bytes the form leaves unused (zero in older saves, which load
// as a fresh bar's slots): four integers, four texts of 64 characters, blocks-below.
constexpr size_t kUserInts = 284, kUserStrs = 300, kUserStrField = 65, kBlocksBelow = 560;
}  // namespace bar_field

// BarProgress 0..1024 of a timed change with `left` of `duration` ms to go.
int BarProgress(int left, int duration) {
  // A zero or negative duration counts as finished, which also keeps the division below from
  // dividing by zero.
  if (duration < 1) return 1024;
  // Example: 250 ms left of 1000 gives 1024 - 256 = 768. The 64-bit product keeps a large left
  // from overflowing.
  return static_cast<int>(1024 - int64_t{left} * 1024 / duration);
}

// Script positions wrap in 32 bits like every script integer.
int Wrap(int64_t v) { return static_cast<int>(v); }

// n / d rounded to the nearest integer, halves to the even one (d > 0).
int64_t DivideHalfEven(int64_t n, int64_t d) {
  int64_t q = n / d, r = n % d;
  // Turns truncation toward zero into floor division so that r lies in 0..d-1. For example, -3/2
  // starts as q -1, r -1 and becomes q -2, r 1.
  if (r < 0) --q, r += d;
  // For example, 5/2 gives q 2, r 1, an exact half with q even, so 2 is kept; 7/2 gives q 3, r 1
  // and rounds to 4.
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

}  // namespace

// The thumb's hit test is bound to the track before Reset gives every field a fresh bar's value.
TImageScrollBar::TImageScrollBar(const PartMaker& makePart)
    : makePart_(makePart), thumb_(makePart()), track_(makePart()), fill_(makePart()) {
  BindThumb();
  Reset();
}

// The thumb answers wherever the pointer is over the track.
void TImageScrollBar::BindThumb() {
  // The lambda reads track_ when it is called. A thumb made anew (as in LoadFromStream) has no
  // handler until this runs again.
  thumb_->OnHitTest = [this](uint32_t eventBit, int x, int y) { return track_->HitTest(eventBit, x, y); };
}

void TImageScrollBar::Reset() {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->Reset();
  // The fill's time is set only by Layout, never by its own playing.
  fill_->Paused = true;
  // End above start keeps the drag divisor positive before any Measure.
  trackStart_ = 0, trackEnd_ = 1;
  thumbWidth_ = thumbHeight_ = trackWidth_ = trackHeight_ = 0;
  // No earlier point, so the first held-button event is always handled.
  lastDragX_ = lastDragY_ = kNoDragPoint;
  x_ = y_ = z_ = 0;
  vertical_ = false;
  thumbName_.clear(), trackName_.clear(), fillName_.clear();
  value_ = 0, max_ = 100;
  SetMouseMask(255);
  SetOutputMask(255);
  DragMarker = 0;
  SlideTime = 0;
  slideLeft_ = slideStart_ = 0;
  BlocksBelow = 0;
  UserInts.fill(0);
  for (std::string& s : UserStrs) s.clear();
  // The target is set first because SetAlpha starts from the previous target.
  fadeTarget_ = 255;
  fadeLeft_ = fadeDuration_ = 0;
  SetAlpha(255, 0);
  moveMode_ = 1;
  moveStart_.fill(0), moveTarget_.fill(0);
  // A time of 0 puts start, target and position at the origin and lays out the parts.
  MoveTo(0, 0, 0, 0);
  locked_ = false;
}

// Reset comes first, so position, value, max and the scripts' slots return to defaults. All three
// loads run even when one fails, and the names are recorded either way.
bool TImageScrollBar::LoadImages(std::string_view thumb, std::string_view track, bool vertical, std::string_view fill) {
  Reset();
  vertical_ = vertical;
  const bool thumbOk = thumb_->LoadImages(thumb);
  const bool trackOk = track_->LoadImages(track);
  const bool fillOk = fill_->LoadImages(fill);
  thumbName_ = thumb, trackName_ = track, fillName_ = fill;
  Measure();
  Layout();
  return thumbOk && trackOk && fillOk;
}

void TImageScrollBar::Measure() {
  thumbWidth_ = thumb_->GetWidth(), thumbHeight_ = thumb_->GetHeight();
  trackWidth_ = track_->GetWidth(), trackHeight_ = track_->GetHeight();
  const int thumbSize = vertical_ ? thumbHeight_ : thumbWidth_;
  const int trackSize = vertical_ ? trackHeight_ : trackWidth_;
  // The thumb's centre runs from trackStart_ to trackEnd_ in track-local units. For example, a
  // 200-wide track and a 20-wide thumb give 10..190.
  trackStart_ = thumbSize / 2;
  trackEnd_ = trackSize - thumbSize / 2;
  // A thumb as big as the track, such as 40 on 30 (start 20, end 10), gets an end of start + 1, so
  // the range stays positive.
  if (trackStart_ >= trackEnd_) trackEnd_ = trackStart_ + 1;
}

void TImageScrollBar::Layout() {
  track_->MoveTo(x_, y_, z_, 100, 100, 0, 0);
  // Clamping keeps t within 0..1 if SlideTime was lowered mid-slide. A SlideTime below 1 gives t =
  // 1.
  slideLeft_ = std::min(slideLeft_, SlideTime);
  const float t = SlideTime < 1 ? 1.0f : 1.0f - static_cast<float>(slideLeft_) / static_cast<float>(SlideTime);
  const float shown = TweenEaseOut(static_cast<float>(slideStart_), static_cast<float>(value_), t, 2.0f);
  const float fraction = shown / static_cast<float>(max_);
  // Example: max 100, value 50 with no slide, track 10..190 gives a fraction of 0.5 and an along
  // of 100. A horizontal 20-wide thumb then sits at x_ + 90.
  const int64_t along = RoundHalfAway(fraction * static_cast<float>(trackEnd_ - trackStart_)) + trackStart_;
  // The sums are done in 64 bits and then wrapped to 32, like script integers.
  const int64_t x = x_, y = y_;
  if (vertical_)
    thumb_->MoveTo(Wrap(x + (trackWidth_ - thumbWidth_) / 2), Wrap(y + along - thumbHeight_ / 2), Wrap(z_ + int64_t{10}),
                   100, 100, 0, 0);
  else
    thumb_->MoveTo(Wrap(x + along - thumbWidth_ / 2), Wrap(y + (trackHeight_ - thumbHeight_) / 2),
                   Wrap(z_ + int64_t{10}), 100, 100, 0, 0);
  // The gauge shows the fraction as a time of its animation, which does not run by itself.
  fill_->Paused = true;
  if (TImageAnimation* animation = fill_->Animation())
    animation->SetEveryLayerTime(static_cast<float>(animation->Length()) * fraction);
  fill_->MoveTo(x_, y_, Wrap(z_ + int64_t{5}), 100, 100, 0, 0);
}

void TImageScrollBar::PassAlpha() {
  // The bar fades itself in Update, so the parts take its current alpha at once.
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->SetAlpha(alpha_, 0);
}

void TImageScrollBar::SetPosition(int value, bool animate) {
  // Example: SetPosition(150) with max 100 stores 100.
  const int v = std::clamp(value, 0, max_);
  if (v == value_) {
    // An unchanged value only lays out again: the slide is not restarted and OnChange is not
    // called.
    Layout();
    return;
  }
  slideStart_ = value_;
  value_ = v;
  if (animate) {
    // The slide runs from the old value to the new one over SlideTime. Without animation, the
    // start is set to the value so the thumb jumps.
    slideLeft_ = SlideTime;
  } else {
    slideLeft_ = 0;
    slideStart_ = v;
  }
  Layout();
  // Called after Layout, so the handler sees the thumb already placed.
  if (OnChange) OnChange(*this);
}

void TImageScrollBar::SetPositionSilent(int value) {
  // No OnChange and no slide reset: a running slide now eases toward this value.
  value_ = std::clamp(value, 0, max_);
  Layout();
}

void TImageScrollBar::SetMax(int max) {
  // A max below 1 is ignored, which keeps Layout's divisor positive. A lowered max pulls the value
  // down without OnChange.
  if (max < 1) return;
  max_ = max;
  value_ = std::min(value_, max_);
  Layout();
}

void TImageScrollBar::MoveTo(int x, int y, int z, int time) {
  // The move starts from the current position. With a time above 0, x_, y_ and z_ change only in
  // Update.
  moveStart_ = {x_, y_, z_};
  moveTarget_ = {x, y, z};
  if (time == 0) {
    moveStart_ = moveTarget_;
    x_ = x, y_ = y, z_ = z;
  }
  moveLeft_ = moveDuration_ = time;
  Layout();
}

void TImageScrollBar::SetAlpha(int alpha, int time) {
  // The fade starts from the previous target, not from the current alpha_.
  fadeStart_ = fadeTarget_;
  fadeTarget_ = alpha;
  fadeLeft_ = fadeDuration_ = time;
  if (time == 0) alpha_ = fadeStart_ = alpha;
  PassAlpha();
}

void TImageScrollBar::SetMouseMask(uint32_t mask) {
  // The bar keeps the mask for its own drag test and copies it to each part.
  mouseMask_ = mask;
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->MouseMask = mask;
}

void TImageScrollBar::SetOutputMask(uint32_t mask) {
  outputMask_ = mask;
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->OutputMask = mask;
}

void TImageScrollBar::Enable() {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->Enable();
}

void TImageScrollBar::Disable() {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->Disable();
}

void TImageScrollBar::SetEffectChannel(int channel) {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->SetEffectChannel(channel);
}

void TImageScrollBar::SetSoundChannel(int channel) {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->SetSoundChannel(channel);
}

void TImageScrollBar::SetLocked(bool locked) {
  // Parts are told only when the lock actually changes.
  if (locked == locked_) return;
  locked_ = locked;
  for (TLockImage* part : {track_.get(), thumb_.get(), fill_.get()}) part->SetLocked(locked);
}

bool TImageScrollBar::HitTest(uint32_t eventBit, int x, int y) const {
  // The thumb defers to the track's test, after its own mouse mask, so both tests cover the
  // track's area.
  return thumb_->HitTest(eventBit, x, y) || track_->HitTest(eventBit, x, y);
}

// The fill is remembered and restored with the others, so that a gauge loaded while
// only names were recorded gets its picture too.
void TImageScrollBar::RememberState() {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->RememberState();
}

void TImageScrollBar::RestoreState() {
  for (TLockImage* part : {thumb_.get(), track_.get(), fill_.get()}) part->RestoreState();
  // The restored parts may hold other pictures, so their sizes are measured again. The parts are
  // placed by the next Update.
  Measure();
}

int TImageScrollBar::Interpolate(int s, int e, int p, int mode, bool shake) {
  // Before the start the result is s. At 1024 or later, or for a mode outside 1..8, it is e at
  // once. The strength is fixed at 100.
  if (p < 0) return s;
  if (p > 1023 || mode <= 0 || mode > 8) return e;
  return static_cast<int>(
      RoundHalfAway(TImageLib::Interpolate(static_cast<float>(s), static_cast<float>(e), p, mode, 100, shake)));
}

void TImageScrollBar::Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed) {
  moveLeft_ = std::max(0, moveLeft_ - elapsed);
  const int p = BarProgress(moveLeft_, moveDuration_);
  // x and y follow the move mode with shake; z and alpha always use mode 1 without shake.
  x_ = Interpolate(moveStart_[0], moveTarget_[0], p, moveMode_, true);
  y_ = Interpolate(moveStart_[1], moveTarget_[1], p, moveMode_, true);
  z_ = Interpolate(moveStart_[2], moveTarget_[2], p, 1, false);
  fadeLeft_ = std::max(0, fadeLeft_ - elapsed);
  alpha_ = Interpolate(fadeStart_, fadeTarget_, BarProgress(fadeLeft_, fadeDuration_), 1, false);
  if (slideLeft_ > 0) slideLeft_ = std::max(0, slideLeft_ - elapsed);
  Layout();
  PassAlpha();
  for (TLockImage* part : {track_.get(), thumb_.get(), fill_.get()}) part->Update(target, layerMask, elapsed);
  // The marker set by a drag lasts four updates.
  if (DragMarker > 0) --DragMarker;
}

void TImageScrollBar::Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX,
                           float zoomY, float angle) {
  // The thumb is drawn last, above the fill and the track.
  for (TLockImage* part : {track_.get(), fill_.get(), thumb_.get()})
    part->Draw(target, layerMask, offsetX, offsetY, zoomX, zoomY, angle);
}

void TImageScrollBar::MouseEvent(uint32_t eventBit, uint32_t buttons, int x, int y) {
  // The parts get every event for their own states, even when the bar is locked or the event is
  // masked.
  track_->MouseEvent(eventBit, buttons, x, y);
  thumb_->MouseEvent(eventBit, buttons, x, y);
  if (locked_ || !(mouseMask_ & eventBit)) return;
  if (!(buttons & TImageLib::kLeftButtonHeld)) {
    // Forgetting the point on release lets the next press act even at the same spot.
    lastDragX_ = lastDragY_ = kNoDragPoint;
    return;
  }
  if (x == lastDragX_ && y == lastDragY_) return;
  DragTo(eventBit, x, y);
  lastDragX_ = x, lastDragY_ = y;
}

void TImageScrollBar::DragTo(uint32_t eventBit, int x, int y) {
  // Points off the track's hit area are ignored.
  if (!(mouseMask_ & eventBit) || !track_->HitTest(eventBit, x, y)) return;
  // Points before the start or past the end give 0 or max; clamping first keeps the
  // product in range.
  const int64_t point =
      std::clamp<int64_t>(vertical_ ? int64_t{y} - y_ : int64_t{x} - x_, trackStart_, trackEnd_);
  // Example: track 10..190 and max 100. A point at 100 gives 90*100/180 = 50; a point at 11 gives
  // 0.56, which rounds to 1.
  const int64_t v = DivideHalfEven((point - trackStart_) * max_, int64_t{trackEnd_} - trackStart_);
  if (v == value_) return;
  SetPosition(static_cast<int>(v), true);
  // Set only when the value changed.
  DragMarker = 4;
}

bool TImageScrollBar::SaveToStream(Stream& stream) {
  // The order of blocks here must match LoadFromStream's. The && stops writing at the first
  // failure.
  RecordBlock b(kBlockSize);
  for (size_t i = 0; i < 3; ++i) {
    // Picks x_, y_ and z_ in turn.
    b.SetI32(bar_field::kPosition + 4 * i, std::array{x_, y_, z_}[i]);
    b.SetI32(bar_field::kMoveStart + 4 * i, moveStart_[i]);
    b.SetI32(bar_field::kMoveTarget + 4 * i, moveTarget_[i]);
  }
  b.SetI32(bar_field::kAlpha, alpha_);
  b.SetU8(bar_field::kVertical, vertical_ ? 1 : 0);
  b.SetShortString(bar_field::kThumbName, bar_field::kNameField, thumbName_);
  b.SetShortString(bar_field::kTrackName, bar_field::kNameField, trackName_);
  b.SetI32(bar_field::kValue, value_);
  b.SetI32(bar_field::kMax, max_);
  b.SetU32(bar_field::kMasks, mouseMask_);
  b.SetU32(bar_field::kMasks + 4, outputMask_);
  b.SetI32(bar_field::kDragMarker, DragMarker);
  b.SetI32(bar_field::kMoveTime, moveLeft_);
  b.SetI32(bar_field::kMoveTime + 4, moveDuration_);
  const std::array<int, 4> fade = {fadeStart_, fadeTarget_, fadeLeft_, fadeDuration_};
  for (size_t i = 0; i < 4; ++i) b.SetI32(bar_field::kFade + 4 * i, fade[i]);
  b.SetU8(bar_field::kMoveMode, static_cast<uint8_t>(moveMode_));
  b.SetU8(bar_field::kLocked, locked_ ? 1 : 0);
  b.SetI32(bar_field::kSlide, slideLeft_);
  b.SetI32(bar_field::kSlide + 4, SlideTime);
  b.SetI32(bar_field::kSlide + 8, slideStart_);
  // A nonzero format byte tells Load that a fill record and a fill stream follow. Saves without
  // them read zero here.
  b.SetU8(bar_field::kFormat, 1);
  for (size_t i = 0; i < 4; ++i) {
    b.SetI32(bar_field::kUserInts + 4 * i, UserInts[i]);
    b.SetShortString(bar_field::kUserStrs + bar_field::kUserStrField * i, bar_field::kUserStrField, UserStrs[i]);
  }
  b.SetU8(bar_field::kBlocksBelow, BlocksBelow);
  RecordBlock fill(kFillBlockSize);
  fill.SetShortString(0, bar_field::kNameField, fillName_);
  return b.WriteTo(stream) && fill.WriteTo(stream) && thumb_->SaveToStream(stream) && track_->SaveToStream(stream) &&
         fill_->SaveToStream(stream);
}

// Everything is read into locals and fresh parts before Reset, so a stream that fails returns
// false with the bar unchanged.
bool TImageScrollBar::LoadFromStream(Stream& stream) {
  RecordBlock b(kBlockSize), fillBlock(kFillBlockSize);
  if (!b.ReadFrom(stream)) return false;
  // With format 0 the fill is a fresh part with an empty name.
  const bool withFill = b.U8(bar_field::kFormat) != 0;
  if (withFill && !fillBlock.ReadFrom(stream)) return false;
  std::unique_ptr<TLockImage> thumb = makePart_(), track = makePart_(), fill = makePart_();
  if (!thumb->LoadFromStream(stream) || !track->LoadFromStream(stream)) return false;
  if (withFill && !fill->LoadFromStream(stream)) return false;

  Reset();
  // The old parts are destroyed here, and the new thumb needs its hit-test handler bound again.
  thumb_ = std::move(thumb), track_ = std::move(track), fill_ = std::move(fill);
  BindThumb();
  x_ = b.I32(bar_field::kPosition), y_ = b.I32(bar_field::kPosition + 4), z_ = b.I32(bar_field::kPosition + 8);
  for (size_t i = 0; i < 3; ++i) {
    moveStart_[i] = b.I32(bar_field::kMoveStart + 4 * i);
    moveTarget_[i] = b.I32(bar_field::kMoveTarget + 4 * i);
  }
  // Opacities are 0..255; a damaged record's are brought into that range.
  alpha_ = std::clamp(b.I32(bar_field::kAlpha), 0, 255);
  vertical_ = b.U8(bar_field::kVertical) != 0;
  thumbName_ = b.ShortString(bar_field::kThumbName, bar_field::kNameField);
  trackName_ = b.ShortString(bar_field::kTrackName, bar_field::kNameField);
  fillName_ = withFill ? fillBlock.ShortString(0, bar_field::kNameField) : std::string();
  // A maximum below 1 would leave no fraction to show: the stream gets the least there is.
  max_ = std::max(1, b.I32(bar_field::kMax));
  value_ = std::clamp(b.I32(bar_field::kValue), 0, max_);
  // The masks go to the bar only; each part keeps the mask its own stream held.
  mouseMask_ = b.U32(bar_field::kMasks);
  outputMask_ = b.U32(bar_field::kMasks + 4);
  DragMarker = b.I32(bar_field::kDragMarker);
  moveLeft_ = b.I32(bar_field::kMoveTime);
  moveDuration_ = b.I32(bar_field::kMoveTime + 4);
  fadeStart_ = std::clamp(b.I32(bar_field::kFade), 0, 255);
  fadeTarget_ = std::clamp(b.I32(bar_field::kFade + 4), 0, 255);
  fadeLeft_ = b.I32(bar_field::kFade + 8), fadeDuration_ = b.I32(bar_field::kFade + 12);
  // Stored unchecked: a mode outside 1..8 makes Interpolate return the end at once.
  moveMode_ = b.U8(bar_field::kMoveMode);
  slideLeft_ = b.I32(bar_field::kSlide);
  SlideTime = b.I32(bar_field::kSlide + 4);
  slideStart_ = b.I32(bar_field::kSlide + 8);
  for (size_t i = 0; i < 4; ++i) {
    UserInts[i] = b.I32(bar_field::kUserInts + 4 * i);
    UserStrs[i] = b.ShortString(bar_field::kUserStrs + bar_field::kUserStrField * i, bar_field::kUserStrField);
  }
  // Any nonzero byte becomes 1.
  BlocksBelow = b.U8(bar_field::kBlocksBelow) != 0 ? 1 : 0;
  // The parts' own states do not hold the lock.
  locked_ = b.U8(bar_field::kLocked) != 0;
  for (TLockImage* part : {track_.get(), thumb_.get(), fill_.get()}) part->SetLocked(locked_);
  fill_->Paused = true;
  // The parts are placed and faded at once from the loaded values instead of waiting for the next
  // Update.
  Measure();
  Layout();
  PassAlpha();
  return true;
}

}  // namespace kel
