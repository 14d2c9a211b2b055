/*
 * Overrides the mouse-state update so that while locked, the motion stays among "*OnLock..."
 * states chosen by hover and the left button; when unlocked, any lock state is left before the
 * base update runs. SetLocked applies the new state at once, with no buttons held.
 */
#include "scene/LockImage.h"

#include <string>

#include "foundation/CaseFold.h"

namespace kel {

void TLockImage::SetLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  UpdateMouseState(0);
}

void TLockImage::Pick(std::string_view a, std::string_view b, std::string_view d) {
  if (FindMotion(a) >= 0) SetState(a, false);
  else if (FindMotion(b) >= 0) SetState(b, false);
  else SetState(d, false);
}

void TLockImage::UpdateMouseState(uint32_t buttons) {
  const std::string n = CaseFold(GetMotionName());
  // The folded motion name is compared with lower-case literals here and below.
  const bool lockState = n.starts_with("*onlock");
  if (!locked_) {
    if (lockState) Pick("*OffLock", "*OffLock", "*OffMouse");
    TImageLib::UpdateMouseState(buttons);
    return;
  }
  if (!lockState) SetState("*OnLock", true);
  // The lock states follow a hit test at the current mouse point with the 0xFFFFFF mask.
  if (HitTest(0xFFFFFF, MousePointX(), MousePointY())) {
    if (buttons & kLeftButtonHeld) Pick("*OnLockOnMouseDown", "*OnLockOnMouse", "*OnLock");
    else Pick("*OnLockOnMouse", "*OnLockOnMouse", "*OnLock");
  } else if (n == "*onlockonmouse" || n == "*onlockonmousedown") {
    Pick("*OnLockOffMouse", "*OnLockOffMouse", "*OnLock");
  }
}

}  // namespace kel
