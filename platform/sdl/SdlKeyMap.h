#pragma once
#include <cstdint>

namespace kel::platform {

// The Windows virtual-key number of an SDL scancode on a Japanese (106/109) layout;
// 0 for keys the engine has no number for.
uint16_t ScancodeToVirtualKey(int scancode);

}  // namespace kel::platform
