/*
 * Polls the platform input device once per engine tick and answers key queries from two key
 * snapshots, the current and the previous poll. Poll copies current_ into previous_, refills
 * current_ from the keyboard and the pending wheel, and stamps changeTime_ for each key that is
 * not held across both polls. Test and GetKeyState read those arrays with the held modifiers. The
 * pointer is mapped from client pixels to game coordinates by the offset and scale from
 * SetTransform. SetMousePos runs the same mapping in reverse. Pointer idle time drives cursor
 * hiding, and SendKey injects keys back through the device.
 */
#include "scene/Input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Window.h"

namespace kel {

namespace {

// Windows virtual keys: 16..18 are Shift, Ctrl and Alt, and 160..165 their left and right forms.
// Matches lets these pass a query that wants no modifiers even while a modifier is held.
bool IsModifierKey(int key) { return (key >= 16 && key <= 18) || (key >= 160 && key <= 165); }

bool IsMouseButton(int key) { return key == 1 || key == 2 || key == 4; }

// Truncation toward zero that saturates instead of overflowing.
int TruncateToInt(double v) {
  // NaN fails both comparisons and maps to 0, since only NaN has v != v; values at or below -2^31
  // saturate to INT32_MIN.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

int ClientToGame(int client, int offset, float inverseScale) {
  // The sum is taken in 64 bits, and adding 0.5 rounds positive results half up. Example: client
  // 100, offset 20, scale 2 gives 120 * 0.5 + 0.5 = 60.5, which becomes 60.
  return TruncateToInt(static_cast<double>(static_cast<int64_t>(client) + offset) * inverseScale + 0.5);
}

}  // namespace

TInput::TInput(platform::InputDevice& device, platform::Clock& clock) : device_(device), clock_(clock) { Reset(); }

void TInput::HandleEvent(const platform::Event& event) {
  device_.HandleEvent(event);
  // The platform's wheel count is turned into the 120-per-notch units that MouseWheel expects.
  if (event.kind == platform::EventKind::Wheel) MouseWheel(event.wheel * 120);
}

void TInput::MouseWheel(int delta) {
  // Only the latest delta is kept until the next poll. A wheel event is dropped while the window
  // is inactive or minimized.
  if (Active()) pendingWheel_ = delta;
}

bool TInput::Active() const { return device_.IsWindowActive() && !device_.IsMinimized(); }

void TInput::Reset() {
  // Stamping every key with the current time means no key counts as repeating right after a reset.
  now_ = lastPoll_ = Now();
  clickCount_ = 0;
  pressX_ = mouseX_;
  pressY_ = mouseY_;
  modifiers_ = 0;
  for (int k = 0; k < kKeyCount; ++k) {
    current_[k] = previous_[k] = 0;
    changeTime_[k] = now_;
  }
  muteTime_ = kMuteMs;
}

void TInput::SetTransform(int offsetX, int offsetY, float scale) {
  offsetX_ = offsetX;
  offsetY_ = offsetY;
  scale_ = scale;
}

void TInput::SetClipRect(int left, int top, int right, int bottom) {
  clipLeft_ = left;
  clipTop_ = top;
  clipRight_ = right;
  clipBottom_ = bottom;
}

void TInput::Poll() {
  ++polls_;
  const bool active = Active();
  // Gaining or losing focus, or being minimized, forgets every key and starts the 150 ms mute.
  if (active != wasActive_) Reset();
  wasActive_ = active;

  now_ = Now();
  std::copy(std::begin(current_), std::end(current_), std::begin(previous_));
  std::fill(std::begin(current_), std::end(current_), 0);

  // Now() keeps 31 bits of the clock. A negative difference lowers the idle time to no less than 0
  // and leaves the mute time unchanged.
  const int32_t passed = static_cast<int32_t>(now_ - lastPoll_);
  idleTime_ = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(idleTime_) + passed, 0, hideDelay_));
  UpdateCursor();
  if (passed > 0) muteTime_ = std::max(muteTime_ - passed, 0);

  if (muteTime_ > 0) {
    // What the keys do while muted is never seen, taps included.
    device_.ForgetChanges();
    // The pointer is still tracked while keys are muted.
    if (active) UpdateMousePosition();
    lastPoll_ = now_;
    return;
  }

