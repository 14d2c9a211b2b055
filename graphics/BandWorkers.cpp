/*
 * Runs each job's items on the calling thread and up to threads - 1 pooled workers. RunErased
 * publishes the task under the mutex and bumps the generation, which wakes workers in Loop. Every
 * participant then claims item numbers from next_ through Work, and the caller sleeps until
 * remaining_ reaches zero.
 */
#include "graphics/BandWorkers.h"

namespace kel {

BandWorkers::BandWorkers(int threads) {
  // Worker numbers start at 1; number 0 is the calling thread.
  for (int w = 1; w < threads; ++w) threads_.emplace_back([this, w] { Loop(w); });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void BandWorkers::Work(uint64_t job, void* task, Trampoline call, int items, int worker) {
  const uint64_t tag = (job & 0xFFFFFFFFu) << 32;
  uint64_t claim = next_.load();
  for (;;) {
    if ((claim & ~uint64_t{0xFFFFFFFFu}) != tag || static_cast<int64_t>(claim & 0xFFFFFFFFu) >= items) return;
    // A failed exchange reloads claim, so the tag and the range are checked again before retrying.
    if (!next_.compare_exchange_weak(claim, claim + 1)) continue;
    call(task, static_cast<int>(claim & 0xFFFFFFFFu), worker);
    if (remaining_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);
      // Notifying under the mutex keeps the waiting caller from missing the last item between its
      // check and its sleep.
      done_.notify_one();
    }
    claim = next_.load();
  }
}

void BandWorkers::Loop(int worker) {
  uint64_t seen = 0;
  for (;;) {
    void* task = nullptr;
    Trampoline call = nullptr;
    int items = 0;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      task = task_;
      call = call_;
      items = items_;
    }
    Work(seen, task, call, items, worker);
  }
}

void BandWorkers::RunErased(int items, void* task, Trampoline call) {
  if (threads_.empty() || items <= 1) {
    for (int item = 0; item < items; ++item) call(task, item, 0);
    return;
  }
  uint64_t job = 0;
  {
    std::lock_guard lock(mutex_);
    task_ = task;
    call_ = call;
    items_ = items;
    job = ++generation_;
    remaining_.store(items);
    next_.store((job & 0xFFFFFFFFu) << 32);
  }
  start_.notify_all();
  Work(job, task, call, items, 0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return remaining_.load() == 0; });
}

}  // namespace kel
