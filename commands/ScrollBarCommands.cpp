/*
 * Runs the script commands of a scroll-bar object against its TImageScrollBar.
 * ScrollBarObjectCommand checks that the generic object holds a scroll bar and passes that bar to
 * ScriptScrollBarCommand, which switches on the command code. Setters read their fields through
 * CommandFields, and most of them act only when parsing did not fail. Queries clear the results
 * and then write ResultInt or ResultStr. Each handled code returns true and any other code returns
 * false.
 */
#include "commands/ScrollBarCommands.h"

#include <string>

#include "commands/CommandFields.h"
#include "commands/ImageMessages.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "scene/ImageScrollBar.h"
#include "scene/ScriptObjectClasses.h"
#include "sound/Sound.h"

namespace kel {

namespace {

namespace im = image_messages;

// An empty name gives an empty path without searching; otherwise the result of FindFile goes to
// LoadImages as it is.
std::string FindPartFile(TKelScript& script, const std::string& name) {
  return name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true);
}

}  // namespace

bool ScriptScrollBarCommand(TKelScript& script, uint32_t code, ScriptParams& params, TImageScrollBar& bar) {
  CommandFields f(script, params);
  auto resultInt = [&](int i, int32_t v) { script.SetVarInt("ResultInt", i, v); };
  auto resultStr = [&](int i, std::string_view v) { script.SetVarStr("ResultStr", i, v); };
  auto query = [&] { script.ClearResults(); };
  // An empty field gives 255; any other value is the integer taken as unsigned, so -1 becomes
  // 0xFFFFFFFF.
  auto mask = [&](size_t i) { return f.Empty(i) ? 255u : static_cast<uint32_t>(f.Int(i)); };

  switch (code) {
    case Cmd("l"):
    case Cmd("l2"): {
      // "l2" reads a fill picture from field 3, which moves the vertical flag from field 3 to
      // field 4: "l" a,b,1 and "l2" a,b,c,1 both make a vertical bar.
      const bool withFill = code == Cmd("l2");
      const std::string thumb = FindPartFile(script, f.Text(1)), track = FindPartFile(script, f.Text(2));
      const std::string fill = withFill ? FindPartFile(script, f.Text(3)) : std::string();
      const bool vertical = f.Int(withFill ? 4 : 3) != 0;
      // The file searches have already run, but nothing is loaded when any field failed to parse.
      if (f.Failed()) return true;
      // The message joins the found paths with ":" and adds the fill path only for "l2"; a name
      // the search did not find shows as empty.
      if (!bar.LoadImages(thumb, track, vertical, fill))
        LogError(im::kLoadFailed + thumb + ":" + track + (withFill ? ":" + fill : std::string()));
      return true;
    }
    case Cmd("?l"):
    case Cmd("?l2"):
      // "?l" and "?l2" give the same three answers, including the fill name.
      query();
      resultStr(0, bar.ThumbName());
      resultStr(1, bar.TrackName());
      resultStr(2, bar.FillName());
      return true;
    case Cmd("i"): bar.Reset(); return true;
    case Cmd("p"): {
      const int x = f.Int(1), y = f.Int(2), z = f.Int(3), time = f.Int(4);
      if (!f.Failed()) bar.MoveTo(x, y, z, time);
      return true;
    }
    case Cmd("?p"):
      query();
      resultInt(0, bar.X());
      resultInt(1, bar.Y());
      resultInt(2, bar.Z());
      return true;
    case Cmd("a"): {
      const int alpha = f.Int(1), time = f.Int(2);
      if (!f.Failed()) bar.SetAlpha(alpha, time);
      return true;
    }
    case Cmd("?a"): query(); resultInt(0, bar.TargetAlpha()); return true;
    case Cmd("mm"): bar.SetMoveMode(f.Int(1)); return true;
    case Cmd("?mm"): query(); resultInt(0, bar.MoveMode()); return true;
    case Cmd("e"): bar.Enable(); return true;
    case Cmd("d"): bar.Disable(); return true;
    case Cmd("?e"): query(); resultInt(0, bar.GetEnabled() ? 1 : 0); return true;
    case Cmd("v"): {
      const int value = f.Int(1);
      // Sliding is the default: an empty second field or 0 animates and any other value jumps, so
      // "v" 50 slides and "v" 50,1 sets at once.
      const bool animate = f.Empty(2) || f.Int(2) == 0;
      if (!f.Failed()) bar.SetPosition(value, animate);
      return true;
    }
    case Cmd("?v"):
      query();
      // A disabled bar leaves ResultInt cleared instead of reporting its value; "?mv" below does
      // the same.
      if (bar.GetEnabled()) resultInt(0, bar.Value());
      return true;
    case Cmd("mv"): bar.SetMax(f.Int(1)); return true;
    case Cmd("?mv"):
      query();
      if (bar.GetEnabled()) resultInt(0, bar.Max());
      return true;
    case Cmd("vt"): bar.SlideTime = f.Int(1); return true;
    case Cmd("?vt"): query(); resultInt(0, bar.SlideTime); return true;
    // Only exactly 1 locks; 2 or -1 unlock.
    case Cmd("lk"): bar.SetLocked(f.Int(1) == 1); return true;
    case Cmd("?lk"):
      query();
      if (bar.Locked()) resultInt(0, 1);
      return true;
    // Stored as 0 or 1 whatever the field holds; only exactly 1 sets it.
    case Cmd("mi"): bar.BlocksBelow = f.Int(1) == 1 ? 1 : 0; return true;
    case Cmd("?mi"):
      query();
      if (bar.BlocksBelow) resultInt(0, 1);
      return true;
    case Cmd("in"): bar.SetMouseMask(mask(1)); return true;
    case Cmd("?in"): query(); resultInt(0, static_cast<int32_t>(bar.MouseMask())); return true;
    case Cmd("out"): bar.SetOutputMask(mask(1)); return true;
    case Cmd("?out"): query(); resultInt(0, static_cast<int32_t>(bar.OutputMask())); return true;
    case Cmd("sc"):
    case Cmd("dc"): {
      const int32_t channel = f.Int(1);
      if (f.Failed()) return true;
      TSound* sound = script.Sound();
      // Without a sound system the count is 0, so every channel is out of range. "sc" checks
      // against the stream channels and "dc" against the effect channels: with 8 streams, "sc" 8
      // logs the range error and changes nothing.
      const int count = !sound ? 0 : code == Cmd("sc") ? sound->Streams().GetCount() : sound->Effects().GetCount();
      if (channel < 0 || channel >= count) LogError(code == Cmd("sc") ? im::kStreamChannelRange : im::kEffectChannelRange);
      else if (code == Cmd("sc")) bar.SetSoundChannel(channel);
      else bar.SetEffectChannel(channel);
      return true;
    }
    case Cmd("?sc"): query(); resultInt(0, bar.Thumb().SoundChannel()); return true;
    case Cmd("?dc"): query(); resultInt(0, bar.Thumb().EffectChannel()); return true;
    case Cmd("vtn"): {
      const int type = f.Int(1);
      // The type goes to both the thumb and the track, while "?vtn" reads it back from the thumb
      // only.
      bar.Thumb().SetVolumeType(type);
      bar.Track().SetVolumeType(type);
      return true;
    }
    case Cmd("?vtn"): query(); resultInt(0, bar.Thumb().VolumeType()); return true;
    case Cmd("ui"):
      // Fields 1 to 4 fill slots 0 to 3, and an empty field keeps the slot's old value, so "ui"
      // ,,5 changes only slot 2.
      for (size_t i = 0; i < 4; ++i)
        if (!f.Empty(i + 1)) bar.UserInts[i] = f.Int(i + 1);
      return true;
    case Cmd("?ui"):
      query();
      for (int i = 0; i < 4; ++i) resultInt(i, bar.UserInts[static_cast<size_t>(i)]);
      return true;
    case Cmd("us"):
      for (size_t i = 0; i < 4; ++i)
        if (!f.Empty(i + 1)) {
          std::string text = f.Text(i + 1);
          // Text longer than kUserTextLength is cut to that many bytes before it is stored.
          if (text.size() > TImageScrollBar::kUserTextLength) text.resize(TImageScrollBar::kUserTextLength);
          bar.UserStrs[i] = std::move(text);
        }
      return true;
    case Cmd("?us"):
      query();
      for (int i = 0; i < 4; ++i) resultStr(i, bar.UserStrs[static_cast<size_t>(i)]);
      return true;
    default: return false;
  }
}

bool ScrollBarObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  // A different kind of object makes the cast null, and the call returns false just as for an
  // unknown code.
  auto* bar = dynamic_cast<TKelObjectDataScrollBar*>(&object);
  return bar && ScriptScrollBarCommand(script, code, params, bar->ScrollBar());
}

}  // namespace kel