  if (active) UpdateMousePosition();
  if (pendingWheel_ > 0) current_[kWheelUp] = 1;
  if (pendingWheel_ < 0) current_[kWheelDown] = 1;
  // The wheel keys are set for this one poll only, since current_ is cleared each poll. Keys 240
  // and 241 are outside the keyboard range read below.
  lastWheel_ = pendingWheel_;
  pendingWheel_ = 0;

  if (active) {
    uint8_t keys[256];
    device_.ReadKeyboard(keys);
    // Lock and IME keys (20..26) and 229..255 are not read.
    for (int k = 0; k < 256; ++k)
      if ((k <= 19 || (k >= 27 && k <= 228)) && (keys[k] & 0x80)) current_[k] = 1;
  }
  // changeTime_ marks when the current hold began. Example: a key pressed at 1000 ms with a 500 ms
  // threshold counts as repeating from the first poll at or after 1500 ms.
  for (int k = 0; k < kKeyCount; ++k)
    if (!(previous_[k] && current_[k])) changeTime_[k] = now_;

  modifiers_ = 0;
  if (device_.IsKeyDown(16)) modifiers_ |= 1;
  if (device_.IsKeyDown(18)) modifiers_ |= 2;
  if (device_.IsKeyDown(17)) modifiers_ |= 4;
  if (current_[1]) modifiers_ |= 8;
  if (current_[2]) modifiers_ |= 16;
  if (current_[4]) modifiers_ |= 32;

  // Kind kPressed is 0, so these are plain button presses. With Ctrl, Alt or Shift held, Matches
  // fails, and such a press neither records the press point nor counts as a click.
  if (GetKeyState(kPressed | 1) || GetKeyState(kPressed | 2) || GetKeyState(kPressed | 4)) {
    pressX_ = mouseX_;
    pressY_ = mouseY_;
    ++clickCount_;
  }
  lastPoll_ = now_;
}

void TInput::UpdateMousePosition() {
  int x = 0, y = 0, width = 0, height = 0;
  device_.GetPointer(x, y);
  device_.GetClientSize(width, height);
  x = std::max(std::min(x, width - 1), 0);
  y = std::max(std::min(y, height - 1), 0);
  // The clip edges are exclusive on the right and bottom, like the client clamp above.
  if (clipLeft_ != clipRight_ && clipTop_ != clipBottom_) {
    if (x < clipLeft_) x = clipLeft_;
    if (x >= clipRight_) x = clipRight_ - 1;
    if (y < clipTop_) y = clipTop_;
    if (y >= clipBottom_) y = clipBottom_ - 1;
  }
  const float inverse = 1.0f / scale_;
  const int gx = ClientToGame(x, offsetX_, inverse);
  const int gy = ClientToGame(y, offsetY_, inverse);
  if (gx != mouseX_ || gy != mouseY_) {
    idleTime_ = 0;
    mouseX_ = gx;
    mouseY_ = gy;
    UpdateCursor();
  }
}

void TInput::UpdateCursor() {
  // The cursor is hidden when scripts turn it off or when the idle time reaches the hide delay. An
  // inactive window always shows it.
  bool show = cursorVisible_ != 0 && !(hideDelay_ > 0 && idleTime_ >= hideDelay_);
  if (!device_.IsWindowActive()) show = true;
  if (show != cursorShown_) {
    cursorShown_ = show;
    device_.ShowPointer(show);
  }
}

bool TInput::Matches(uint32_t code, int key) const {
  // The wanted bits must equal the held set exactly. The held set never contains 0x8000, so a code
  // with that bit never matches.
  const uint32_t wanted = code & 0xF000;
  uint32_t held = 0;
  if (modifiers_ & 4) held |= kCtrl;
  if (modifiers_ & 2) held |= kAlt;
  if (modifiers_ & 1) held |= kShift;
  if (wanted != 0) return wanted == held;
  return held == 0 || IsModifierKey(key);
}

bool TInput::Test(int key, uint32_t kind, uint32_t code, bool clickDistance) const {
  if (key >= kKeyCount || !Matches(code, key)) return false;
  const bool now = current_[key] != 0, before = previous_[key] != 0;
  // The sum is taken in 64 bits so it cannot wrap. A negative threshold counts as 0.
  const bool repeating =
      now && static_cast<uint64_t>(changeTime_[key]) + static_cast<uint64_t>(std::max(repeatThreshold_, 0)) <= now_;
  switch (kind) {
    case kPressed: return now && !before;
    case kReleased:
      if (!(before && !now)) return false;
      // A mouse release counts only if the pointer stayed within 16 game pixels of the press point
      // on both axes.
      if (clickDistance && IsMouseButton(key))
        return std::abs(int64_t{mouseX_} - pressX_) < kClickTolerance &&
               std::abs(int64_t{mouseY_} - pressY_) < kClickTolerance;
      return true;
    case kPressedOrRepeating: return (now && !before) || repeating;
    case kRepeating: return repeating;
    case kDown: return now;
    default: return false;
  }
}

