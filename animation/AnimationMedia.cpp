/*
 * Holds the process-wide media makers and message-window opacity in function-local statics, built
 * on first use; the opacity setter clamps, so 300 is stored as 255.
 */
#include "animation/AnimationMedia.h"

#include <algorithm>

namespace kel {

namespace {
TAnimationMediaMakers& Makers() {
  static TAnimationMediaMakers makers;
  return makers;
}
int32_t& MessageOpacity() {
  static int32_t value = 255;
  return value;
}
}  // namespace

const TAnimationMediaMakers& AnimationMediaMakers() { return Makers(); }
void SetAnimationMediaMakers(TAnimationMediaMakers makers) { Makers() = std::move(makers); }

int32_t MessageWindowOpacity() { return MessageOpacity(); }
void SetMessageWindowOpacity(int32_t value) { MessageOpacity() = std::clamp(value, 0, 255); }

}  // namespace kel
