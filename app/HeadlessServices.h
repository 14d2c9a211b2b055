#pragma once
// The engine's shared objects for a run without devices: null sound, input, back log and
// save snapshots, the two label logs and the null maker of per-context parts, wired into
// one ScriptServices. kelrun, the tests, the fuzz targets and the benchmarks all run scripts
// on it; the caller fills in the data-file lookup and whatever else the run needs.

#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "platform/GameFileSystem.h"
#include "scene/NullScene.h"
#include "screens/NullScreenData.h"
#include "sound/NullSound.h"

namespace kel {

struct HeadlessServices {
  explicit HeadlessServices(platform::GameFileSystem& files, int streamChannels = 16, int effectChannels = 16);
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  NullSound sound;
  NullInput input;
  NullLogData logData;
  NullStackSaveData stackSave;
  TLabelLog fileUseLog;
  TLabelLog readTextLog;
  NullPartsFactory parts;
  ScriptServices services;
};

}  // namespace kel
