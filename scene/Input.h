#pragma once
// The one keyboard and mouse poller of the engine. Each poll takes a snapshot of every
// key and of the pointer and keeps the previous one beside it; key queries are answered
// from the two snapshots and the time each key last changed. Key numbers 0..255 are
// Windows virtual keys (1, 2, 4 the mouse buttons); 240 and 241 stand for the wheel
// turned up and down; 256..271 always read as up.
//
// A key query code holds the key in bits 0..11, the modifiers that must be held in bits
// 12..15 (Ctrl 0x1000, Alt 0x2000, Shift 0x4000; 0x8000 never matches) and the kind of
// event in bits 16..19 (see the kind constants). A code with any higher bit set names no
// kind and never holds.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/InputDevice.h"

namespace kel {

namespace platform {
struct Event;
}

class TInput {
 public:
  static constexpr int kKeyCount = 272;
  static constexpr uint16_t kWheelUp = 240, kWheelDown = 241;
  static constexpr uint32_t kPressed = 0x00000, kReleased = 0x10000, kPressedOrRepeating = 0x20000,
                            kRepeating = 0x30000, kDown = 0x40000;
  static constexpr uint32_t kCtrl = 0x1000, kAlt = 0x2000, kShift = 0x4000;
  // Key query that holds while the left mouse button is down.
  static constexpr uint32_t kLeftButtonQuery = kDown | 1;
  static constexpr int kMuteMs = 150;
  static constexpr int kClickTolerance = 16;

  TInput(platform::InputDevice& device, platform::Clock& clock);
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // One window event: passed to the device; the wheel is kept for the next poll.
  void HandleEvent(const platform::Event& event);
  // The form's wheel event, in Windows units (120 a notch).
  void MouseWheel(int delta);

  // Once per engine tick, after SetTransform and SetClipRect.
  void Poll();
  // Polls so far: what a poll has seen, the script frame after it sees.
  uint64_t PollCount() const { return polls_; }
  // Forgets every key and mutes keys and wheel for 150 ms.
  void Reset();
  // game = (client + offset) / scale.
  void SetTransform(int offsetX, int offsetY, float scale);
  // Client pixels; in force only when left != right and top != bottom.
  void SetClipRect(int left, int top, int right, int bottom);

  bool GetKeyState(uint32_t code) const;
  // The decimal codes of the keys that pass a bare kind, with the held modifiers in front.
  std::vector<std::string> ListKeys(uint32_t kind) const;
  // Injects a key, with the modifiers of the code, into the engine's own input.
  void SendKey(uint32_t code);
  // Moves the pointer to game coordinates.
  void SetMousePos(int x, int y);
  void SetCursorVisible(uint8_t visible);
  // 0 never hides; negative values are ignored.
  void SetCursorHideTime(int ms);

  int MouseX() const { return mouseX_; }
  int MouseY() const { return mouseY_; }
  int WheelDelta() const { return lastWheel_; }
  int ClickCount() const { return clickCount_; }
  int RepeatThreshold() const { return repeatThreshold_; }
  void SetRepeatThreshold(int ms) { repeatThreshold_ = ms; }
  bool CursorShown() const { return cursorShown_; }

 private:
  bool Active() const;
  bool Matches(uint32_t code, int key) const;
  bool Test(int key, uint32_t kind, uint32_t code, bool clickDistance) const;
  void UpdateMousePosition();
  void UpdateCursor();
  uint32_t Now() const { return clock_.NowMs() & 0x7FFFFFFFu; }

  platform::InputDevice& device_;
  platform::Clock& clock_;
  int mouseX_ = 0, mouseY_ = 0;
  int pendingWheel_ = 0;
  int lastWheel_ = 0;
  int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
  uint8_t current_[kKeyCount] = {};
  uint8_t previous_[kKeyCount] = {};
  uint32_t changeTime_[kKeyCount] = {};
  uint8_t modifiers_ = 0;  // Shift 1, Alt 2, Ctrl 4, buttons 8, 16, 32
  uint32_t lastPoll_ = 0;
  uint64_t polls_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
  float scale_ = 1.0f;
  int muteTime_ = 0;
  uint32_t now_ = 0;
  bool wasActive_ = false;
  int hideDelay_ = 10000;
  int idleTime_ = 0;
  uint8_t cursorVisible_ = 1;
  bool cursorShown_ = true;
  int pressX_ = 0, pressY_ = 0;
  int clickCount_ = 0;
  int repeatThreshold_ = 500;
};

}  // namespace kel
