#pragma once
// The settings of the live configuration record that the interpreter reads and the
// flags it writes there every frame.

#include <cstdint>

namespace kel {

bool OldStringWordEnable();
bool OldPlayModeAutoCancel();
bool OldFileErrorLevel();
int32_t MouseHideTime();
int32_t AutoPlayClickTime();
bool NamesOnlyMode();
void SetNamesOnlyMode(bool on);
void SetSkipModeFlag(bool on);
void SetSceneSkipRunningFlag(bool on);
void SetSceneSkipLoadFlag(uint8_t value);

}  // namespace kel
