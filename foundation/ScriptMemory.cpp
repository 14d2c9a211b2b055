/*
 * Keeps one process-wide count of script bytes in use against an adjustable limit. The count is
 * updated with compare-and-swap loops so concurrent takes and gives never lose an update, and Take
 * and CheckTextLength turn a refusal into a ScriptMemoryError.
 */
#include "foundation/ScriptMemory.h"

#include <atomic>

namespace kel {

namespace {

// Script data is touched by the main thread only; atomics keep the counters sound if a
// test runs contexts side by side.
std::atomic<uint64_t> g_limit{ScriptMemory::kDefaultLimit};
std::atomic<uint64_t> g_used{0};

std::string Mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

void ScriptMemory::SetLimit(uint64_t bytes) { g_limit = bytes; }
uint64_t ScriptMemory::Limit() { return g_limit; }
uint64_t ScriptMemory::Used() { return g_used; }

bool ScriptMemory::TryTake(uint64_t bytes) {
  uint64_t used = g_used.load();
  do {
    // Testing bytes against the limit first keeps limit - bytes from wrapping, and used > limit -
    // bytes is used + bytes > limit without overflow. A failed exchange reloads used and retests.
    if (bytes > g_limit || used > g_limit - bytes) return false;
  } while (!g_used.compare_exchange_weak(used, used + bytes));
  return true;
}

void ScriptMemory::Take(uint64_t bytes) {
  if (!TryTake(bytes)) {
    throw ScriptMemoryError("script data over its memory budget of " + Mib(g_limit) + " (in use " +
                            Mib(g_used) + ", asked " + std::to_string(bytes) + " bytes)");
  }
}

void ScriptMemory::Give(uint64_t bytes) {
  uint64_t used = g_used.load();
  while (!g_used.compare_exchange_weak(used, used >= bytes ? used - bytes : 0)) {
  }
}

void ScriptMemory::CheckTextLength(uint64_t length) {
  if (length > kMaxTextLength) {
    throw ScriptMemoryError("script string of " + std::to_string(length) + " bytes is over the limit of " +
                            Mib(kMaxTextLength));
  }
}

}  // namespace kel
