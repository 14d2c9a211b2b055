/*
 * Every caller shares one function-local counter that starts at 0.
 */
#include "scene/AutoPlayCountdown.h"

namespace kel {

int32_t& AutoPlayCountdown() {
  static int32_t countdown = 0;
  return countdown;
}

}  // namespace kel
