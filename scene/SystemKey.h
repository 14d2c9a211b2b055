#pragma once
// The key bindings of a script context: an ordered list tying key query codes (at most
// one binding each) to engine actions by name, with a lock that silences all of them.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

class TInput;

// One binding: a key query, the engine action it names and the action's arguments.
struct TSystemKeyData {
  uint32_t keyCode = 0;
  std::string action;
  std::string parameter;  // a label, or the text handed to the engine
  std::string number;     // decimal text of an integer argument; also the binding's target
  std::string extra;      // kept and saved, not used
};

class TKelSystemKey {
 public:
  explicit TKelSystemKey(const TInput& input) : input_(input) {}

  // Appends a binding unless its key code is bound already; false then.
  bool Add(uint32_t keyCode, std::string action, std::string parameter, std::string number, std::string extra);
  bool Remove(uint32_t keyCode);
  // Removes every binding and unlocks.
  void Clear();
  int Count() const { return static_cast<int>(bindings_.size()); }
  const TSystemKeyData& At(int index) const { return bindings_[static_cast<size_t>(index)]; }
  int IndexOf(uint32_t keyCode) const;

  // The first binding, in list order, whose key query holds now; nullptr when none or locked.
  const TSystemKeyData* Poll() const;

  // Stream: u8 lock, u32 count, then per binding the u32 code and four stream strings.
  bool SaveToStream(Stream& stream) const;
  // Replaces the list; a duplicate code keeps its first binding. False (list unchanged)
  // when the stream is short.
  bool LoadFromStream(Stream& stream);

  uint8_t Locked = 0;

 private:
  const TInput& input_;
  std::vector<TSystemKeyData> bindings_;
};

}  // namespace kel
