#pragma once
// The key bindings of a script context as the script frame polls them.

#include <cstdint>
#include <string>

#include "foundation/Stream.h"

namespace kel {

// One binding: a key query, the engine action it names and the action's arguments.
struct TSystemKeyData {
  uint32_t keyCode = 0;
  std::string action;
  std::string parameter;  // a label, or the text handed to the engine
  std::string number;     // decimal text of an integer argument; also the binding's target
  std::string extra;
};

class TKelSystemKey {
 public:
  virtual ~TKelSystemKey() = default;
  // The first binding, in list order, whose key is pressed now; nullptr when none or locked.
  virtual const TSystemKeyData* Poll() = 0;
  virtual void Clear() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
