/*
 * Builds and edits the in-memory animation tree: a TABMPData10 owns its motions, each motion owns
 * its layers, and each layer holds a vector of keys. Every object passes itself as owner to the
 * children it creates, so FullName can walk from any child up to the root. Each level's Reset
 * restores its defaults and rebuilds its children through SetCount, which caps every count at
 * kMaxAnimationCount. Key times are kept strictly ascending, and KeyIndexAt and MoveKeyTime depend
 * on that order.
 */
#include "animation/ABMPData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/MiscMath.h"

namespace kel {

namespace {

// Upper bound handed to GeneralRandom when each object draws its RandomId.
constexpr uint32_t kIdentityRange = 0x7FFFFFFF;

// Clamps a 64-bit sum into int32, so key-time arithmetic sticks at the limits instead of wrapping:
// a key at INT32_MAX plus 1000 stays at INT32_MAX.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::string TABMPBaseClass::FullName() const {
  // The root ends the chain. A layer with an empty name under motion "Walk" gives "_Walk".
  if (!Owner) return Name;
  return Name + "_" + Owner->FullName();
}

TABMPLayer10::TABMPLayer10(const TABMPBaseClass* owner, bool shared)
    : TABMPBaseClass(owner, {}, shared), RandomId(GeneralRandom(kIdentityRange)) {
  Reset();
}

void TABMPLayer10::Reset() {
  Version = 12;
  LayerName = "NoName";
  Visible = 1;
  GroupMode = 0;
  Keys.clear();
  // Keys were cleared just before, so all four keys are built fresh at times 0, 1000, 2000 and
  // 3000.
  SetKeyCount(4);
}

void TABMPLayer10::SetKeyCount(size_t count) {
  count = std::min(count, kMaxAnimationCount);
  size_t old = Keys.size();
  Keys.resize(count);
  // Only the new slots are filled; existing keys keep their fields and times. Keys at 0 and 500
  // grown to four add keys at 1500 and 2500.
  for (size_t i = old; i < count; ++i) {
    Keys[i] = TABMPKey{};
    Keys[i].Time = i == 0 ? 0 : Saturate(int64_t{Keys[i - 1].Time} + 1000);
  }
}

void TABMPLayer10::ResetKey(size_t index) {
  if (index >= Keys.size()) return;
  int32_t time = Keys[index].Time;
  Keys[index] = TABMPKey{};
  // The time is restored so the ascending order of the keys survives.
  Keys[index].Time = time;
}

int TABMPLayer10::KeyIndexAt(float t) const {
  // t == t is false only for NaN, so NaN gives -1.
  if (Keys.empty() || !(t == t)) return -1;
  // trunc(t) within the range of key times (the conversion truncates toward zero).
  auto ti = static_cast<int32_t>(
      std::clamp<double>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  // Scans from the end, so the result is the last key at or before ti. With keys 0, 1000 and 2000,
  // t = 1999.7 truncates to 1999 and gives index 1.
  for (size_t i = Keys.size(); i-- > 0;) {
    if (Keys[i].Time <= ti) return static_cast<int>(i);
  }
  return -1;
}

void TABMPLayer10::MoveKeyTime(int index, int32_t delta, bool withFollowers) {
  if (index < 0 || static_cast<size_t>(index) >= Keys.size()) return;
  size_t i = static_cast<size_t>(index);
  int64_t d = delta;
  int64_t floor = i == 0 ? 0 : int64_t{Keys[i - 1].Time} + 1;
  // The delta is raised to the floor. With keys 0, 1000 and 2000, moving key 2 by -1500 clamps d
  // to 1001 - 2000 = -999, so key 2 lands at 1001.
  d = std::max(d, floor - Keys[i].Time);
  size_t end = withFollowers ? Keys.size() : i + 1;
  for (size_t k = i; k < end; ++k) Keys[k].Time = Saturate(Keys[k].Time + d);
  // Repair pass for a key moved forward on its own. With keys 0, 1000 and 2000, moving key 1 alone
  // by +1500 gives 2500, and key 2 is then pushed to 2501.
  for (size_t k = 1; k < Keys.size(); ++k) {
    int64_t least = int64_t{Keys[k - 1].Time} + 1;
    if (Keys[k].Time < least) Keys[k].Time = Saturate(least);
  }
}

TABMPMotion10::TABMPMotion10(const TABMPBaseClass* owner, bool shared)
    : TABMPBaseClass(owner, {}, shared), RandomId(GeneralRandom(kIdentityRange)) {
  Reset();
}

void TABMPMotion10::Reset() {
  Version = 10;
  MotionName = "NoName";
  SetCount(1);
  // SetCount(1) keeps an existing first layer as it is, so that layer is reset explicitly.
  Layers[0]->Reset();
}

void TABMPMotion10::SetCount(size_t count) {
  count = std::min(count, kMaxAnimationCount);
  if (count < Layers.size()) Layers.resize(count);
  while (Layers.size() < count) Layers.push_back(std::make_unique<TABMPLayer10>(this, Shared));
}

TABMPData10::TABMPData10(const TABMPBaseClass* owner, std::string name, bool shared)
    : TABMPBaseClass(owner, std::move(name), shared), RandomId(GeneralRandom(kIdentityRange)) {
  Reset();
}

void TABMPData10::Reset() {
  Version = 10;
  DataName = "NoName";
  // Clearing first makes SetCount(1) build a new motion instead of keeping the old first motion.
  Motions.clear();
  SetCount(1);
  Width = Height = 0;
  Length = LoopStart = 0;
  Comment.clear();
  TimeStep = 1;
}

void TABMPData10::SetCount(size_t count) {
  count = std::min(count, kMaxAnimationCount);
  if (count < Motions.size()) Motions.resize(count);
  while (Motions.size() < count) Motions.push_back(std::make_unique<TABMPMotion10>(this, Shared));
}

// Summed in 64 bits. With every count capped at 255, the total is at most 255^3.
uint64_t TABMPData10::TotalKeyCount() const {
  uint64_t n = 0;
  for (const auto& m : Motions) {
    for (const auto& l : m->Layers) n += l->Keys.size();
  }
  return n;
}

}  // namespace kel
