#pragma once
// The objects that hold a loaded animation: motion data, motions, layers and keys. Every
// object has an owner (the object that made it) and a name; the full name chains the names
// up to the animation. Counts stay within what the file format can hold (one byte each).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/ABMPKey.h"

namespace kel {

constexpr size_t kMaxAnimationCount = 255;  // motions, layers, keys: one-byte counts

class TABMPBaseClass {
 public:
  explicit TABMPBaseClass(const TABMPBaseClass* owner = nullptr, std::string name = {}, bool shared = false)
      : Owner(owner), Name(std::move(name)), Shared(shared) {}
  virtual ~TABMPBaseClass() = default;
  TABMPBaseClass(const TABMPBaseClass&) = delete;
  TABMPBaseClass& operator=(const TABMPBaseClass&) = delete;

  // The own name, then "_" and the owner's full name, up the chain.
  std::string FullName() const;

  const TABMPBaseClass* Owner = nullptr;
  std::string Name;
  bool Shared = false;
};

class TABMPLayer10 : public TABMPBaseClass {
 public:
  explicit TABMPLayer10(const TABMPBaseClass* owner = nullptr, bool shared = false);

  // Version 12, "NoName", visible, group mode 0, four default keys at 0, 1000, 2000, 3000.
  void Reset();
  // Cuts or extends the keys (at most 255); new keys take the defaults and follow the last
  // existing key 1000 apart (the first key of an empty layer at 0).
  void SetKeyCount(size_t count);
  // Every field of key i to its default, its time kept; nothing for an invalid i.
  void ResetKey(size_t index);
  // The last key whose time <= trunc(t); -1 when the first key lies after t or there is none.
  int KeyIndexAt(float t) const;
  // Adds delta to key i (to keys i..last with followers), held at 0 for key 0 and above the
  // previous key otherwise; afterwards the times are strictly ascending again.
  void MoveKeyTime(int index, int32_t delta, bool withFollowers);
  size_t KeyCount() const { return Keys.size(); }

  int32_t Version = 12;
  std::string LayerName = "NoName";
  uint8_t Visible = 1;
  uint8_t GroupMode = 0;  // 0 plain, 1 opens a group, 2 closes the innermost group
  std::vector<TABMPKey> Keys;
  uint32_t RandomId;
};

class TABMPMotion10 : public TABMPBaseClass {
 public:
  explicit TABMPMotion10(const TABMPBaseClass* owner = nullptr, bool shared = false);

  // Version 10, "NoName", one layer, reset.
  void Reset();
  // Frees the layers from count on and makes new reset ones (at most 255).
  void SetCount(size_t count);
  size_t LayerCount() const { return Layers.size(); }
  TABMPLayer10& Layer(size_t i) { return *Layers[i]; }
  const TABMPLayer10& Layer(size_t i) const { return *Layers[i]; }

  int32_t Version = 10;
  std::string MotionName = "NoName";
  std::vector<std::unique_ptr<TABMPLayer10>> Layers;
  uint32_t RandomId;
};

class TABMPData10 : public TABMPBaseClass {
 public:
  explicit TABMPData10(const TABMPBaseClass* owner = nullptr, std::string name = {}, bool shared = false);

  // Version 10, "NoName", one fresh motion, canvas and times 0, time step 1, no comment.
  void Reset();
  // Frees the motions from count on and makes new reset ones (at most 255).
  void SetCount(size_t count);
  size_t MotionCount() const { return Motions.size(); }
  TABMPMotion10& Motion(size_t i) { return *Motions[i]; }
  const TABMPMotion10& Motion(size_t i) const { return *Motions[i]; }
  // Keys of every layer of every motion (the cache's size measure is this times 57).
  uint64_t TotalKeyCount() const;

  int32_t Version = 10;
  std::string DataName = "NoName";
  std::vector<std::unique_ptr<TABMPMotion10>> Motions;
  uint32_t RandomId;
  uint32_t Width = 0, Height = 0;
  uint32_t Length = 0, LoopStart = 0;
  uint32_t TimeStep = 1;
  std::string Comment;
};

}  // namespace kel
