/*
 * Drives a button's look from its checked and locked flags and the mouse, picking among the state
 * slots of the display object's table. Each pick takes the first slot whose motion the animation
 * has. Locked wins over checked. With neither flag set, the button leaves any locked, checked or
 * click look through a release slot, then falls back to the image object's own mouse handling.
 * Clicks, flag changes and save/load build on the message window, whose state is saved first and
 * followed by a fixed block.
 */
#include "scene/ButtonLib.h"

#include "foundation/RecordBlock.h"

namespace kel {

namespace {

// State slots of the display object's table.
namespace slot {
// Indices into the table StateMotion reads; a negative result means the animation lacks that
// state.
constexpr int OffMouse = 3, OnClick = 5, OnCheck = 6, OnCheckOnMouse = 7, OnCheckOnMouseDown = 8, OnCheckOffMouse = 9,
              OnCheckClick = 10, OnLock = 11, OnLockOnMouse = 12, OnLockOnMouseDown = 13, OnLockOffMouse = 14,
              OffCheck = 15, OffLock = 16;
}  // namespace slot

// Byte offsets in the record block: two single-byte flags, then the click marker as a 32-bit value
// at offset 2.
constexpr size_t kChecked = 0, kLocked = 1, kMarker = 2;

}  // namespace

TButtonLib::TButtonLib(TSound* sound, std::unique_ptr<TImageAnimation> animation, ImageFiles files)
    : TMessageLib(sound, nullptr, std::move(animation), std::move(files)) {
  // Captions appear at once and never wait for a page.
  PageWait = 0;
  Instant = 1;
  ShowOnText = 0;
  DefaultSpeed = -1;
  // Runs this class's Reset, which resets the message window too and clears both flags and the
  // marker.
  TButtonLib::Reset();
}

void TButtonLib::Reset() {
  TMessageLib::Reset();
  checked_ = locked_ = false;
  ClickMarker = 0;
}

void TButtonLib::Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed) {
  TMessageLib::Update(target, layerMask, elapsed);
  // Counts down once per update, so a click keeps the marker positive for four updates (4, 3, 2,
  // 1, then 0).
  if (ClickMarker > 0) --ClickMarker;
}

bool TButtonLib::IsOneOf(int motion, std::initializer_list<int> slots) const {
  // A slot whose motion is missing (negative) never matches, even when the current motion is
  // negative.
  for (int s : slots)
    if (StateMotion(s) >= 0 && StateMotion(s) == motion) return true;
  return false;
}

void TButtonLib::Pick(int a, int b, int d) {
  // Tries a, then b, then d; callers repeat a slot when there is no middle choice, and when none
  // exists the current motion stays.
  for (int s : {a, b, d})
    if (StateMotion(s) >= 0) {
      SetMotion(StateMotion(s), false);
      return;
    }
}

