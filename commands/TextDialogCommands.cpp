/*
 * Runs the commands of the script's text-input dialog and builds random hexadecimal identifiers.
 * Each setter passes its first parameter straight to the script's own dialog, so values set
 * earlier stay until "i" resets them.
 */
#include "commands/TextDialogCommands.h"

#include <random>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/KelTextDialog.h"
#include "graphics/KelGraphic.h"
#include "scene/Input.h"

namespace kel {

bool TextDialogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  TKelTextDialog& dialog = script.TextDialog();
  switch (code) {
    case Cmd("t"): dialog.SetTitle(f.Text(1)); return true;
    case Cmd("c"): dialog.SetPrompt(f.Text(1)); return true;
    case Cmd("p"): dialog.SetText(f.Text(1)); return true;
    case Cmd("l"): dialog.SetMaxLength(f.Int(1)); return true;
    case Cmd("i"): dialog.Reset(); return true;
    // After the dialog closes, earlier results are cleared. ResultInt becomes 1 when Execute
    // succeeded and 0 otherwise, ResultStr holds the entered text only on success, and the screen
    // is then invalidated.
    case Cmd("e"): {
      const bool ok = dialog.Execute(script.Dialogs());
      // The click or key that closed the dialog must not reach the game.
      if (TInput* input = script.Input()) input->Reset();
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, ok ? 1 : 0);
      script.SetVarStr("ResultStr", 0, ok ? std::string_view(dialog.Text()) : std::string_view());
      script.Graphic().Invalidate();
      return true;
    }
    default: return false;
  }
}

std::string MakeUniqueId() {
  // Each 32-bit word fully random (the system's generator), four of them.
  std::random_device device;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id;
  id.reserve(32);
  for (int word = 0; word < 4; ++word) {
    const uint32_t value = device();
    // Each word gives eight digits, high nibble first: 0x1A2B3C4D becomes "1A2B3C4D".
    for (int shift = 28; shift >= 0; shift -= 4) id += kDigits[value >> shift & 0xF];
  }
  return id;
}

}  // namespace kel
