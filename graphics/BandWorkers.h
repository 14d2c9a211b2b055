#pragma once
// A small fixed pool of threads that share out the items of one job (the compositor's bands)
// with the calling thread. Each item must touch only what is its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kel {

class BandWorkers {
 public:
  // threads counts the caller: 1 runs every job on the calling thread.
  explicit BandWorkers(int threads);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int Count() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls task(item, worker) for every item in [0, items), worker in [0, Count()); returns when
  // all are done.
  template <class Task>
  void Run(int items, Task& task) {
    RunErased(items, &task, [](void* t, int item, int worker) { (*static_cast<Task*>(t))(item, worker); });
  }

 private:
  using Trampoline = void (*)(void*, int, int);
  void RunErased(int items, void* task, Trampoline call);
  // Takes items of the job until none is left; a job other than the current takes none.
  void Work(uint64_t job, void* task, Trampoline call, int items, int worker);
  void Loop(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  void* task_ = nullptr;
  Trampoline call_ = nullptr;
  int items_ = 0;
  // The next item, tagged with its job's number in the high half: a worker that wakes only
  // after its job is done cannot take an item of a later job with the earlier job's task.
  // A job ends when its items are done, without waiting for workers that found none.
  std::atomic<uint64_t> next_{0};
  std::atomic<int> remaining_{0};
  uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace kel
