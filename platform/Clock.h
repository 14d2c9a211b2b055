#pragma once
// Time source of the engine: milliseconds and sleeping. Engine code takes time only from here.

#include <cstdint>

namespace kel::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like the multimedia timer.
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

}  // namespace kel::platform
