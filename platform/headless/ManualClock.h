#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/Clock.h"

namespace kel::platform {

// A clock for tests of threads that sleep on it: time moves only through Advance, and a
// sleeping thread wakes once its time has come. Settle lets the test wait until its threads
// have finished reacting and sleep again; Release ends every sleep for teardown.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t startMs = 0) : now_(startMs) {}

  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;

  void Advance(uint32_t ms);
  // Waits until `threads` threads sleep with a wake-up time still ahead.
  void Settle(int threads);
  // From now on sleeps return at once.
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_;
  std::multiset<uint64_t> wakes_;  // wake-up time of each sleeper
  bool released_ = false;
};

}  // namespace kel::platform
