#include "engine/interpreter/ScriptSettings.h"

#include "foundation/SystemData.h"

namespace kel {

bool OldStringWordEnable() { return SystemConfig().OldStringWordEnable; }
bool OldPlayModeAutoCancel() { return SystemConfig().OldPlayModeAutoCancel; }
bool OldFileErrorLevel() { return SystemConfig().OldFileErrorLevel; }
int32_t MouseHideTime() { return SystemConfig().MouseHideTime; }
int32_t AutoPlayClickTime() { return SystemConfig().AutoPlayClickTime; }
bool NamesOnlyMode() { return SystemConfig().NamesOnlyMode != 0; }
void SetNamesOnlyMode(bool on) { SystemConfig().NamesOnlyMode = on ? 1 : 0; }
void SetSkipModeFlag(bool on) { SystemConfig().SkipModeActive = on ? 1 : 0; }
void SetSceneSkipRunningFlag(bool on) { SystemConfig().SceneSkipRunning = on ? 1 : 0; }
// The load byte of a running scene skip is the names-only mode of the display and sound objects.
void SetSceneSkipLoadFlag(uint8_t value) { SystemConfig().NamesOnlyMode = value; }

}  // namespace kel
