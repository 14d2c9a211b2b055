#pragma once
// The input device as the script context sees it: the mouse in game coordinates, key
// queries, the cursor, and the reset after a skip.

#include <cstdint>

namespace kel {

class TInput {
 public:
  // Key query that holds while the left mouse button is down.
  static constexpr uint32_t kLeftButtonQuery = 0x40001;

  virtual ~TInput() = default;
  virtual int MouseX() const = 0;
  virtual int MouseY() const = 0;
  virtual bool GetKeyState(uint32_t query) const = 0;
  virtual void SetCursorVisible(uint8_t visible) = 0;
  // 0 never hides; negative values are ignored.
  virtual void SetCursorHideTime(int ms) = 0;
  virtual void Reset() = 0;
  // Game coordinates = round((client + offset) / scale); the mouse is bounded by the clip
  // rectangle (client pixels).
  virtual void SetTransform(int /*offsetX*/, int /*offsetY*/, float /*scale*/) {}
  virtual void SetClipRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
  // One poll of keys, wheel, modifiers and mouse per full frame.
  virtual void Poll() {}
  virtual void SetKeyCallbackTime(int /*ms*/) {}
};

}  // namespace kel
