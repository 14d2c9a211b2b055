/*
 * Gives milliseconds since construction from steady_clock, so changes to the wall clock do not
 * affect it, and sleeps the calling thread.
 */
#include "platform/posix/SystemClock.h"

#include <chrono>
#include <thread>

namespace kel::platform {

namespace {
int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : startNs_(MonotonicNs()) {}

// The 32-bit count wraps after 2^32 ms, about 49.7 days of uptime.
uint32_t SystemClock::NowMs() { return static_cast<uint32_t>((MonotonicNs() - startNs_) / 1000000); }

void SystemClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kel::platform
