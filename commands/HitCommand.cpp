#include "commands/HitCommand.h"

#include <algorithm>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"

namespace kel {

bool ScriptHitCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  if (code != Cmd("?hit")) return false;
  CommandFields f(script, params);
  int x = 0, y = 0;
  if (!f.Empty(1) && !f.Empty(2)) {
    x = f.Int(1);
    y = f.Int(2);
  } else if (const TInput* input = script.Input()) {
    x = input->MouseX();
    y = input->MouseY();
  }
  script.ClearResults();
  if (f.Failed()) return true;
  // The walk stops at the first hit object that blocks those below it, so an object
  // under such a one is not hit.
  const uint32_t mask = script.GetRootScript().State().MouseLayerMask();
  const std::vector<TKelObjectDataCustom*> hits =
      script.Owner().ObjectManager().HitTest(mask, x, y, TKelObjectManager::kSceneCategories);
  if (std::find(hits.begin(), hits.end(), &object) != hits.end()) script.SetVarInt("ResultInt", 0, 1);
  return true;
}

}  // namespace kel
