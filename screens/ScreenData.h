#pragma once
// The screen-side data a script context holds: the back-log ring and the text-input
// dialog (the named save snapshots are with the save file, in the engine's KelSaveData.h).
// The script context only stores them and hands them to the game state.

#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TKelLogData {
 public:
  virtual ~TKelLogData() = default;
  virtual void Clear() = 0;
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
