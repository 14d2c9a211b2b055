/*
 * Runs the script commands of the system object. Two tables are tried before the switch: label
 * requests store a request number with the resolved label, and text slots store a layout name in
 * the root script's state block. The remaining codes set or report state held by the root script,
 * the system config, the sound mixer and the script threads. Requests are only recorded in
 * SystemRequest and SystemRequestArg of the calling script; nothing here carries them out.
 */
#include "commands/SystemObjectCommands.h"

#include <string>
#include <vector>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptText.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "foundation/TextToInteger.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Used by "in" and "out" when their field is empty.
constexpr uint32_t kDefaultLayerMask = 0xFFFFFF;
// Used by "lk" when its field is empty.
constexpr uint32_t kDefaultLockFlags = 0x0FFFFFFF;
// Used by "run" for any count below 1.
constexpr uint32_t kDefaultLinesPerFrame = 65536;
// The longest layout name; SetShortString is given kSlotLength + 1 as the slot size.
constexpr size_t kSlotLength = 127;
// The number of SaveInfo texts that "n", "n2" and "?n" use.
constexpr int kSaveInfoTexts = 7;

// The requests that take parameter 1 as their label.
struct LabelRequest {
  // The command code the table is searched for.
  uint32_t code;
  // The request number stored in SystemRequest.
  uint8_t request;
};
// A code found here returns before the switch, so the same code in the switch would never be
// reached.
constexpr LabelRequest kLabelRequests[] = {
    {Cmd("c"), 11},  {Cmd("ee"), 3}, {Cmd("h"), 5},   {Cmd("l"), 10},  {Cmd("m"), 4},    {Cmd("rr"), 7},
    {Cmd("s"), 9},   {Cmd("ql"), 17}, {Cmd("qs"), 16}, {Cmd("rsr"), 21},
};

// The four layout-name slots, by their setter.
struct TextSlot {
  uint32_t code;
  // Where the name goes in the StateBlock.
  size_t offset;
};
constexpr TextSlot kTextSlots[] = {
    {Cmd("sf"), StateBlock::kSaveLayoutName},
    {Cmd("lf"), StateBlock::kLoadLayoutName},
    {Cmd("mf"), StateBlock::kMenuLayoutName},
    {Cmd("hf"), StateBlock::kLogLayoutName},
};

// A mask parameter; an empty field gives the default.
uint32_t MaskParam(CommandFields& f, uint32_t fallback) {
  // An empty field gives the fallback, so "in" with no field sets 0xFFFFFF; any other value is
  // taken as unsigned bits.
  return f.Empty(1) ? fallback : static_cast<uint32_t>(f.Int(1));
}

// Only "onframe" is an event the sys object knows.
bool IsFrameEvent(CommandFields& f) {
  // The name is case-folded, so "OnFrame" also matches; the error is logged only when the field
  // itself parsed.
  if (CaseFold(f.Text(1)) == "onframe") return true;
  if (!f.Failed()) LogError(system_messages::kNoSuchEvent);
  return false;
}

void Post(TKelScript& script, uint8_t request, std::string text) {
  // Each post overwrites any request and argument still waiting on this script.
  script.SystemRequest = request;
  script.SystemRequestArg = std::move(text);
}

// The mixer limiter: thresholds, lengths and level, each with its stand-in.
void SetLimiter(TSound* sound, CommandFields& f) {
  const int32_t p1 = f.Int(1), p2 = f.Int(2), p3 = f.Int(3), p4 = f.Int(4), p5 = f.Int(5);
  if (f.Failed() || !sound) return;
  TSound::Limiter l;
  // A threshold below 256 is replaced (100 becomes 32767), and a zero release, attack or level is
  // replaced as well.
  l.threshold1 = p1 < 256 ? 32767 : p1;
  l.threshold2 = p2 < 256 ? 98301 : p2;
  l.release = p3 == 0 ? 500 : p3;
  l.attack = p4 == 0 ? 44100 : p4;
  l.level = p5 == 0 ? -1 : p5;
  sound->SetLimiter(l);
}

}  // namespace

