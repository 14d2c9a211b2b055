#pragma once
// The one auto-play countdown (ms) shared by the message windows, the sys object, the
// general commands and every script frame: message windows add their character and page
// times to it while their auto-wait is on, and auto play goes on when it reaches 0.

#include <cstdint>

namespace kel {

int32_t& AutoPlayCountdown();

}  // namespace kel