bool TInput::GetKeyState(uint32_t code) const {
  // Kinds above 0x40000 fall to the default case in Test and are false.
  if (code & 0xFFF00000u) return false;
  return Test(static_cast<int>(code & 0xFFF), code & 0xF0000, code, true);
}

std::vector<std::string> TInput::ListKeys(uint32_t kind) const {
  std::vector<std::string> out;
  uint32_t prefix = kind;
  if (current_[16]) prefix |= kShift;
  if (current_[18]) prefix |= kAlt;
  if (current_[17]) prefix |= kCtrl;
  for (int key = 0; key < kKeyCount; ++key) {
    if (key >= 16 && key <= 18) continue;
    // Test gets the bare key, so while Ctrl, Alt or Shift is held, only modifier keys such as
    // 160..165 pass.
    if (Test(key, kind, static_cast<uint32_t>(key), false)) out.push_back(std::to_string(prefix | key));
  }
  if (out.empty()) {
    if (current_[16]) out.push_back("16");
    if (current_[18]) out.push_back("18");
    if (current_[17]) out.push_back("17");
  }
  return out;
}

void TInput::SendKey(uint32_t code) {
  if (code & kCtrl) device_.PostKey(17, true);
  if (code & kAlt) device_.PostKey(18, true);
  if (code & kShift) device_.PostKey(16, true);
  const uint32_t key = code & 0xFFF;
  if (key == kWheelUp || key == kWheelDown) {
    MouseWheel(key == kWheelUp ? 1 : -1);
    return;
  }
  // Keys 256..271 are never posted.
  if (key >= 256) return;
  const uint16_t k = static_cast<uint16_t>(key);
  bool released = true;
  switch (code & 0xF0000) {
    case kPressed:
      device_.PostKey(k, true);
      released = false;
      break;
    case kReleased: device_.PostKey(k, false); break;
    // These kinds post a full tap, down and then up.
    case kPressedOrRepeating:
    case kRepeating:
    case kDown:
      device_.PostKey(k, true);
      device_.PostKey(k, false);
      break;
    default: break;
  }
  // The modifiers go up with the key: left down, they would hold for good and no plain key
  // query would match again.
  if (released) {
    if (code & kShift) device_.PostKey(16, false);
    if (code & kAlt) device_.PostKey(18, false);
    if (code & kCtrl) device_.PostKey(17, false);
  }
}

void TInput::SetMousePos(int x, int y) {
  auto toClient = [&](int game, int offset) {
    // This reverses ClientToGame: client = game * scale - offset. The clip below keeps one pixel
    // in from the left and top edges.
    const double v = std::nearbyint(static_cast<double>(game) * scale_ - offset);
    return TruncateToInt(v);
  };
  int cx = toClient(x, offsetX_), cy = toClient(y, offsetY_);
  if (clipLeft_ != clipRight_ && clipTop_ != clipBottom_) {
    if (cx < clipLeft_ + 1) cx = clipLeft_ + 1;
    if (cx > clipRight_ - 1) cx = clipRight_ - 1;
    if (cy < clipTop_ + 1) cy = clipTop_ + 1;
    if (cy > clipBottom_ - 1) cy = clipBottom_ - 1;
  }
  device_.SetPointer(cx, cy);
}

void TInput::SetCursorVisible(uint8_t visible) {
  const uint8_t v = visible ? 1 : 0;
  if (v != cursorVisible_) {
    cursorVisible_ = v;
    // Showing the cursor again restarts the idle time, so it is not hidden again at once.
    if (v) idleTime_ = 0;
  }
  UpdateCursor();
}

void TInput::SetCursorHideTime(int ms) {
  if (ms == hideDelay_ || ms < 0) return;
  hideDelay_ = ms;
  // The idle time is capped at the new delay, matching the clamp in Poll.
  if (idleTime_ > ms) idleTime_ = ms;
  UpdateCursor();
}

}  // namespace kel
