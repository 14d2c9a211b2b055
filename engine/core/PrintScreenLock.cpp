/*
 * Runs a worker thread that wakes every intervalMs. On each wake it copies the enabled flag and
 * text under the mutex, then replaces any clipboard picture with that text outside the lock. The
 * setters and getters share that mutex, so a change takes effect from the next round.
 */
#include "engine/core/PrintScreenLock.h"

#include <chrono>

namespace kel {

TPrintScreenLock::TPrintScreenLock(platform::Clipboard& clipboard, uint32_t intervalMs)
    : clipboard_(clipboard), intervalMs_(intervalMs), thread_([this] { Execute(); }) {}

// terminated_ is set under the mutex before the notify, so the worker's wait predicate cannot miss
// it; join then blocks until Execute returns.
TPrintScreenLock::~TPrintScreenLock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TPrintScreenLock::SetEnabled(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = on;
}

void TPrintScreenLock::SetText(std::string_view cp932) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = cp932;
}

bool TPrintScreenLock::Enabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return enabled_;
}

std::string TPrintScreenLock::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

void TPrintScreenLock::Round() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_) return;
    text = text_;
  }
  if (clipboard_.HasPicture()) clipboard_.ReplacePicture(text);
}

void TPrintScreenLock::Execute() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!terminated_) {
    // The wait ends early when the lock is destroyed, so closing never waits a round.
    wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [this] { return terminated_; });
    if (terminated_) break;
    lock.unlock();
    Round();
    lock.lock();
  }
}

}  // namespace kel
