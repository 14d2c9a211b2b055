/*
 * Handles four object command sets: the script's search path list, the root reader's
 * line-replacement rules and line prefixes, a text passed to the engine's optional extension
 * hooks, and a file object that loads a text file and answers lookups from it. Each handler
 * switches on the command code and reads its fields through CommandFields. It returns false only
 * for codes it does not know, so the caller can try another set, and true for every known code,
 * even when a field failed to evaluate and nothing was done. Queries clear the script's results
 * first and then fill slot 0 of ResultInt or ResultStr.
 */
#include "commands/FileObjectCommands.h"

#include <string>
#include <string_view>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/TextToInteger.h"
#include "scene/ScriptObjectClasses.h"

namespace kel {

namespace {

using namespace file_messages;

// The marker texts are kept as the reader's position block stores them.
std::string Cut127(std::string text) {
  // Texts longer than the reader's short-string limit lose their tail; shorter ones pass through
  // unchanged.
  if (text.size() > TKelReader::kShortStringMax) text.resize(TKelReader::kShortStringMax);
  return text;
}

// A text and the number it reads as (0 when it is none) in ResultStr[0] and ResultInt[0].
void AnswerText(TKelScript& script, const std::string& text) {
  // Clearing first means no slot keeps a value from an earlier query.
  script.ClearResults();
  script.SetVarStr("ResultStr", 0, text);
  script.SetVarInt("ResultInt", 0, TextToInt(text));
}

}  // namespace

// "i" empties the list, "a" appends a folder, "d" removes one, "lk" sets the list's flag, and
// "?lk" reports that flag.
bool PathObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  TKelPath& paths = script.SearchPath();
  switch (code) {
    case Cmd("i"): paths.Clear(); return true;
    case Cmd("a"):
    case Cmd("d"): {
      const std::string path = f.Text(1);
      // A field that failed to evaluate leaves the list unchanged, but the code still counts as
      // handled.
      if (f.Failed()) return true;
      if (code == Cmd("a")) paths.Add(path);
      // The list keeps folders with a final "\", so "d" finds one given without it too.
      else if (paths.IndexOf(path) >= 0) paths.Remove(path);
      else paths.Remove(path + "\\");
      return true;
    }
    case Cmd("lk"): {
      const int32_t flag = f.Int(1);
      // Only an argument of exactly 1 sets the flag; 2 or -1 store 0.
      if (!f.Failed()) paths.SetFlag(flag == 1 ? 1 : 0);
      return true;
    }
    case Cmd("?lk"):
      script.ClearResults();
      // Any nonzero stored flag is reported as 1.
      script.SetVarInt("ResultInt", 0, paths.Flag() != 0 ? 1 : 0);
      return true;
    default: return false;
  }
}

bool ReplaceObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  // The rules rewrite the game thread's script lines, whichever context sets them.
  TKelReader& reader = script.GetRootScript().Reader();
  switch (code) {
    case Cmd("i"): reader.ResetReplace(); return true;
    case Cmd("lk"): {
      const int32_t flag = f.Int(1);
      if (!f.Failed()) reader.SetReplaceEnabled(flag == 1);
      return true;
    }
    case Cmd("?lk"):
      script.ClearResults();
      // When rules are off, nothing is written and ResultInt[0] stays at its cleared value.
      if (reader.GetReplaceEnabled() != 0) script.SetVarInt("ResultInt", 0, 1);
      return true;
    case Cmd("a"): {
      const std::string from = script.EvalTextParam(f.Raw(1));
      const std::string to = script.EvalTextParam(f.Raw(2));
      // An empty third field gives mode 0. A failure in any of the three fields leaves the rules
      // unchanged.
      const uint32_t mode = f.Empty(3) ? 0 : static_cast<uint32_t>(f.Int(3));
      if (f.Failed()) return true;
      // A refused rule is logged as the message followed by its pattern text.
      if (!reader.AddReplaceRule(from, to, mode)) LogError(std::string(kNoMoreRules) + from);
      return true;
    }
    case Cmd("d"): {
      const std::string from = f.Text(1);
      if (!f.Failed()) reader.DeleteReplaceRule(from);
      return true;
    }
    case Cmd("et"):
    case Cmd("nt"): {
      std::string text = f.Text(1);
      if (f.Failed()) return true;
      // "et" sets the prefix for text lines and "nt" the prefix for empty lines, both cut to the
      // reader's limit.
      if (code == Cmd("et")) reader.SetTextLinePrefix(Cut127(std::move(text)));
      else reader.SetEmptyLinePrefix(Cut127(std::move(text)));
      return true;
    }
    default: return false;
  }
}

// "s" stores the text and then calls the set hook, "i" calls only the init hook. Either hook may
// be unset, and the frame countdown is still set.
bool ExtensionObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  switch (code) {
    case Cmd("s"): {
      std::string text = f.Text(1);
      // Returning here skips the countdown, so a failed "s" delays nothing.
      if (f.Failed()) return true;
      script.ExtensionText = std::move(text);
      if (script.ExtensionSetHook) script.ExtensionSetHook(script);
      break;
    }
    case Cmd("i"):
      if (script.ExtensionInitHook) script.ExtensionInitHook(script);
      break;
    default: return false;
  }
  // The hooks' work shows from the next frame on.
  script.SetFrameCountdown(1);
  return true;
}

// Only objects that are TKelObjectDataFile take these commands; any other object gets false, as
// for an unknown code.
bool TextFileObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  auto* self = dynamic_cast<TKelObjectDataFile*>(&object);
  if (!self) return false;
  TFileIOLib& file = self->File;
  CommandFields f(script, params);
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      // An empty name skips the search and is logged as a load failure with an empty name
      // appended.
      const std::string found = name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true);
      if (found.empty() || !file.LoadFromFile(found)) LogError(std::string(kFileLoadFailed) + name);
      return true;
    }
    case Cmd("?l"):
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, file.FileName());
      return true;
    case Cmd("g"): {
      const std::string key = f.Text(1);
      // "g" looks up a key and "gl" a line by index; both answer the text and its number through
      // AnswerText.
      if (!f.Failed()) AnswerText(script, file.GetValue(key));
      return true;
    }
    case Cmd("gl"): {
      const int32_t index = f.Int(1);
      if (!f.Failed()) AnswerText(script, file.GetLine(index));
      return true;
    }
    case Cmd("c"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, file.Count());
      return true;
    case Cmd("i"): file.Clear(); return true;
    default: return false;
  }
}

}  // namespace kel