bool SystemObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  // Modes, masks and texts live on the root script, so every script sees the same ones; requests
  // and FrameEventLabel are set on the calling script.
  TKelScript& root = script.GetRootScript();
  StateBlock& state = root.State();
  CommandFields f(script, params);
  auto resultInt = [&](int index, int32_t v) { script.SetVarInt("ResultInt", index, v); };
  auto resultStr = [&](int index, std::string_view v) { script.SetVarStr("ResultStr", index, v); };
  auto answerInt = [&](int32_t v) {
    script.ClearResults();
    resultInt(0, v);
  };
  auto answerStr = [&](std::string_view v) {
    script.ClearResults();
    resultStr(0, v);
  };

  for (const LabelRequest& r : kLabelRequests) {
    if (r.code != code) continue;
    Post(script, r.request, script.ResolveLabelParam(f.Raw(1)));
    return true;
  }
  for (const TextSlot& slot : kTextSlots) {
    if (slot.code != code) continue;
    const std::string text = f.Text(1);
    // The name is stored only when field 1 parsed, and the code is handled either way.
    if (!f.Failed()) state.SetShortString(slot.offset, kSlotLength + 1, text);
    return true;
  }

  switch (code) {
    // ---- requests
    case Cmd("e"): {
      // 0 quits at once; 1 takes the window's close path (the game's close label or the
      // exit question).
      const int32_t flag = f.Int(1);
      // Any other value is ignored and posts nothing.
      if (flag == 0) script.SystemRequest = 2;
      else if (flag == 1) script.SystemRequest = 1;
      return true;
    }
    case Cmd("r"): {
      const std::string label = script.ResolveLabelParam(f.Raw(1));
      const std::string file = f.Text(2);
      // The argument is "label,file".
      if (!f.Failed()) Post(script, 8, label + "," + file);
      return true;
    }
    // Request 24 carries no argument, and SystemRequestArg keeps whatever it held.
    case Cmd("fm"): script.SystemRequest = 24; return true;

    // ---- frame event and play mode
    case Cmd("eve"):
      // The event name is in field 1 and the label in field 2.
      if (IsFrameEvent(f)) script.FrameEventLabel = script.ResolveLabelParam(f.Raw(2));
      return true;
    case Cmd("?eve"):
      if (IsFrameEvent(f)) answerStr(script.FrameEventLabel);
      return true;
    case Cmd("p"): {
      const int32_t mode = f.Int(1);
      // 0 cancels the root's play mode, 1 to 4 set it, and any other value is ignored.
      if (mode == 0) root.CancelPlayMode(true);
      else if (mode >= 1 && mode <= 4) state.SetPlayMode(static_cast<uint8_t>(mode));
      return true;
    }
    case Cmd("?p"): answerInt(state.PlayMode()); return true;
    case Cmd("ap"): {
      const int32_t value = f.Int(1);
      if (!f.Failed()) AutoPlayCountdown() = value;
      return true;
    }
    case Cmd("?ap"): answerInt(AutoPlayCountdown()); return true;

    // ---- masks and counters of the root script
    case Cmd("in"): state.SetMouseLayerMask(MaskParam(f, kDefaultLayerMask)); return true;
    case Cmd("?in"): answerInt(static_cast<int32_t>(state.MouseLayerMask())); return true;
    case Cmd("out"): state.SetDrawLayerMask(MaskParam(f, kDefaultLayerMask)); return true;
    case Cmd("?out"): answerInt(static_cast<int32_t>(state.DrawLayerMask())); return true;
    case Cmd("run"): {
      const int32_t lines = f.Int(1);
      // 0 or -5 both give 65536.
      if (!f.Failed()) state.SetLinesPerFrame(lines < 1 ? kDefaultLinesPerFrame : static_cast<uint32_t>(lines));
      return true;
    }
    case Cmd("?run"): answerInt(static_cast<int32_t>(state.LinesPerFrame())); return true;
    case Cmd("tz"): {
      const int32_t value = f.Int(1);
      if (!f.Failed()) state.SetThumbnailParam(static_cast<uint32_t>(value));
      return true;
    }
    case Cmd("?tz"): answerInt(static_cast<int32_t>(state.ThumbnailParam())); return true;
    case Cmd("lk"): state.SetLockFlags(MaskParam(f, kDefaultLockFlags)); return true;
    case Cmd("?lk"): answerInt(static_cast<int32_t>(state.LockFlags())); return true;
    case Cmd("lkc"): {
      const int32_t mask = f.Int(1);
      if (!f.Failed()) state.SetCustomLockMask(static_cast<uint32_t>(mask));
      return true;
    }
    case Cmd("?lkc"): answerInt(static_cast<int32_t>(state.CustomLockMask())); return true;
    case Cmd("ckc"): {
      const int32_t mask = f.Int(1);
      if (!f.Failed()) state.SetCustomCheckMask(static_cast<uint32_t>(mask));
      return true;
    }
    case Cmd("?ckc"): answerInt(static_cast<int32_t>(state.CustomCheckMask())); return true;
    case Cmd("ss"): {
      const int32_t flag = f.Int(1);
      if (!f.Failed()) state.SetSceneSkipEnabled(flag != 0);
      return true;
    }
    case Cmd("?ss"):
      script.ClearResults();
      // When scene skip is off, ResultInt[0] stays cleared.
      if (state.SceneSkipEnabled()) resultInt(0, 1);
      return true;

    // ---- texts of the root script
    case Cmd("sr"):
    // "sr" and "sret" are the same setter.
    case Cmd("sret"): state.SetSceneReturnLabel(script.ResolveLabelParam(f.Raw(1))); return true;
    case Cmd("?sr"): answerStr(state.SceneReturnLabel()); return true;
    case Cmd("v"): {
      std::string text = f.Text(1);
      if (!f.Failed()) root.VersionText = std::move(text);
      return true;
    }
    case Cmd("?v"): answerStr(root.VersionText); return true;
    case Cmd("n"): {
      for (int i = 0; i < kSaveInfoTexts; ++i) {
        // The fields are stored one by one: if a field fails, the earlier ones are already stored
        // and the later ones keep their old texts. Unlike "n2", each text passes through
        // DeleteBracketedText.
        std::string text = DeleteBracketedText(f.Text(static_cast<size_t>(i) + 1));
        if (f.Failed()) return true;
        root.SaveInfo[static_cast<size_t>(i)] = std::move(text);
      }
      return true;
    }
    case Cmd("n2"): {
      const int32_t index = f.Int(1);
      std::string text = f.Text(2);
      // An index outside 0..6 is ignored without an error.
      if (!f.Failed() && index >= 0 && index < kSaveInfoTexts) root.SaveInfo[static_cast<size_t>(index)] = std::move(text);
      return true;
    }
    case Cmd("?n"):
      script.ClearResults();
      for (int i = 0; i < kSaveInfoTexts; ++i) resultStr(i, root.SaveInfo[static_cast<size_t>(i)]);
      return true;

    // ---- the application title and the caption format
    case Cmd("tc"): {
      std::string text = f.Text(1);
      if (!f.Failed()) SystemConfig().GameTitle = std::move(text);
      return true;
    }
    case Cmd("?tc"): answerStr(SystemConfig().GameTitle); return true;
    case Cmd("fc"): {
      std::string text = f.Text(1);
      if (!f.Failed()) SystemConfig().FormCaption = std::move(text);
      return true;
    }
    case Cmd("?fc"): answerStr(SystemConfig().FormCaption); return true;

    // ---- the mixer limiter
    case Cmd("hdr"): SetLimiter(script.Sound(), f); return true;
    case Cmd("?hdr"): {
      script.ClearResults();
      if (TSound* sound = script.Sound()) {
        const TSound::Limiter l = sound->GetLimiter();
        // Level is answered first, although SetLimiter reads it from field 5.
        const int32_t values[] = {l.level, l.threshold1, l.threshold2, l.release, l.attack};
        for (int i = 0; i < 5; ++i) resultInt(i, values[i]);
      }
      return true;
    }

    // ---- queries of the engine's state
    case Cmd("?gs"):
      script.ClearResults();
      resultInt(0, SystemConfig().ScreenWidth);
      resultInt(1, SystemConfig().ScreenHeight);
      return true;
    case Cmd("?ver"):
      script.ClearResults();
      resultStr(0, "Release");
      // The answer is "Release" in ResultStr[0] and 1 in ResultInt[0].
      resultInt(0, 1);
      return true;
    case Cmd("skp"):
    // "skp" and "?skp" both only answer.
    case Cmd("?skp"): answerInt(SystemConfig().SkipModeActive ? 1 : 0); return true;
    case Cmd("dskp"):
      script.ClearResults();
      if (script.CanSkip()) resultInt(0, 1);
      return true;
    // Which thread runs the line: 1 in the game (main) thread, 0 in the system thread.
    case Cmd("?mt"): answerInt(script.Parent() ? 0 : 1); return true;
    case Cmd("?mrd"): {
      // n = 0 reports the current reader's place; 1 up to the thread count minus one report that
      // routine's first block; any other n, or a routine with no first block, leaves the results
      // cleared.
      const int32_t n = f.Int(1);
      if (f.Failed()) return true;
      script.ClearResults();
      TScriptThread& thread = script.Thread();
      if (n == 0) {
        TKelReader& reader = script.Reader();
        resultStr(0, reader.GetFileName());
        resultStr(1, reader.GetCurrentLabel());
        resultInt(0, reader.GetLineInLabel());
      } else if (n >= 1 && n < thread.GetCount()) {
        // A routine's first block holds the place it was called from.
        if (const TScriptBlock* frame = thread.GetItem(n)->GetItem(0)) {
          resultStr(0, frame->FileName);
          resultStr(1, frame->LabelName);
          resultInt(0, static_cast<int32_t>(frame->LineInLabel));
        }
      }
      return true;
    }
    case Cmd("?mpd"): {
      const int32_t flag = f.Int(1);
      if (f.Failed()) return true;
      // Entries 0 and 2 become ResultStr[0] and ResultStr[1], and entry 1 is turned into a number
      // for ResultInt[0].
      const std::vector<std::string> position = root.GetScriptPosition(flag == 1, true);
      script.ClearResults();
      resultStr(0, position[0]);
      resultInt(0, TextToInt(position[1]));
      resultStr(1, position[2]);
      return true;
    }
    case Cmd("cr"):
      // Without a callback set, "cr" does nothing.
      if (script.FlushCachesCallback) script.FlushCachesCallback();
      return true;
    default: return false;
  }
}

}  // namespace kel
