/*
 * Time lives under one mutex; each sleeper puts its wake time in a multiset and waits on one
 * condition variable, which Advance, Release and every new sleeper notify.
 */
#include "platform/headless/ManualClock.h"

#include <iterator>

namespace kel::platform {

uint32_t ManualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(now_);
}

void ManualClock::SleepMs(uint32_t ms) {
  std::unique_lock lock(mutex_);
  if (released_) return;
  // A zero sleep still waits 1 ms, so a loop of SleepMs(0) blocks until Advance rather than
  // spinning.
  const uint64_t wake = now_ + (ms > 0 ? ms : 1);
  auto entry = wakes_.insert(wake);
  // Wakes a Settle waiting for this sleeper.
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ || now_ >= wake; });
  wakes_.erase(entry);
}

void ManualClock::Advance(uint32_t ms) {
  std::lock_guard lock(mutex_);
  now_ += ms;
  changed_.notify_all();
}

void ManualClock::Settle(int threads) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    // Counts only sleepers whose wake time lies strictly ahead; those already due are still
    // waking.
    const auto ahead = std::distance(wakes_.upper_bound(now_), wakes_.end());
    return released_ || ahead >= threads;
  });
}

void ManualClock::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

}  // namespace kel::platform
