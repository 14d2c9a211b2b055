/*
 * Handles the input object's commands (key states, the mouse, the wheel, the cursor, focus moves
 * and click reports) and edits to the system key table. Fields are evaluated one by one through
 * the Param helpers, and an index past the last field evaluates as empty text. InputObjectCommand
 * returns false for every code when the script has no input object. Its queries clear the results
 * first and fill at most 16 ResultInt slots.
 */
#include "commands/InputCommands.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/SystemData.h"
#include "foundation/CaseFold.h"
#include "foundation/TextToInteger.h"
#include "scene/ButtonLib.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "scene/SystemKey.h"

namespace kel {

namespace {

// The cap on how many result slots one list query fills.
constexpr int kMaxResults = 16;
// Key query codes above this have no kind that can hold.
constexpr uint32_t kHighestQuery = 0x4FFFF;
// The low twelve bits of a query code are the key number, and the bits above them select a block
// of 0x1000 codes.
constexpr uint32_t kKeyBits = 0xFFF;

// The focus moves "bs" names, as the key actions that make them.
struct FocusMove {
  std::string_view name;
  int action;
};
// The action numbers passed to MoveKeyboardCursor for each direction name.
constexpr FocusMove kFocusMoves[] = {{"left", 26},    {"right", 27},   {"up", 28},         {"down", 29},
                                     {"tabnext", 30}, {"tabprev", 31}, {"tab100next", 32}, {"tab100prev", 33}};

// An index past the end of the fields is evaluated as an empty view.
TReturnValue Param(TKelScript& script, const ScriptParams& params, size_t i) {
  return script.EvalParam(i < params.size() ? std::string_view(params[i]) : std::string_view());
}

int32_t IntParam(TKelScript& script, const ScriptParams& params, size_t i) { return Param(script, params, i).Int; }

}  // namespace

bool InputObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TInput* input = script.Input();
  if (!input) return false;
  switch (code) {
    case Cmd("k"): {
      script.ClearResults();
      // "k" stops at the first empty field and answers 1 as soon as any listed key is held.
      for (size_t i = 1; i < params.size() && !params[i].empty(); ++i)
        if (input->GetKeyState(static_cast<uint32_t>(IntParam(script, params, i)))) {
          script.SetVarInt("ResultInt", 0, 1);
          break;
        }
      return true;
    }
    case Cmd("k2"): {
      script.ClearResults();
      int n = 0;
      // "k2" walks every field, listing each held key in field order until 16 are found.
      for (size_t i = 1; i < params.size() && n < kMaxResults; ++i) {
        const int32_t key = IntParam(script, params, i);
        if (input->GetKeyState(static_cast<uint32_t>(key))) script.SetVarInt("ResultInt", n++, key);
      }
      return true;
    }
    case Cmd("kl"): {
      script.ClearResults();
      int n = 0;
      // The line is padded with empty fields: the kinds end at the first, as the keys of "k" do.
      for (size_t i = 1; i < params.size() && !params[i].empty() && n < kMaxResults; ++i)
        for (const std::string& key : input->ListKeys(static_cast<uint32_t>(IntParam(script, params, i)))) {
          if (n >= kMaxResults) break;
          // ListKeys returns texts, and each is stored as the number it reads as.
          script.SetVarInt("ResultInt", n++, TextToInt(key));
        }
      return true;
    }
    case Cmd("kl2"): {
      script.ClearResults();
      const uint32_t first = static_cast<uint32_t>(IntParam(script, params, 1));
      // Capping "last" keeps the block loop finite. A "first" above "last" runs no block and
      // returns empty results.
      const uint32_t last = std::min(static_cast<uint32_t>(IntParam(script, params, 2)), kHighestQuery);
      // Only the 272 key numbers of each block of modifiers and kind can hold: the walk
      // skips the rest, so any range costs at most 80 blocks of 272 tests.
      int n = 0;
      // For example, with first 0x1005 and last 0x2010, block 0x1000 tests from 0x1005 up to
      // 0x1000+kKeyCount-1, and block 0x2000 tests 0x2000 to 0x2010.
      for (uint32_t block = first & ~kKeyBits; block <= last && n < kMaxResults; block += kKeyBits + 1)
        for (uint32_t key = std::max(first, block); key <= std::min(last, block + TInput::kKeyCount - 1) && n < kMaxResults;
             ++key)
          if (input->GetKeyState(key)) script.SetVarInt("ResultInt", n++, static_cast<int32_t>(key));
      return true;
    }
    case Cmd("sk"): input->SendKey(static_cast<uint32_t>(IntParam(script, params, 1))); return true;
    case Cmd("mp"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, input->MouseX());
      script.SetVarInt("ResultInt", 1, input->MouseY());
      return true;
    case Cmd("smp"): input->SetMousePos(IntParam(script, params, 1), IntParam(script, params, 2)); return true;
    case Cmd("mw"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, input->WheelDelta());
      return true;
    // Only an argument of 1 shows the cursor; any other value stores 0.
    case Cmd("ms"): script.State().SetCursorVisible(IntParam(script, params, 1) == 1 ? 1 : 0); return true;
    // This writes the global system setting, not a per-script value.
    case Cmd("mh"): SystemConfig().MouseHideTime = IntParam(script, params, 1); return true;
    case Cmd("bsv"):
      script.State().SetU32(StateBlock::kKeyWeightAlong, static_cast<uint32_t>(IntParam(script, params, 1)));
      script.State().SetU32(StateBlock::kKeyWeightAcross, static_cast<uint32_t>(IntParam(script, params, 2)));
      return true;
    case Cmd("?bsv"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, static_cast<int32_t>(script.State().U32(StateBlock::kKeyWeightAlong)));
      script.SetVarInt("ResultInt", 1, static_cast<int32_t>(script.State().U32(StateBlock::kKeyWeightAcross)));
      return true;
    case Cmd("sc"):
    case Cmd("?sc"): {
      script.ClearResults();
      TKelScript& root = script.GetRootScript();
      // "sc" and "?sc" behave alike: a pending root click countdown answers 1 and is pulled down
      // to 1.
      if (root.ClickCountdown >= 1) {
        script.SetVarInt("ResultInt", 0, 1);
        root.ClickCountdown = 1;
      }
      return true;
    }
    case Cmd("bs"): {
      const std::string direction = CaseFold(Param(script, params, 1).Text);
      for (const FocusMove& move : kFocusMoves)
        if (move.name == direction) script.Owner().ObjectManager().MoveKeyboardCursor(move.action);
      return true;
    }
    case Cmd("gbc"):
    case Cmd("gsc"): {
      // The first game button clicked, or bar dragged, in the objects' order: reported
      // once, with its user slots.
      script.ClearResults();
      TKelObjectManager& objects = script.Owner().ObjectManager();
      for (int i = 0; i < objects.Count(); ++i) {
        TKelObjectDataCustom& object = *objects.At(i);
        int32_t* marker = nullptr;
        const std::array<int32_t, 4>* ints = nullptr;
        const std::array<std::string, 4>* strs = nullptr;
        if (code == Cmd("gbc")) {
          // Only objects with type code 8 and a button count for "gbc", and only type code 9
          // scroll bars count for "gsc".
          TButtonLib* button = object.TypeCode() == 8 ? object.Button() : nullptr;
          if (button) marker = &button->ClickMarker, ints = &button->UserInts, strs = &button->UserStrs;
        } else if (auto* bar = object.TypeCode() == 9 ? dynamic_cast<TKelObjectDataScrollBar*>(&object) : nullptr) {
          TImageScrollBar& b = bar->ScrollBar();
          marker = &b.DragMarker, ints = &b.UserInts, strs = &b.UserStrs;
        }
        // Resetting the marker makes each click or drag reported once. The loop breaks after the
        // first one found.
        if (!marker || *marker <= 0) continue;
        *marker = 0;
        script.SetVarObj("ResultObj", 0, object.Name());
        for (size_t u = 0; u < 4; ++u) {
          script.SetVarInt("ResultInt", static_cast<int>(u), (*ints)[u]);
          script.SetVarStr("ResultStr", static_cast<int>(u), (*strs)[u]);
        }
        break;
      }
      return true;
    }
    default: return false;
  }
}

// Edits the script's system key table: clear it, add or remove a key's entry, and set or query its
// lock flag.
bool SystemKeyObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TKelSystemKey& keys = script.SystemKeys();
  switch (code) {
    case Cmd("i"): keys.Clear(); return true;
    case Cmd("a"): {
      const uint32_t key = static_cast<uint32_t>(IntParam(script, params, 1));
      std::string action = Param(script, params, 2).Text;
      std::string parameter = Param(script, params, 3).Text;
      // The fourth field is stored as the decimal text of its int value, so 7 becomes "7".
      std::string number = std::to_string(IntParam(script, params, 4));
      keys.Add(key, std::move(action), std::move(parameter), std::move(number), Param(script, params, 5).Text);
      return true;
    }
    case Cmd("d"): keys.Remove(static_cast<uint32_t>(IntParam(script, params, 1))); return true;
    // Only an argument of 1 locks the table; the query answers 1 only while it is locked.
    case Cmd("lk"): keys.Locked = IntParam(script, params, 1) == 1 ? 1 : 0; return true;
    case Cmd("?lk"):
      script.ClearResults();
      if (keys.Locked) script.SetVarInt("ResultInt", 0, 1);
      return true;
    default: return false;
  }
}

}  // namespace kel
