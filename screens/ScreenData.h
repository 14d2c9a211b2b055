#pragma once
// The screen-side data a script context holds: the named save snapshots and the
// text-input dialog. The script context only stores them and hands them to the game
// state. The back-log ring is the scene's (scene/KelLogData.h).

#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TKelStackSaveData {
 public:
  virtual ~TKelStackSaveData() = default;
  virtual void Clear() = 0;
  // Index of the snapshot of that name (folded), or -1.
  virtual int IndexOf(std::string_view name) const = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

class TKelTextDialog {
 public:
  virtual ~TKelTextDialog() = default;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
