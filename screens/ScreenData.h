#pragma once
// The screen-side data a script context holds: the text-input dialog. The script context
// only stores it and hands it to the game state. The back-log ring is the scene's
// (scene/KelLogData.h); the named save snapshots are with the save file (the engine's
// KelSaveData.h).

#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TKelTextDialog {
 public:
  virtual ~TKelTextDialog() = default;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