void TButtonLib::UpdateMouseState(uint32_t buttons) {
  const int c = GetMotionIndex();
  const bool down = (buttons & kLeftButtonHeld) != 0;
  if (locked_) {
    // Entering the lock look from any other look is forced (second argument true); moves within
    // the locked set go through Pick unforced.
    if (!IsOneOf(c, {slot::OnLock, slot::OnLockOnMouse, slot::OnLockOnMouseDown, slot::OnLockOffMouse}) && StateMotion(slot::OnLock) >= 0)
      SetMotion(StateMotion(slot::OnLock), true);
    // The hit test is given all low 24 event bits rather than a single event's bit.
    if (HitTest(0xFFFFFF, MousePointX(), MousePointY())) {
      if (down) Pick(slot::OnLockOnMouseDown, slot::OnLockOnMouse, slot::OnLock);
      else Pick(slot::OnLockOnMouse, slot::OnLockOnMouse, slot::OnLock);
    } else if (IsOneOf(c, {slot::OnLockOnMouse, slot::OnLockOnMouseDown})) {
      Pick(slot::OnLockOffMouse, slot::OnLockOffMouse, slot::OnLock);
    }
    return;
  }
  if (checked_) {
    if (!IsOneOf(c, {slot::OnCheck, slot::OnCheckOnMouse, slot::OnCheckOnMouseDown, slot::OnCheckOffMouse, slot::OnCheckClick}) &&
        StateMotion(slot::OnCheck) >= 0)
      SetMotion(StateMotion(slot::OnCheck), true);
    if (HitTest(0xFFFFFF, MousePointX(), MousePointY())) {
      if (down) Pick(slot::OnCheckOnMouseDown, slot::OnCheckOnMouse, slot::OnCheck);
      else Pick(slot::OnCheckOnMouse, slot::OnCheckOnMouse, slot::OnCheck);
    } else if (IsOneOf(c, {slot::OnCheckOnMouse, slot::OnCheckOnMouseDown})) {
      Pick(slot::OnCheckOffMouse, slot::OnCheckOffMouse, slot::OnCheck);
    }
    return;
  }
  // Leaving the locked or checked looks, or a finished click, passes through their own
  // release states when the animation has them.
  if (IsOneOf(c, {slot::OnLock, slot::OnLockOnMouse, slot::OnLockOnMouseDown, slot::OnLockOffMouse}))
    Pick(slot::OffLock, slot::OffLock, slot::OffMouse);
  else if (IsOneOf(c, {slot::OnCheck, slot::OnCheckOnMouse, slot::OnCheckOnMouseDown, slot::OnCheckOffMouse, slot::OnCheckClick}))
    Pick(slot::OffCheck, slot::OffCheck, slot::OffMouse);
  else if (IsOneOf(c, {slot::OnClick}))
    Pick(slot::OffMouse, slot::OffMouse, slot::OffMouse);
  // The base mouse handling runs only with neither flag set, after the release step above.
  TImageLib::UpdateMouseState(buttons);
}

bool TButtonLib::Click(uint32_t eventBit, int x, int y) {
  SetMousePoint(x, y);
  // The pointer is recorded first, so it is updated even when the click is refused.
  if (!GetEnabled() || !(MouseMask & eventBit) || locked_ || !HitTest(eventBit, x, y)) return false;
  // A checked button plays its checked-click look; if the look is missing the motion stays, but
  // the click still counts.
  const int look = StateMotion(checked_ ? slot::OnCheckClick : slot::OnClick);
  if (look >= 0) SetMotion(look, true);
  ClickMarker = kClickMarker;
  if (OnClick) OnClick(*this);
  return true;
}

void TButtonLib::SetLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  // Redraws the look for the new flag as if no mouse button were held.
  UpdateMouseState(0);
}

void TButtonLib::SetChecked(bool checked) {
  // Callbacks fire only on a real change, after the look has been updated.
  if (checked == checked_) return;
  checked_ = checked;
  UpdateMouseState(0);
  if (checked_ && OnCheck) OnCheck(*this);
  else if (!checked_ && OnUncheck) OnUncheck(*this);
}

bool TButtonLib::SaveToStream(Stream& stream) {
  if (!TMessageLib::SaveToStream(stream)) return false;
  RecordBlock b(kBlockSize);
  b.SetU8(kChecked, checked_ ? 1 : 0);
  b.SetU8(kLocked, locked_ ? 1 : 0);
  b.SetI32(kMarker, ClickMarker);
  return b.WriteTo(stream);
}

bool TButtonLib::LoadFromStream(Stream& stream) {
  // The block comes after the window's own state: the window's part is read through a
  // scratch window first, so that a stream that ends before the block, or holds a broken
  // window, leaves the button as it was.
  const int64_t start = stream.Position();
  if (!TMessageLib().LoadFromStream(stream)) return false;
  RecordBlock b(kBlockSize);
  if (!b.ReadFrom(stream)) return false;
  const int64_t end = stream.Position();
  // Rewinds and reads the window part again, this time into this button.
  if (stream.Seek(start, SeekOrigin::Begin) != start || !TMessageLib::LoadFromStream(stream)) return false;
  // Moves past the block already read, leaving the stream where a single pass would.
  stream.Seek(end, SeekOrigin::Begin);
  checked_ = b.U8(kChecked) != 0;
  locked_ = b.U8(kLocked) != 0;
  ClickMarker = b.I32(kMarker);
  return true;
}

}  // namespace kel
