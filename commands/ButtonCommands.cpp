/*
 * Runs the button commands against one TButtonLib. "lk" and "ck" set the lock and check flags from
 * field 1, and their "?" forms answer through ResultInt. "bc" raises a click at the button's
 * select point, and "?bc" reports whether a click is pending.
 */
#include "commands/ButtonCommands.h"

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "scene/ButtonLib.h"

namespace kel {

bool ScriptButtonCommand(TKelScript& script, uint32_t code, ScriptParams& params, TButtonLib& button) {
  CommandFields f(script, params);
  // Clears the results and writes ResultInt[0] = 1 only when the condition holds, so a false
  // answer leaves the results empty.
  auto yes = [&](bool condition) {
    script.ClearResults();
    if (condition) script.SetVarInt("ResultInt", 0, 1);
  };
  switch (code) {
    case Cmd("lk"): {
      // Only the low byte of the value counts: 256 casts to 0 and clears the flag, while 257 casts
      // to 1 and sets it.
      const auto flag = static_cast<uint8_t>(f.Int(1));
      if (!f.Failed()) button.SetLocked(flag != 0);
      return true;
    }
    case Cmd("?lk"): yes(button.IsLocked()); return true;
    case Cmd("ck"): {
      const auto flag = static_cast<uint8_t>(f.Int(1));
      if (!f.Failed()) button.SetChecked(flag != 0);
      return true;
    }
    case Cmd("?ck"): yes(button.IsChecked()); return true;
    case Cmd("bc"): {
      // As a click of the pointer on the button's select point.
      const uint32_t eventBit = script.GetRootScript().State().MouseLayerMask();
      // The click lands at the button's current position plus its select offset, carrying the root
      // script's mouse layer mask as the event bit.
      button.Click(eventBit, button.CurrentX() + button.SelectX(), button.CurrentY() + button.SelectY());
      return true;
    }
    case Cmd("?bc"):
      // A click answers once: the marker then runs out with the next update.
      yes(button.ClickMarker > 0);
      if (button.ClickMarker > 0) button.ClickMarker = 1;
      return true;
    default: return false;
  }
}

}  // namespace kel
