/*
 * Carries out the commands of the back-log, read-text log and file-use log objects. Each handler
 * wraps the params in CommandFields and switches on the code. It returns false for a code it does
 * not know. The read and file logs handle their own "i", "k" and watch-list codes. They pass every
 * other code to LabelLogCommand, with their label log and the lock flag the script keeps for that
 * object. Queries clear the results before writing ResultInt or ResultStr.
 */
#include "commands/LogCommands.h"

#include <array>
#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "foundation/CaseFold.h"
#include "foundation/RecordBlock.h"
#include "scene/KelLogData.h"

namespace kel {

namespace {

// Clearing first means the answer never sits beside ResultInt or ResultStr entries left by an
// earlier query.
void AnswerInt(TKelScript& script, int32_t value) {
  script.ClearResults();
  script.SetVarInt("ResultInt", 0, value);
}

// A watch text as its 64-byte field holds it: at most 63 bytes, double-byte characters whole.
std::string WatchText(std::string_view name) {
  // Folded and passed through the same 64-byte field layout that watch slots hold, so "a" and "d"
  // compare the exact stored form and cut a long name the same way.
  std::array<uint8_t, 64> field{};
  PutShortString(field, CaseFold(name));
  return GetShortString(field);
}

// The codes "flog" and "slog" share; `lock` is the object type's own lock flag.
bool LabelLogCommand(TKelScript& script, uint32_t code, CommandFields& f, TLabelLog* log, bool& lock) {
  // Returns false for a code outside the shared set, so the calling object reports it as not
  // handled.
  switch (code) {
    case Cmd("s"): {
      const std::string name = f.Text(1);
      const int32_t value = f.Int(2);
      // Both fields are read before the check, so a missing value field drops the whole set.
      if (log && !f.Failed()) log->SetValue(name, value, true);
      return true;
    }
    case Cmd("g"):
    case Cmd("?g"): {
      const std::string name = f.Text(1);
      // The name is case-folded only for this lookup; with no log the answer is -1.
      AnswerInt(script, log ? log->GetValue(CaseFold(name)) : -1);
      return true;
    }
    case Cmd("cc"):
      if (log) log->Clear();
      return true;
    case Cmd("lk"): {
      const int32_t flag = f.Int(1);
      // Only 1 locks; any other number, e.g. 2, unlocks. A failed read leaves the lock as it was.
      if (!f.Failed()) lock = flag == 1;
      return true;
    }
    case Cmd("?lk"): AnswerInt(script, lock ? 1 : 0); return true;
    default: return false;
  }
}

}  // namespace

bool BackLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  // The back log belongs to the root script, so nested scripts add to and read the same log. It
  // may be null: then "i" and the adds do nothing and "?c" answers 0.
  TKelLogData* log = script.GetRootScript().LogData();
  switch (code) {
    case Cmd("i"):
      if (log) log->Clear();
      return true;
    case Cmd("t"):
    case Cmd("o"): {
      // "t" takes name, text and voice as written; "o" evaluates them.
      const bool raw = code == Cmd("t");
      const std::string name = raw ? f.Raw(1) : f.Text(1);
      const std::string text = raw ? f.Raw(2) : f.Text(2);
      const std::string voice = raw ? f.Raw(3) : f.Text(3);
      const int32_t volume = f.Int(4), effect = f.Int(5);
      if (log && !f.Failed()) log->Add(text, name, voice, 0, 0, volume, effect);
      return true;
    }
    case Cmd("?o"): {
      const int32_t index = f.Int(1);
      // Results are cleared before the checks, so a missing log or unreadable index answers
      // nothing rather than old values.
      script.ClearResults();
      if (!log || f.Failed()) return true;
      script.SetVarStr("ResultStr", 0, log->GetName(index));
      script.SetVarStr("ResultStr", 1, log->GetText(index));
      script.SetVarStr("ResultStr", 2, log->GetVoice(index));
      script.SetVarInt("ResultInt", 0, log->GetVoiceVolume(index));
      script.SetVarInt("ResultInt", 1, log->GetVoiceEffect(index));
      return true;
    }
    case Cmd("?c"): AnswerInt(script, log ? log->Count() : 0); return true;
    default: return false;
  }
}

bool ReadLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  switch (code) {
    // Reset only lifts the lock; the read-text log keeps its entries.
    case Cmd("i"): script.ReadMarkingOff = false; return true;
    case Cmd("k"): AnswerInt(script, script.IsTextRead() ? 1 : 0); return true;
    // The lock is passed by reference, so "lk" writes straight into the script's ReadMarkingOff.
    default: return LabelLogCommand(script, code, f, script.ReadTextLog(), script.ReadMarkingOff);
  }
}

bool FileLogObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  switch (code) {
    case Cmd("i"):
      script.FileCountingOff = false;
      for (std::string& watch : script.WatchTexts) watch.clear();
      return true;
    case Cmd("a"): {
      const std::string watch = WatchText(f.Text(1));
      if (f.Failed()) return true;
      // The text takes the first empty slot. With every slot full it is dropped, and a text
      // already watched can be added to a second slot.
      for (std::string& entry : script.WatchTexts) {
        if (!entry.empty()) continue;
        entry = watch;
        break;
      }
      return true;
    }
    case Cmd("d"): {
      const std::string watch = WatchText(f.Text(1));
      if (f.Failed()) return true;
      // Every slot equal to the text is cleared, so duplicates left by repeated "a" go together.
      for (std::string& entry : script.WatchTexts)
        if (entry == watch) entry.clear();
      return true;
    }
    default: return LabelLogCommand(script, code, f, script.FileUseLog(), script.FileCountingOff);
  }
}

}  // namespace kel
