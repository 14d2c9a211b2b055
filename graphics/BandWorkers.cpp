#include "graphics/BandWorkers.h"

namespace kel {

BandWorkers::BandWorkers(int threads) {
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

void BandWorkers::Work(int worker) {
  for (int item = next_.fetch_add(1); item < items_; item = next_.fetch_add(1)) call_(task_, item, worker);
}

void BandWorkers::Loop(int worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    Work(worker);
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

void BandWorkers::RunErased(int items, void* task, Trampoline call) {
  if (threads_.empty() || items <= 1) {
    for (int item = 0; item < items; ++item) call(task, item, 0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    task_ = task;
    call_ = call;
    items_ = items;
    next_.store(0);
    busy_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  start_.notify_all();
  Work(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace kel
