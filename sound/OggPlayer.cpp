/*
 * Mixes the streams held in its slots into one 16-bit stereo block. Mix clears a 32-bit
 * accumulator and has each slotted TOggData add its block into it. It then passes the sum to the
 * post-mix hook, runs the limiter over it in 32-frame blocks and packs it to 16 bits. FillHalf
 * alternates between the two halves of output_ so one half can be read while the other is mixed.
 * lock_ guards the slots, the limiter state, the sync routine and the hook, and Mix holds it while
 * every stream renders.
 */
#include "sound/OggPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "foundation/CpuFeatures.h"

namespace kel {

namespace {
// The limiter updates its level once per block of this many frames, so release_ is applied per 32
// frames and hold is counted in blocks.
constexpr uint32_t kLimiterBlock = 32;

// The largest magnitude among count samples. Inlined into a twin for processors with SSE4.1,
// whose 32-bit minimum and maximum let the loop run in vector lanes.
inline __attribute__((always_inline)) int64_t PeakRun(const int32_t* x, uint32_t count) {
  // Both start at zero, so an empty run gives 0 and the result is never negative.
  int32_t highest = 0, lowest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    highest = std::max(highest, x[i]);
    lowest = std::min(lowest, x[i]);
  }
  // Negating in 64 bits lets a sample of INT32_MIN give 2147483648 without overflow.
  return std::max<int64_t>(highest, -int64_t{lowest});
}

int64_t Peak(const int32_t* x, uint32_t count) { return PeakRun(x, count); }

// Same body as Peak, compiled for SSE4.1 so the compiler may use its 32-bit min and max; Limit
// calls it only when CpuHas reports the feature.
__attribute__((target("sse4.1"))) int64_t PeakSse41(const int32_t* x, uint32_t count) { return PeakRun(x, count); }

constexpr int64_t kFullScale = 32767;
}  // namespace

// output_ is cut down to whole 4-byte frames. accum_ holds one frame more than half the buffer:
// with 8192 bytes, 8192 / 8 + 1 = 1025 frames, or 2050 values.
TOggPlayer::TOggPlayer(uint32_t bufferBytes, int channels, platform::Clock& clock)
    : clock_(clock),
      output_(bufferBytes & ~3u),
      accum_(2 * static_cast<size_t>(bufferBytes / 8 + 1)),
      slots_(static_cast<size_t>(std::max(channels, 0)), nullptr) {
  // Reset sets the limiter's thresholds, release and hold but leaves level_ and holdCounter_ as
  // they are.
  Reset();
}

void TOggPlayer::Reset() {
  std::lock_guard lock(lock_);
  upper_ = 65534;
  lower_ = 32767;
  release_ = 500;
  hold_ = 44100;
  // Only the pointers are dropped; the streams themselves are not touched.
  std::fill(slots_.begin(), slots_.end(), nullptr);
  std::fill(output_.begin(), output_.end(), 0);
}

// Takes no lock; Channel calls it under lock_, the forwarding methods call it bare. An
// out-of-range slot gives null.
TOggData* TOggPlayer::At(int slot) {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return nullptr;
  return slots_[static_cast<size_t>(slot)];
}

// With lock false the slot table is written without taking lock_.
void TOggPlayer::SetChannel(int slot, TOggData* stream, bool lock) {
  if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
  std::unique_lock guard(lock_, std::defer_lock);
  if (lock) guard.lock();
  // Any other slot holding the same stream is emptied first, so a stream is added into a block at
  // most once. A null stream just empties the slot.
  if (stream) std::replace(slots_.begin(), slots_.end(), stream, static_cast<TOggData*>(nullptr));
  slots_[static_cast<size_t>(slot)] = stream;
}

TOggData* TOggPlayer::Channel(int slot) {
  std::lock_guard lock(lock_);
  return At(slot);
}

void TOggPlayer::SwapSlots(int a, int b) {
  std::lock_guard lock(lock_);
  const int n = static_cast<int>(slots_.size());
  if (a < 0 || b < 0 || a >= n || b >= n) return;
  std::swap(slots_[static_cast<size_t>(a)], slots_[static_cast<size_t>(b)]);
}

