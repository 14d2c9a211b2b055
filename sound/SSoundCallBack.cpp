/*
 * Keeps an ordered list of routine and data pairs under a mutex and calls each of them, in order
 * of addition, on a mixed block. The same pair may be added more than once.
 */
#include "sound/SSoundCallBack.h"

#include <algorithm>

namespace kel {

// No duplicate check: a pair added twice is called twice and needs two Removes.
void TSSoundCallBack::Add(Routine routine, void* data) {
  std::lock_guard guard(lock_);
  entries_.push_back({routine, data});
}

void TSSoundCallBack::Remove(Routine routine, void* data) {
  std::lock_guard guard(lock_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.routine == routine && e.data == data; });
  if (it != entries_.end()) entries_.erase(it);
}

// With lock false the list is walked without taking lock_.
void TSSoundCallBack::CallAll(int32_t* mix, uint32_t frames, bool lock, int32_t syncMs, void* owner) {
  std::unique_lock guard(lock_, std::defer_lock);
  if (lock) guard.lock();
  for (const Entry& e : entries_) {
    if (e.routine) e.routine(e.data, mix, frames, syncMs, owner);
  }
}

int TSSoundCallBack::Count() {
  std::lock_guard guard(lock_);
  return static_cast<int>(entries_.size());
}

}  // namespace kel
