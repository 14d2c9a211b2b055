/*
 * Carries out the message command set on a TMessageLib. Text codes build strings, often inline
 * tags such as "[c,$ff]", and pass them to AddText. Setting codes call the library's setters or
 * write its public rule fields directly. Queries clear the results, then answer in ResultInt or
 * ResultStr. The function returns true for each code it knows, even after a field read failed, and
 * false otherwise.
 */
#include "commands/MessageCommands.h"

#include <cstdio>
#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "scene/MessageLib.h"

namespace kel {

namespace {

using namespace message_messages;

constexpr size_t kNoIndentSetLength = 127;

// Formats the value's 32-bit pattern in lower-case hex: 255 gives "ff" and -1 gives "ffffffff".
// The 16-byte buffer holds the eight digits at most plus the terminator.
std::string Hex(int32_t v) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%x", static_cast<uint32_t>(v));
  return digits;
}

}  // namespace

bool ScriptMessageCommand(TKelScript& script, uint32_t code, ScriptParams& params, TMessageLib& message) {
  CommandFields f(script, params);
  // Each query clears the results before writing its answers, so no earlier values remain beside
  // them.
  auto query = [&] { script.ClearResults(); };
  auto resultInt = [&](int i, int32_t v) { script.SetVarInt("ResultInt", i, v); };
  auto resultStr = [&](int i, std::string_view v) { script.SetVarStr("ResultStr", i, v); };
  // The text commands add nothing once a field past the end was read.
  auto add = [&](const std::string& text) {
    if (!f.Failed()) message.AddText(text);
  };

  switch (code) {
    // Text and tags.
    case Cmd("t"): {
      // Typed as written: only a braced text goes through the text evaluation.
      std::string text = f.Raw(1);
      // Only a text whose first character is '{' is evaluated; any other text is added exactly as
      // typed.
      if (!text.empty() && text[0] == '{') text = script.EvalTextParam(text);
      add(text);
      return true;
    }
    case Cmd("o"): {
      const TReturnValue v = f.Value(1);
      if (f.Failed()) return true;
      // A value of no kind logs the error with the field as typed. A kind other than the three
      // handled adds nothing.
      if (v.Kind == kValueInt) message.AddText(IntToText(v.Int));
      else if (v.Kind == kValueString) message.AddText(v.Text);
      else if (v.Kind == kValueNone) LogError(kInvalidValue + f.Raw(1));
      return true;
    }
    case Cmd("orb"): add("[rb," + f.Text(1) + "," + f.Text(2) + "]"); return true;
    case Cmd("opc"): add("[pc," + f.Text(1) + "]"); return true;
    case Cmd("opr"): add("[pr," + f.Text(1) + "]"); return true;
    // The colour is written in hex after '$', e.g. 16711680 gives "[c,$ff0000]".
    case Cmd("oc"): add("[c,$" + Hex(f.Int(1)) + "]"); return true;
    case Cmd("orc"): add("[rc,$" + Hex(f.Int(1)) + "]"); return true;
    case Cmd("n"): add(MakeTag("n", f.Int(1))); return true;
    case Cmd("tp"): {
      const int32_t x = f.Int(1), y = f.Int(2);
      add(MakeTag("p", x, y));
      return true;
    }
    case Cmd("?tp"):
      query();
      resultInt(0, message.CursorX());
      resultInt(1, message.CursorY());
      return true;
    case Cmd("w"): {
      const int32_t ms = f.Int(1);
      if (!f.Failed()) message.AddWait(ms);
      return true;
    }
    case Cmd("cc"): message.Clear(); return true;
    case Cmd("gt"):
      query();
      resultInt(0, message.HasText() ? 1 : 0);
      return true;
    case Cmd("mc"): message.Advance(0, true); return true;
    case Cmd("?mc"):
      query();
      resultInt(0, message.GetState());
      return true;
    case Cmd("lg"): message.AddToLog(); return true;
    case Cmd("ts"): {
      const int32_t x1 = f.Int(1), y1 = f.Int(2);
      // With field 3 empty, the two values are a size from the origin: "640,480" sets the rect
      // 0,0,640,480.
      if (f.Empty(3)) {
        if (!f.Failed()) message.SetWindowRect(0, 0, x1, y1);
      } else {
        const int32_t x2 = f.Int(3), y2 = f.Int(4);
        if (!f.Failed()) message.SetWindowRect(x1, y1, x2, y2);
      }
      return true;
    }

    // Voice and speaker.
    case Cmd("ac"): {
      const std::string name = f.Text(1);
      if (!f.Failed()) message.SetCharacterName(name);
      return true;
    }
    case Cmd("wf"): {
      const std::string name = f.Text(1);
      // A missing field 2 means play; any value other than 1 sets the voice without playing it.
      const bool play = f.Empty(2) || f.Int(2) == 1;
      if (f.Failed()) return true;
      // An empty name passes an empty path. Any other name is looked up through the script's
      // search path.
      message.SetVoice(name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true), play);
      if (SystemConfig().OldLoadTimeInvalidity) script.IgnoreNextFrameTime();
      return true;
    }
    case Cmd("wv"): message.SetVoiceVolume(f.Int(1)); return true;
    case Cmd("sk"): message.SetVoiceSeek(f.Int(1)); return true;
    case Cmd("sv"): message.SetVoiceRepeat(f.Int(1)); return true;
    case Cmd("agc"): message.SetVoiceAgc(static_cast<uint32_t>(f.Int(1))); return true;

    // Layout rules.
    case Cmd("tlt"): {
      const int32_t on = f.Int(1);
      if (!f.Failed()) message.SetVertical(on != 0);
      return true;
    }
    case Cmd("?tlt"):
      query();
      resultInt(0, message.Vertical() ? 1 : 0);
      return true;
    // Only 1 turns it on; any other value, 2 included, turns it off.
    case Cmd("ap"): message.SetAutoWait(f.Int(1) == 1); return true;
    case Cmd("?ap"):
      query();
      resultInt(0, message.AutoWait() ? 1 : 0);
      return true;
    // Only 1 turns it on; any other value turns it off.
    case Cmd("as"): message.SetAutoScroll(f.Int(1) == 1); return true;
    case Cmd("?as"):
      query();
      resultInt(0, message.AutoScroll() ? 1 : 0);
      return true;
    case Cmd("ns"): message.SetIndent(f.Int(1)); return true;
    case Cmd("?ns"):
      query();
      resultInt(0, message.Indent());
      return true;
    case Cmd("nsw"): {
      const std::string set = f.Text(1);
      // The set is cut by SJISCutBytes to at most 127 bytes.
      if (!f.Failed()) message.NoIndentSet = SJISCutBytes(set, kNoIndentSetLength);
      return true;
    }
    case Cmd("?nsw"):
      query();
      resultStr(0, message.NoIndentSet);
      return true;
    // Only 1 sets KinsokuOff; any other value clears it to 0.
    case Cmd("kwd"): message.KinsokuOff = f.Int(1) == 1 ? 1 : 0; return true;
    case Cmd("?kwd"):
      query();
      resultInt(0, message.KinsokuOff ? 1 : 0);
      return true;
    case Cmd("kwb"): {
      const std::string set = f.Text(1);
      if (!f.Failed()) message.LineStartSet = set;
      return true;
    }
    case Cmd("?kwb"):
      query();
      resultStr(0, message.LineStartSet);
      return true;
    case Cmd("kwe"): {
      const std::string set = f.Text(1);
      if (!f.Failed()) message.LineEndSet = set;
      return true;
    }
    case Cmd("?kwe"):
      query();
      resultStr(0, message.LineEndSet);
      return true;
    // Narrowed to eight bits, so 300 is stored as 44.
    case Cmd("kwl"): message.RightReserve = static_cast<uint8_t>(f.Int(1)); return true;
    case Cmd("?kwl"):
      query();
      resultInt(0, message.RightReserve);
      return true;
    // Accepted so the code counts as handled, but it does nothing.
    case Cmd("bg"): return true;
    default: return false;
  }
}

}  // namespace kel
