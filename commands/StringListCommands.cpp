/*
 * Runs the script commands of the string-list object on the TextLines held by
 * TKelObjectDataStringList. The dispatcher checks the object kind and reads fields through
 * CommandFields, and most commands return without a change when parsing failed. Index errors go
 * through Fail, which logs the command name with a list_messages text and leaves the list
 * unchanged. Commands that grow the list by a count the script gives call CheckRoom first, which
 * throws ScriptMemoryError before anything is allocated. Splitting, sorting and name=value lookups
 * are left to helper functions.
 */
#include "commands/StringListCommands.h"

#include <string>
#include <string_view>
#include <utility>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/KeyValueLines.h"
#include "foundation/ScriptMemory.h"
#include "foundation/StringLists.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace kel {

namespace {

using namespace list_messages;

void Fail(std::string_view command, std::string_view text, std::string_view given) {
  std::string message = "\\";
  // Builds "\" + command + ":" + text + the given field, so Fail("s", kOutOfRange, "12") logs the
  // out-of-range text for "\s:" followed by 12.
  message.append(command).append(":").append(text).append(given);
  LogError(message);
}

// Lines are not counted against the script-data budget one by one, but a single command
// that would add more of them than the budget has room for is refused as script data
// going past it, before anything is allocated.
void CheckRoom(int64_t added) {
  // Shrinking, or zero growth, never throws.
  if (added <= 0) return;
  const uint64_t used = ScriptMemory::Used(), limit = ScriptMemory::Limit();
  // Room counts whole slots left in the budget, and is 0 once used reaches the limit; with room
  // for 10 slots, adding 10 passes and adding 11 throws.
  const uint64_t room = limit > used ? (limit - used) / ScriptMemory::kSlotBytes : 0;
  if (static_cast<uint64_t>(added) > room)
    throw ScriptMemoryError("a list of " + std::to_string(added) + " more lines is over the script memory budget");
}

std::string Joined(const TextLines& lines, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes only between lines: "a","b","c" with "," give "a,b,c", and an empty list
    // gives "".
    if (i > 0) text.append(separator);
    text.append(lines[i]);
  }
  return text;
}

}  // namespace

