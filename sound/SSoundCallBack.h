#pragma once
// Routines handed every mixed block before limiting (a movie adds its own audio here). The
// block is left/right pairs of 32-bit samples, counted in frames.

#include <cstdint>
#include <mutex>
#include <vector>

namespace kel {

class TSSoundCallBack {
 public:
  using Routine = void (*)(void* data, int32_t* mix, uint32_t frames, int32_t syncMs, void* owner);

  void Add(Routine routine, void* data);
  // Removes the first matching pair; nothing when there is none.
  void Remove(Routine routine, void* data);
  // Every entry in order; under the lock when asked.
  void CallAll(int32_t* mix, uint32_t frames, bool lock, int32_t syncMs, void* owner);
  int Count();

 private:
  struct Entry {
    Routine routine;
    void* data;
  };
  std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace kel
