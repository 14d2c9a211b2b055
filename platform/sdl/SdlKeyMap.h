#pragma once
#include <cstdint>

namespace kel::platform {

// The Windows virtual-key number of an SDL scancode on a Japanese (106/109) layout, as
// that layout's keyboard driver numbers the key; 0 for keys without a number. Shift, Ctrl
// and Alt come out sided (160..165); the keypad follows Num Lock as on Windows.
uint16_t ScancodeToVirtualKey(int scancode, bool numLock = true);

}  // namespace kel::platform