bool StringListObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  auto* self = dynamic_cast<TKelObjectDataStringList*>(&object);
  if (!self) return false;
  TextLines& lines = self->Lines;
  CommandFields f(script, params);
  // Taken once before the switch, so every command sees the size the list had on entry.
  const auto count = static_cast<int64_t>(lines.size());
  // An index of a line, or of the place after the last one when `end` is allowed.
  auto inRange = [count](int32_t i, bool end = false) { return i >= 0 && (i < count || (end && i == count)); };
  auto answer = [&script](std::string_view text, bool withNumber) {
    script.SetVarStr("ResultStr", 0, text);
    // The number is TextToInt of the same text; "?s" and "?v" ask for it and "?n" does not.
    if (withNumber) script.SetVarInt("ResultInt", 0, TextToInt(text));
  };
  switch (code) {
    case Cmd("i"): lines.clear(); return true;
    case Cmd("a"): {
      std::string text = f.Text(1);
      if (!f.Failed()) lines.push_back(std::move(text));
      return true;
    }
    case Cmd("aa"): {
      const int32_t i = f.Int(1);
      std::string text = f.Text(2);
      if (f.Failed()) return true;
      if (!inRange(i, true)) Fail("aa", kOutOfRange, f.Raw(1));
      else lines.insert(lines.begin() + i, std::move(text));
      return true;
    }
    case Cmd("ad"): {
      const std::string text = f.Text(1);
      // An empty text adds nothing and logs no error.
      if (f.Failed() || text.empty()) return true;
      const std::string separator = f.Text(2);
      const bool skipBlanks = f.Int(3) == 1;
      const int32_t minCount = f.Int(4);
      const bool stopAtComment = f.Int(5) == 1;
      if (f.Failed()) return true;
      // Room is checked against minCount before the split, not against the number of pieces the
      // split returns.
      CheckRoom(minCount);
      for (std::string& piece : SplitText(separator, text, skipBlanks, minCount, stopAtComment))
        lines.push_back(std::move(piece));
      return true;
    }
    case Cmd("s"): {
      const int32_t i = f.Int(1);
      std::string text = f.Text(2);
      if (f.Failed()) return true;
      // "s" cannot append: the index must name an existing line.
      if (!inRange(i)) Fail("s", kOutOfRange, f.Raw(1));
      else lines[static_cast<size_t>(i)] = std::move(text);
      return true;
    }
    case Cmd("?s"):
    case Cmd("?n"): {
      const int32_t i = f.Int(1);
      if (f.Failed()) return true;
      script.ClearResults();
      const bool name = code == Cmd("?n");
      if (!inRange(i)) Fail(name ? "?n" : "?s", kOutOfRange, f.Raw(1));
      else if (name) answer(NameOfLine(lines[static_cast<size_t>(i)]), false);
      else answer(lines[static_cast<size_t>(i)], true);
      return true;
    }
    case Cmd("v"): {
      const std::string name = f.Text(1);
      const TReturnValue value = f.Value(2);
      if (f.Failed()) return true;
      // An integer value is stored as its text, so 5 becomes "5".
      SetValueOfName(lines, name, value.Kind == kValueInt ? IntToText(value.Int) : value.Text);
      return true;
    }
    case Cmd("?v"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      script.ClearResults();
      answer(ValueOfName(lines, name), true);
      return true;
    }
    case Cmd("d"):
      // On an empty list "d" does nothing.
      if (!lines.empty()) lines.pop_back();
      return true;
    case Cmd("dd"): {
      const int32_t i = f.Int(1);
      if (f.Failed()) return true;
      if (!inRange(i)) Fail("dd", kOutOfRange, f.Raw(1));
      else lines.erase(lines.begin() + i);
      return true;
    }
    case Cmd("c"): {
      const int32_t n = f.Int(1);
      if (f.Failed()) return true;
      if (n < 0) {
        Fail("c", kOutOfRange, f.Raw(1));
        return true;
      }
      // Only growth by n - count is checked. With 3 lines, "c" 5 adds two empty lines and "c" 1
      // drops the last two.
      CheckRoom(n - count);
      lines.resize(static_cast<size_t>(n));
      return true;
    }
    case Cmd("?c"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, static_cast<int32_t>(count));
      return true;
    case Cmd("idx"):
    case Cmd("idxn"): {
      const std::string text = f.Text(1);
      if (f.Failed()) return true;
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, code == Cmd("idx") ? IndexOfText(lines, text) : IndexOfName(lines, text));
      return true;
    }
    case Cmd("sw"): {
      const int32_t i = f.Int(1), j = f.Int(2);
      if (f.Failed()) return true;
      // Only the first bad index is reported, because j is checked only once i passed.
      if (!inRange(i)) Fail("sw", kOutOfRange, f.Raw(1));
      else if (!inRange(j)) Fail("sw", kOutOfRange, f.Raw(2));
      else std::swap(lines[static_cast<size_t>(i)], lines[static_cast<size_t>(j)]);
      return true;
    }
    case Cmd("sort"): SortLines(lines); return true;
    case Cmd("txt"): {
      const std::string separator = f.Text(1);
      if (f.Failed()) return true;
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, Joined(lines, separator));
      return true;
    }
    case Cmd("l"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      const std::string found = name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true);
      std::string bytes;
      // An empty name, a name the search does not find and a failed read all log kLoadFailed with
      // the name as given, and the old lines stay.
      if (found.empty() || !script.ReadDataFile(found, bytes)) {
        Fail("l", kLoadFailed, name);
        return true;
      }
      // The file's lines replace the whole list.
      lines = SplitLines(bytes);
      return true;
    }
    case Cmd("stf"): {
      const std::string file = f.Text(1);
      if (f.Failed()) return true;
      // A file that cannot be written is no error of the script's.
      if (platform::GameFileSystem* files = script.Files(); files && !file.empty()) {
        std::string text;
        // Every line, the last one included, ends with CR LF, so an empty list writes an empty
        // file.
        for (const std::string& line : lines) text.append(line).append("\r\n");
        files->WriteFile(file, text);
      }
      return true;
    }
    case Cmd("asn"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      // The other object is looked up by name through the owner's object manager.
      TKelObjectDataCustom* other = script.Owner().ObjectManager().FindObject(name);
      if (!other) {
        Fail("asn", kNoObject, f.Raw(1));
        return true;
      }
      auto* list = dynamic_cast<TKelObjectDataStringList*>(other);
      if (!list) {
        Fail("asn", kOtherKind, f.Raw(1));
        return true;
      }
      // Assigning a list to itself leaves it as it is; any other list's lines replace this one's.
      if (list != self) lines = list->Lines;
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
