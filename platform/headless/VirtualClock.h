#pragma once
#include <atomic>

#include "platform/Clock.h"

namespace kel::platform {

// A clock that moves only when told: sleeping advances it, and the runner advances it
// between frames. Runs are therefore repeatable to the millisecond.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint32_t startMs = 0) : now_(startMs) {}
  uint32_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override { now_ += ms; }
  void Advance(uint32_t ms) { now_ += ms; }

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace kel::platform
