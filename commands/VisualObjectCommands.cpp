/*
 * Dispatches a visual object's command code through an ordered chain of command sets, stopping at
 * the first set that returns true; when every set returns false, the caller learns the code is
 * unknown. Each set reaches its library through the object, and a set whose library the object
 * lacks returns false so the chain goes on.
 */
#include "commands/VisualObjectCommands.h"

#include <span>

#include "commands/ButtonCommands.h"
#include "commands/HitCommand.h"
#include "commands/ImageCommands.h"
#include "commands/MessageCommands.h"
#include "engine/interpreter/KelScript.h"
#include "scene/ScriptObject.h"

namespace kel {

namespace {

using CommandSet = ObjectCommandHandler;

// The image set on the object's display object; objects without one do not know it.
bool ImageSet(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  TImageLib* image = object.Display();
  return image && ScriptImageCommand(script, code, params, *image);
}

// The message set on the object's message window.
bool MessageSet(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  TMessageLib* message = object.Message();
  return message && ScriptMessageCommand(script, code, params, *message);
}

// The button set on the object's button.
bool ButtonSet(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  TButtonLib* button = object.Button();
  return button && ScriptButtonCommand(script, code, params, *button);
}

// Order decides which set handles a code that several sets know: the image set comes first in
// every chain, then the hit query, then the message and button sets.
constexpr CommandSet kImageChain[] = {ImageSet, ScriptHitCommand};
constexpr CommandSet kMessageChain[] = {ImageSet, ScriptHitCommand, MessageSet};
constexpr CommandSet kButtonChain[] = {ImageSet, ScriptHitCommand, MessageSet, ButtonSet};

bool RunChain(std::span<const CommandSet> chain, TKelScript& script, uint32_t code, ScriptParams& params,
              TKelObjectDataCustom& object) {
  // A chain in which every set declines returns false.
  for (CommandSet set : chain)
    if (set(script, code, params, object)) return true;
  return false;
}

}  // namespace

bool ImageObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  return RunChain(kImageChain, script, code, params, object);
}

bool MessageObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  return RunChain(kMessageChain, script, code, params, object);
}

bool ButtonObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  return RunChain(kButtonChain, script, code, params, object);
}

// The object argument is ignored, so every cursor object of one kind acts on the same image held
// by the root script.
bool CursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  return ScriptImageCommand(script, code, params, script.GetRootScript().CursorImage());
}

bool SysCursorObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  return ScriptImageCommand(script, code, params, script.GetRootScript().SystemCursorImage());
}

}  // namespace kel