void TOggPlayer::SetLimiter(const TLimiterSettings& s) {
  std::lock_guard lock(lock_);
  upper_ = std::max(s.threshold1, s.threshold2);
  lower_ = std::min(s.threshold1, s.threshold2);
  release_ = std::max(s.release, 1);
  hold_ = std::max(s.hold, 1);
  if (s.level != -1) {
    level_ = std::max<int64_t>(int64_t{s.level} * 256, lower_ * 256);
    holdCounter_ = 0;
  }
}

TOggPlayer::TLimiterSettings TOggPlayer::Limiter() {
  std::lock_guard lock(lock_);
  auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Fields go back in the struct's order (level, threshold1 as lower, threshold2 as upper), with
  // the 64-bit values clamped to int32.
  return {clamp32(level_ / 256), clamp32(lower_), clamp32(upper_), clamp32(release_), clamp32(hold_)};
}

int32_t TOggPlayer::GetLimiterLevel() { return Limiter().level; }

void TOggPlayer::SetSyncRoutine(SyncRoutine routine) {
  std::lock_guard lock(lock_);
  sync_ = std::move(routine);
}

void TOggPlayer::SetPostMixHook(PostMixHook hook) {
  std::lock_guard lock(lock_);
  hook_ = std::move(hook);
}

// renderStamp_ is moved back by the time the device still has to play in its current half. The
// sync routine gives the cursor in bytes, read at 176400 bytes per second (16-bit stereo at 44100
// Hz). Cursor 6000 in a 16384-byte buffer gives 6000 % 8192 * 1000 / 176400, rounded to 34 ms.
uint32_t TOggPlayer::Mix(void* out, uint32_t bytes) {
  std::lock_guard lock(lock_);
  renderStamp_ = clock_.NowMs();
  uint32_t delay = 0;
  if (sync_) {
    uint32_t cursor = 0, size = 0;
    sync_(cursor, size);
    if (size / 2 > 0) delay = static_cast<uint32_t>(std::lrint((cursor % (size / 2)) * 1000.0 / 176400.0));
    renderStamp_ -= delay;
  }
  // Frames are capped at accum_'s capacity, and bytes / 4 drops any partial frame. Whatever is
  // left over is zeroed at the end.
  const uint32_t frames = std::min<uint32_t>(bytes / 4, static_cast<uint32_t>(accum_.size() / 2));
  std::fill_n(accum_.begin(), 2 * frames, 0);
  // Each stream adds its block while it holds its own lock, so that nothing the main thread
  // does to the stream can meet the mixer reading it.
  for (TOggData* stream : slots_) {
    if (stream) stream->RenderBlockInto(delay, accum_.data(), frames);
  }
  if (hook_) hook_(accum_.data(), frames);
  // A trailing block can be short: 100 frames are limited as 32, 32, 32 and 4.
  for (uint32_t f = 0; f < frames; f += kLimiterBlock) Limit(accum_.data() + 2 * f, std::min(kLimiterBlock, frames - f));
  auto* dst = static_cast<uint8_t*>(out);
  uint32_t i = 0;
  // Saturated to 16 bits, then the lowest value raised to -32767.
  for (; i + 8 <= 2 * frames; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accum_.data() + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accum_.data() + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), _mm_max_epi16(_mm_packs_epi32(a, b), _mm_set1_epi16(-32767)));
  }
  for (; i < 2 * frames; ++i) {
    const auto s = static_cast<int16_t>(std::clamp<int32_t>(accum_[i], -32767, 32767));
    std::memcpy(dst + 2 * i, &s, 2);
  }
  // Frames beyond what the block can hold are silence.
  std::memset(dst + 4 * frames, 0, bytes - 4 * frames);
  return bytes;
}

