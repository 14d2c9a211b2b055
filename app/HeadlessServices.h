#pragma once
// The engine's shared objects for a run without devices: the virtual clock, null sound,
// input fed by events the caller hands it, back log and save snapshots, the two label logs,
// the maker of save files and the null maker of per-context parts, wired into one
// ScriptServices. kelrun, the tests,
// the fuzz targets and the benchmarks all run scripts on it; the caller fills in the
// data-file lookup and whatever else the run needs.

#include "app/GraphicPartsFactory.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "platform/EventInputDevice.h"
#include "platform/GameFileSystem.h"
#include "platform/headless/VirtualClock.h"
#include "scene/Input.h"
#include "scene/KelLogData.h"
#include "screens/KelStackSaveData.h"
#include "sound/NullSound.h"

namespace kel {

struct HeadlessServices {
  explicit HeadlessServices(platform::GameFileSystem& files, int streamChannels = 16, int effectChannels = 16);
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  platform::VirtualClock clock;
  NullSound sound;
  platform::EventInputDevice inputDevice;
  TInput input{inputDevice, clock};
  TKelLogData logData;
  KelStackSaveData stackSave;
  TLabelLog fileUseLog;
  TLabelLog readTextLog;
  NullPartsFactory parts;
  // The same with the real graphic object: what the programs run with.
  GraphicPartsFactory graphicParts;
  ScriptServices services;
};

}  // namespace kel
