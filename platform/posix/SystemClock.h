#pragma once
#include "platform/Clock.h"

namespace kel::platform {

// The monotonic clock of the machine.
class SystemClock : public Clock {
 public:
  SystemClock();
  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;

 private:
  int64_t startNs_;
};

}  // namespace kel::platform