// level_ is kept in 8.8 fixed point between lower_ and upper_, or pinned there when the two are
// equal. A block louder than the level moves it three quarters of the way to the peak and restarts
// the hold. A quieter block first counts down the hold and then lowers the level by release_ each
// block. A block equal to the level changes nothing.
void TOggPlayer::Limit(int32_t* block, uint32_t frames) {
  if (upper_ == lower_) {
    level_ = upper_ * 256;
  } else {
    const int64_t peak = CpuHas(CpuFeature::Sse41) ? PeakSse41(block, 2 * frames) : Peak(block, 2 * frames);
    const int64_t l = level_ / 256;
    if (l < peak) {
      // Level 32767 with peak 40000 gives (8388352 + 30720000) / 4 = 9777088, about 38191.75 in
      // sample units.
      level_ = (level_ + peak * 768) / 4;
      holdCounter_ = 0;
    } else if (l > peak) {
      // With hold 44100 the counter must pass 1378, which takes 1379 quiet blocks, or 44128
      // frames, before release starts.
      if (holdCounter_ > hold_ / 32) {
        level_ -= release_;
      } else {
        ++holdCounter_;
      }
    }
    level_ = std::clamp(level_, lower_ * 256, upper_ * 256);
  }
  if (level_ == kFullScale * 256) return;
  // The floor of 65536 keeps the divisor at least 256. factor is an 8.8 gain: level 40000 gives
  // 8388352 / 40000 = 209, so a sample of 40000 becomes 40000 * 209 / 256 = 32656. A level below
  // 32767 gives a factor above 256 and raises the block.
  const int64_t level = std::max<int64_t>(level_, 65536);
  const int64_t factor = (kFullScale * 256) / (level / 256);
  for (uint32_t i = 0; i < 2 * frames; ++i) {
    block[i] = static_cast<int32_t>(std::clamp<int64_t>(block[i] * factor / 256, INT32_MIN, INT32_MAX));
  }
}

// The first call switches current_ from 0 to half and mixes there. GetFilledHalf returns the half
// just mixed, and previous_ keeps the other one. Mix takes lock_ itself.
void TOggPlayer::FillHalf() {
  const uint32_t half = HalfBytes();
  previous_ = current_;
  current_ = current_ == 0 ? half : 0;
  Mix(output_.data() + current_, half);
}

// --- forwarding ---

void TOggPlayer::SetGroupGain(int slot, double factor) {
  // The forwarders look up slots through At without lock_. An empty or out-of-range slot does
  // nothing, and the getters return the defaults written in each one.
  if (TOggData* s = At(slot)) s->SetGroupGain(factor);
}
void TOggPlayer::SetVolume(int slot, double volume, double fadeSeconds) {
  if (TOggData* s = At(slot)) s->SetVolume(volume, fadeSeconds);
}
double TOggPlayer::GetVolume(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetVolume() : 1.0;
}
void TOggPlayer::SetPan(int slot, double pan, double fadeSeconds) {
  if (TOggData* s = At(slot)) s->SetPan(pan, fadeSeconds);
}
double TOggPlayer::GetPan(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetPan() : 0.0;
}
void TOggPlayer::Play(int slot, bool looped) {
  if (TOggData* s = At(slot)) s->Play(looped);
}
void TOggPlayer::Stop(int slot) {
  if (TOggData* s = At(slot)) s->Stop();
}
void TOggPlayer::Pause(int slot) {
  if (TOggData* s = At(slot)) s->Pause();
}
void TOggPlayer::SetPosition(int slot, double seconds) {
  if (TOggData* s = At(slot)) s->SetPosition(true, seconds);
}
double TOggPlayer::GetDecodePosition(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetDecodePosition(true) : 0.0;
}
double TOggPlayer::GetPosition(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetPosition() : 0.0;
}
int TOggPlayer::GetStatus(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetStatus() : 0;
}
int TOggPlayer::GetBufferedStatus(int slot) {
  TOggData* s = At(slot);
  return s ? s->GetBufferedStatus() : 0;
}
double TOggPlayer::GetLevel(int slot, int which) {
  TOggData* s = At(slot);
  return s ? s->GetLevel(which) : 0.0;
}
void TOggPlayer::SetBandGain(int slot, int band, double gain) {
  if (TOggData* s = At(slot)) s->SetBandGain(band, gain, 0);
}
double TOggPlayer::GetBandGain(int slot, int band) {
  TOggData* s = At(slot);
  return s ? s->GetBandGain(band) : 1.0;
}
void TOggPlayer::SetEqualizer4(int slot, const std::array<double, 4>& gains, double fadeSeconds) {
  if (TOggData* s = At(slot)) s->SetEqualizer4(gains, fadeSeconds);
}
void TOggPlayer::SetEqualizer8(int slot, const std::array<double, 8>& gains, double fadeSeconds) {
  if (TOggData* s = At(slot)) s->SetEqualizer8(gains, fadeSeconds);
}
void TOggPlayer::SetSkipSilence(int slot, int32_t threshold) {
  if (TOggData* s = At(slot)) s->SetSkipSilence(threshold);
}

}  // namespace kel
