#include "platform/headless/NullAudioSink.h"

#include <algorithm>

namespace kel::platform {

namespace {
constexpr uint32_t kPeriodMs = 10;
constexpr uint64_t kChunkFrames = 1024;
// After a stall (a debugger, a suspended machine) the sink catches up at most this much.
constexpr uint64_t kMaxCatchUpFrames = kAudioRate / 2;
}  // namespace

NullAudioSink::~NullAudioSink() { Close(); }

bool NullAudioSink::Open() {
  if (thread_.joinable()) return true;
  stop_ = false;
  SetWriteLead(kAudioRate * kPeriodMs / 1000);
  thread_ = std::thread([this] { Run(); });
  return true;
}

void NullAudioSink::Close() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void NullAudioSink::Run() {
  int16_t scratch[2 * kChunkFrames];
  uint32_t last = clock_.NowMs();
  uint64_t owed = 0;  // frames times 1000, so that no fraction is lost between periods
  while (!stop_) {
    clock_.SleepMs(kPeriodMs);
    const uint32_t now = clock_.NowMs();
    owed = std::min<uint64_t>(owed + static_cast<uint64_t>(now - last) * kAudioRate, kMaxCatchUpFrames * 1000);
    last = now;
    uint64_t frames = owed / 1000;
    owed -= frames * 1000;
    while (frames > 0) {
      const uint64_t n = std::min(frames, kChunkFrames);
      Mix(scratch, n);
      frames -= n;
    }
  }
}

}  // namespace kel::platform
