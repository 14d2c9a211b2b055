/*
 * Moves five integer tracks (x, y, two zooms, angle) from a start to a target over a duration.
 * MoveTo scales zoom and angle by 1000 and either jumps at once (time 0) or starts a timed move.
 * Update advances the elapsed time, turns it into progress 0..1024 and runs each track through
 * Curve in the current mode. Save and load write the tracks and timing as 32-bit fields in a
 * 161-byte block, with the mode byte at offset 32.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>

#include "foundation/LittleEndian.h"
#include "foundation/MiscMath.h"

namespace kel {

namespace {

constexpr float kEaseStrength = 2.0f;

// Nearest integer (halves to even), saturating.
int32_t RoundToInt(double v) {
  // NaN becomes 0 and out-of-range values clamp, e.g. 3e9 becomes 2147483647.
  if (std::isnan(v)) return 0;
  v = std::nearbyint(v);
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace

void TCamera::Reset() {
  x_ = y_ = zoomX_ = zoomY_ = angle_ = Track{};
  elapsed_ = duration_ = 0;
  mode_ = 1;
  MoveTo(0, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
}

void TCamera::MoveTo(int32_t time, float x, float y, float zoomX, float zoomY, float angle) {
  // Zoom 1.5 becomes 1500; a zoom of 0 or below becomes 1, never 0.
  const int32_t values[5] = {RoundToInt(x), RoundToInt(y), std::max(RoundToInt(double{zoomX} * 1000), 1),
                             std::max(RoundToInt(double{zoomY} * 1000), 1), RoundToInt(double{angle} * 1000)};
  Track* tracks[5] = {&x_, &y_, &zoomX_, &zoomY_, &angle_};
  for (int i = 0; i < 5; ++i) {
    if (time == 0) tracks[i]->current = values[i];
    // At time 0 current is set first, so start, current and target all match.
    tracks[i]->start = tracks[i]->current;
    tracks[i]->target = values[i];
  }
  elapsed_ = 0;
  duration_ = time;
}

int32_t TCamera::Curve(uint8_t mode, int32_t a, int32_t b, int32_t p) {
  // Progress 0 or a flat track returns the start, and progress 1024 returns the exact target, so a
  // finished move has no rounding error or mode-6 jitter.
  if (p == 0 || a == b) return a;
  if (p == 1024) return b;
  const float t = static_cast<float>(p) / 1024.0f;
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  float v;
  // Mode 0 holds the start until progress reaches 1024; 3 and 6 ease out, 4 eases in, 7 and 8
  // combine the two, and any other mode is linear.
  switch (mode) {
    case 0: return a;
    case 3:
    case 6: v = TweenEaseOut(fa, fb, t, kEaseStrength); break;
    case 4: v = TweenEaseIn(fa, fb, t, kEaseStrength); break;
    case 7: v = TweenEaseOutIn(fa, fb, t, kEaseStrength); break;
    case 8: v = TweenEaseInOut(fa, fb, t, kEaseStrength); break;
    default: v = TweenLinear(fa, fb, t, 1.0f); break;
  }
  int64_t out = RoundHalfAway(v);
  // The jitter shrinks as progress grows: at p 512, a draw of 30 adds (30 - 20) * 512 / 1024 = 5.
  if (mode == 6) out += static_cast<int64_t>(TableRandom(40) - 20) * (1024 - p) / 1024;
  return static_cast<int32_t>(std::clamp<int64_t>(out, INT32_MIN, INT32_MAX));
}

void TCamera::Update(int32_t elapsed) {
  // Elapsed time stops at the duration; the sum is done in 64 bits so it cannot overflow.
  elapsed_ = static_cast<int32_t>(std::min<int64_t>(int64_t{elapsed_} + elapsed, duration_));
  // A saved block may hold any numbers: progress stays within 0..1024.
  const int32_t p =
      duration_ >= 1 ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{elapsed_} * 1024 / duration_, 0, 1024)) : 1024;
  x_.current = Curve(mode_, x_.start, x_.target, p);
  y_.current = Curve(mode_, y_.start, y_.target, p);
  // Mode 6 jitters position only; under it, zoom and angle move linearly.
  const uint8_t other = mode_ == 6 ? 1 : mode_;
  for (Track* t : {&zoomX_, &zoomY_, &angle_}) t->current = Curve(other, t->start, t->target, p);
}

bool TCamera::SaveToStream(Stream& stream) const {
  uint8_t block[kBlockSize] = {};
  const int32_t head[8] = {x_.current, y_.current, x_.start, y_.start, x_.target, y_.target, elapsed_, duration_};
  for (int i = 0; i < 8; ++i) PutU32(block + 4 * i, static_cast<uint32_t>(head[i]));
  // Bytes 0..31 hold the x/y tracks and timing, and bytes 33..68 the zoom and angle tracks; bytes
  // 69..160 stay zero.
  block[32] = mode_;
  const int32_t tail[9] = {zoomX_.current, zoomY_.current, zoomX_.start,  zoomY_.start, zoomX_.target,
                           zoomY_.target,  angle_.current, angle_.start, angle_.target};
  for (int i = 0; i < 9; ++i) PutU32(block + 33 + 4 * i, static_cast<uint32_t>(tail[i]));
  return stream.WriteAll(block, kBlockSize);
}

bool TCamera::LoadFromStream(Stream& stream) {
  uint8_t block[kBlockSize];
  if (!stream.ReadExact(block, kBlockSize)) return false;
  auto at = [&](int offset) { return static_cast<int32_t>(GetU32(block + offset)); };
  auto zoom = [&](int offset) {
    const int32_t v = at(offset);
    // A zero zoom field reads as 1000, a zoom of 1.
    return v == 0 ? 1000 : v;
  };
  // Braces fill current, start and target in that order, matching the saved offsets.
  x_ = {at(0), at(8), at(16)};
  y_ = {at(4), at(12), at(20)};
  elapsed_ = at(24);
  duration_ = at(28);
  mode_ = block[32];
  zoomX_ = {zoom(33), zoom(41), zoom(49)};
  zoomY_ = {zoom(37), zoom(45), zoom(53)};
  angle_ = {at(57), at(61), at(65)};
  return true;
}

}  // namespace kel
