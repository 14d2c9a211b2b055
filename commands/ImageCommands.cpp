/*
 * Carries out the image commands shared by display objects in one switch over the command code,
 * working on a TImageLib and on its animation when it has one. Setters read fields through
 * CommandFields, and most of them skip the change when a field failed. Queries clear the results
 * and then write ResultInt and ResultStr slots. File names are resolved through the script's
 * search path before loading, and load failures and out-of-range indices are logged with
 * image_messages texts. Unknown codes return false so the caller can try other command sets.
 */
#include "commands/ImageCommands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/CommandFields.h"
#include "commands/ImageMessages.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/KeyValueLines.h"
#include "foundation/SystemData.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "sound/Sound.h"

namespace kel {

namespace {

namespace im = image_messages;

// The layer count that "lst", "lsk" and "lv" walk when their layer number is out of range, and the
// bound the layer queries use.
constexpr int kLayerCount = 256;
// User strings longer than this are cut before they are stored by "us".
constexpr size_t kUserTextLength = 63;

// An empty name returns empty without a search; other names go to the search path's FindFile.
std::string FindFile(TKelScript& script, const std::string& name) {
  return name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true);
}

// Turns the float speeds and layer timings into the integers that queries report.
int RoundToInt(float v) { return static_cast<int>(RoundHalfAway(v)); }

}  // namespace

bool ScriptImageCommand(TKelScript& script, uint32_t code, ScriptParams& params, TImageLib& image) {
  CommandFields f(script, params);
  // The animation can be null; every command that uses it checks before touching it.
  TImageAnimation* anim = image.Animation();
  auto resultInt = [&](int i, int32_t v) { script.SetVarInt("ResultInt", i, v); };
  auto resultStr = [&](int i, std::string_view v) { script.SetVarStr("ResultStr", i, v); };
  auto query = [&] { script.ClearResults(); };
  // Gives the index when it lies in [0, limit) and -1 otherwise, so callers test a single sign.
  // For example, with limit 16 a value of 16 gives -1.
  auto entry = [&](size_t i, int limit) {
    const int32_t v = f.Int(i);
    return v >= 0 && v < limit ? v : -1;
  };

  switch (code) {
    // Pictures, names and files.
    case Cmd("l"): {
      TImageLib::LayerNames names;
      // Field i+1 names layer i. Every name is resolved before the failure check, so a failed
      // field still costs the searches.
      for (size_t i = 0; i < TImageLib::kLayers; ++i) names[i] = FindFile(script, f.Text(i + 1));
      if (f.Failed()) return true;
      // The log line shows only the first two resolved names, joined by ":".
      if (!image.LoadImages(names, false, false)) LogError(im::kLoadFailed + names[0] + ":" + names[1]);
      // With the OldLoadTimeInvalidity setting on, the script is told to ignore the next frame
      // time after the load.
      if (SystemConfig().OldLoadTimeInvalidity) script.IgnoreNextFrameTime();
      return true;
    }
    case Cmd("?l"):
      query();
      // Reports the first five layer names, one per ResultStr slot.
      for (int i = 0; i < 5; ++i) resultStr(i, image.Names()[static_cast<size_t>(i)]);
      return true;
    case Cmd("gf"):
      query();
      // Gives 1 and the name when a first picture is set, and 0 with an empty name when it is not.
      resultInt(0, image.Names()[0].empty() ? 0 : 1);
      resultStr(0, image.Names()[0]);
      return true;
    case Cmd("fr"): {
      const int x1 = f.Int(1), y1 = f.Int(2), x2 = f.Int(3), y2 = f.Int(4);
      // The colour is read as a signed int and reinterpreted as unsigned, so -1 becomes
      // 0xFFFFFFFF.
      const auto argb = static_cast<uint32_t>(f.Int(5));
      if (!f.Failed()) image.LoadColorRect(x1, y1, x2, y2, argb);
      return true;
    }
    case Cmd("li"):
    case Cmd("ls"): {
      const int32_t i = f.Int(1);
      const std::string name = FindFile(script, f.Text(2));
      if (f.Failed()) return true;
      // "li" loads into an image entry and "ls" into a sound entry; each failure has its own log
      // message with the index and name.
      const bool image_ = code == Cmd("li");
      const bool ok = image_ ? image.LoadImageEntry(i, name, false) : image.LoadSoundEntry(i, name, false);
      if (!ok)
        LogError((image_ ? im::kEntryLoadFailed : im::kSoundLoadFailed) + std::to_string(i) + ":" + name);
      return true;
    }
    case Cmd("?li"):
    case Cmd("?ls"):
    case Cmd("?fo"): {
      query();
      const int32_t i = entry(1, TImageLib::kEntries);
      if (i < 0) {
        // A bad index is logged only when the field itself evaluated; the results stay cleared
        // either way.
        if (!f.Failed())
          LogError(code == Cmd("?li") ? im::kEntryQueryRange : code == Cmd("?ls") ? im::kSoundQueryRange
                                                                                  : im::kFilterQueryRange);
        return true;
      }
      resultStr(0, code == Cmd("?li")   ? image.GetImageEntryName(i)
                   : code == Cmd("?ls") ? image.GetSoundEntryName(i)
                                        : image.GetImageFilter(i));
      return true;
    }
    case Cmd("fo"): {
      const int32_t i = entry(1, TImageLib::kEntries);
      const std::string filter = f.Text(2);
      if (f.Failed()) return true;
      if (i < 0) LogError(im::kFilterRange);
      else image.SetImageFilter(i, filter);
      return true;
    }
    case Cmd("flt"): {
      // Sixteen default filters exist. An index outside them is ignored without a log, unlike
      // "fo". After a change, every filter is reapplied.
      const int32_t i = entry(1, 16);
      const std::string filter = f.Text(2);
      if (i >= 0 && !f.Failed()) {
        image.DefaultFilters[static_cast<size_t>(i)] = filter;
        image.ApplyImageFilters();
      }
      return true;
    }
    case Cmd("?flt"): {
      query();
      const int32_t i = entry(1, 16);
      if (i >= 0) resultStr(0, image.DefaultFilters[static_cast<size_t>(i)]);
      return true;
    }
    case Cmd("?wh"): {
      query();
      // With no index the whole image's size is given. With one, the entry's size is given only
      // when there is an animation, the index is in range and ImageSize succeeds; otherwise both
      // slots stay cleared.
      if (f.Empty(1)) {
        resultInt(0, image.GetWidth());
        resultInt(1, image.GetHeight());
        return true;
      }
      const int32_t i = f.Int(1);
      int w = 0, h = 0;
      if (anim && i >= 0 && i < anim->ImageEntryCount() && anim->ImageSize(i, w, h)) {
        resultInt(0, w);
        resultInt(1, h);
      }
      return true;
    }
    case Cmd("mem"): {
      const std::string listName = f.Text(1);
      const std::string comment = anim ? anim->Comment() : std::string();
      // The named object gets the animation comment split into lines only when it is a string
      // list. The comment is still returned in ResultStr[0] when the list is missing.
      TKelObjectDataCustom* target = f.Failed() ? nullptr : script.Owner().ObjectManager().FindObject(listName);
      auto* list = dynamic_cast<TKelObjectDataStringList*>(target);
      if (!list) {
        if (!f.Failed()) LogError(im::kMemNotList);
      } else {
        list->Lines = SplitLines(comment);
      }
      query();
      resultStr(0, comment);
      return true;
    }
    case Cmd("?tt"):
      query();
      resultInt(0, anim ? anim->Length() : 0);
      return true;

    // Position, size and moves.
    case Cmd("p"):
    case Cmd("p2"):
    case Cmd("p3"): {
      const int x = f.Int(1), y = f.Int(2), z = f.Int(3);
      // Plain "p" keeps a scale of 100 on both axes and a depth of 0.
      float sx = 100, sy = 100;
      int depth = 0;
      // "next" is the field after the fixed ones. "p" reads its time from field 4. "p2" reads
      // scales from 4 and 5 and time from 6. "p3" reads depth from 6 and time from 7.
      size_t next = 4;
      if (code != Cmd("p")) {
        sx = static_cast<float>(f.Int(4));
        sy = static_cast<float>(f.Int(5));
        next = 6;
      }
      if (code == Cmd("p3")) depth = f.Int(next++);
      const int time = f.Int(next);
      if (!f.Failed()) image.MoveTo(x, y, z, sx, sy, depth, time);
      return true;
    }
    case Cmd("?p"):
    case Cmd("?p2"):
    case Cmd("?p3"): {
      const int ax = f.Int(1), ay = f.Int(2);
      query();
      resultInt(0, image.GetX(ax));
      resultInt(1, image.GetY(ay));
      resultInt(2, image.GetZ());
      // "?p" stops after three slots. "?p2" adds the target scales in slots 3 and 4, and "?p3"
      // adds the depth in slot 5.
      if (code == Cmd("?p")) return true;
      resultInt(3, image.TargetScaleX());
      resultInt(4, image.TargetScaleY());
      if (code == Cmd("?p3")) resultInt(5, image.TargetDepth());
      return true;
    }
    case Cmd("gx"):
    case Cmd("gy"): {
      const int a = f.Int(1);
      query();
      resultInt(0, code == Cmd("gx") ? image.GetX(a) : image.GetY(a));
      return true;
    }
    case Cmd("gz"):
      query();
      resultInt(0, image.GetZ());
      return true;
    case Cmd("mm"): {
      const int mode = f.Int(1);
      // An empty strength field gives 100. This command and "alg" do not check for failed fields.
      const int strength = f.Empty(2) ? 100 : f.Int(2);
      image.SetMoveMode(mode, strength);
      return true;
    }
    case Cmd("?mm"):
      query();
      resultInt(0, image.MoveMode());
      resultInt(1, image.MoveStrength());
      return true;
    case Cmd("alg"): {
      const int h = f.Int(1), v = f.Int(2);
      image.SetAlign(h, v);
      return true;
    }
    case Cmd("?alg"):
      query();
      resultInt(0, image.AlignX());
      resultInt(1, image.AlignY());
      return true;
    case Cmd("ss"):
    case Cmd("ds"): {
      const int l = f.Int(1), t = f.Int(2), r = f.Int(3), b = f.Int(4);
      if (f.Failed()) return true;
      if (code == Cmd("ss")) image.SetHitSize(l, t, r, b);
      else image.SetDisplayRect(l, t, r, b);
      return true;
    }
    case Cmd("sp"): {
      const int x = f.Int(1), y = f.Int(2);
      image.SetSelectPoint(x, y);
      return true;
    }
    case Cmd("?sp"):
      query();
      resultInt(0, image.SelectX());
      resultInt(1, image.SelectY());
      return true;

    // Visibility, opacity, state.
    case Cmd("i"): image.Reset(); return true;
    case Cmd("e"):
      // With no argument or 0, "e" enables the object; any other number shows it instead. "d"
      // disables or hides in the same way.
      if (f.Empty(1) || f.Int(1) == 0) image.Enable();
      else image.Show();
      return true;
    case Cmd("d"):
      if (f.Empty(1) || f.Int(1) == 0) image.Disable();
      else image.Hide();
      return true;
    case Cmd("?e"):
      query();
      resultInt(0, image.GetEnabled() ? 1 : 0);
      return true;
    case Cmd("ge"):
      query();
      resultInt(0, image.GetEnabled() ? 1 : 0);
      // "ge" answers the state twice, as 1 or 0 and as the word "Enable" or "Disable".
      resultStr(0, image.GetEnabled() ? "Enable" : "Disable");
      return true;
    case Cmd("a"): {
      const int alpha = f.Int(1), time = f.Int(2);
      image.SetAlpha(alpha, time);
      return true;
    }
    case Cmd("?a"):
      query();
      resultInt(0, image.TargetAlpha());
      return true;
    case Cmd("m"): {
      const TReturnValue v = f.Value(1);
      // A text argument selects a state by name, and anything else selects a motion by number.
      if (v.Kind == kValueString) image.SetState(v.Text, true);
      else image.SetMotion(v.Int, true);
      return true;
    }
    case Cmd("?m"):
    case Cmd("gm"):
      query();
      resultInt(0, image.GetMotionIndex());
      resultStr(0, image.GetMotionName());
      return true;
    // "in" and "out" reset their mask to 255 when the field is empty.
    case Cmd("in"): image.MouseMask = f.Empty(1) ? 255 : static_cast<uint32_t>(f.Int(1)); return true;
    case Cmd("?in"): query(); resultInt(0, static_cast<int32_t>(image.MouseMask)); return true;
    case Cmd("out"): image.OutputMask = f.Empty(1) ? 255 : static_cast<uint32_t>(f.Int(1)); return true;
    case Cmd("?out"): query(); resultInt(0, static_cast<int32_t>(image.OutputMask)); return true;
    case Cmd("bm"): image.BlendMode = f.Int(1); return true;
    case Cmd("?bm"): query(); resultInt(0, image.BlendMode); return true;
    case Cmd("tf"): image.DrawFilter = static_cast<uint8_t>(f.Int(1)); return true;
    case Cmd("?tf"): query(); resultInt(0, image.DrawFilter); return true;
    case Cmd("alr"): image.AlrByte = static_cast<uint8_t>(f.Int(1)); return true;
    case Cmd("?alr"): query(); resultInt(0, image.AlrByte); return true;
    // "tmp" and "mi" store 1 only for an argument of exactly 1.
    case Cmd("tmp"): image.TmpByte = f.Int(1) == 1 ? 1 : 0; return true;
    case Cmd("?tmp"): query(); resultInt(0, image.TmpByte ? 1 : 0); return true;
    case Cmd("mi"): image.BlocksBelow = f.Int(1) == 1 ? 1 : 0; return true;
    case Cmd("?mi"):
      query();
      // When the flag is off, nothing is written and the slot keeps its cleared 0.
      if (image.BlocksBelow) resultInt(0, 1);
      return true;
    case Cmd("tab"): image.TabNumber = f.Int(1); return true;
    case Cmd("?tab"): query(); resultInt(0, image.TabNumber); return true;
    case Cmd("ui"):
      for (size_t i = 0; i < 4; ++i)
        if (!f.Empty(i + 1)) image.UserInts[i] = f.Int(i + 1);
      return true;
    case Cmd("?ui"):
      query();
      for (int i = 0; i < 4; ++i) resultInt(i, image.UserInts[static_cast<size_t>(i)]);
      return true;
    case Cmd("us"):
      for (size_t i = 0; i < 4; ++i)
        if (!f.Empty(i + 1)) {
          std::string text = f.Text(i + 1);
          if (text.size() > kUserTextLength) text.resize(kUserTextLength);
          image.UserStrs[i] = std::move(text);
        }
      return true;
    case Cmd("?us"):
      query();
      for (int i = 0; i < 4; ++i) resultStr(i, image.UserStrs[static_cast<size_t>(i)]);
      return true;

    // Animation, timing and sound.
    case Cmd("ps"): {
      // The percent is capped at 10000, which is a speed of 100. For example, 250 sets a speed of
      // 2.5.
      const int32_t percent = std::min(f.Int(1), 10000);
      if (anim && !f.Failed()) anim->SetSpeed(static_cast<float>(percent) / 100.0f);
      return true;
    }
    case Cmd("?ps"):
      query();
      // The query converts back, so a speed of 2.5 reads as 250. Without an animation it reads as
      // 100.
      resultInt(0, anim ? RoundToInt(anim->Speed() * 100) : 100);
      return true;
    case Cmd("wim"): image.SetSpeed(f.Int(1)); return true;
    case Cmd("?wim"): query(); resultInt(0, image.Speed()); return true;
    case Cmd("lst"):
    case Cmd("lsk"):
    case Cmd("lv"): {
      const int32_t layer = f.Int(1), value = f.Int(2);
      if (!anim || f.Failed()) return true;
      // A layer outside 0 to 255, such as -1, applies the value to all 256 layers.
      const bool all = layer < 0 || layer >= kLayerCount;
      for (int l = all ? 0 : layer; l <= (all ? kLayerCount - 1 : layer); ++l) {
        // Only a value of exactly 1 makes a layer visible for "lv".
        if (code == Cmd("lst")) anim->SetLayerDelay(l, static_cast<float>(value));
        else if (code == Cmd("lsk")) anim->SetLayerTime(l, static_cast<float>(value));
        else anim->SetLayerVisible(l, value == 1);
      }
      return true;
    }
    case Cmd("?lst"):
    case Cmd("?lsk"): {
      // The queries clamp instead, so layer 300 reads layer 255, while the setters treat 300 as
      // every layer.
      const int32_t layer = std::clamp(f.Int(1), 0, kLayerCount - 1);
      query();
      if (anim)
        resultInt(0, RoundToInt(code == Cmd("?lst") ? anim->LayerDelay(layer) : anim->LayerTime(layer)));
      return true;
    }
    case Cmd("?lv"): {
      const int32_t layer = f.Int(1);
      query();
      // An out-of-range layer reads as not visible rather than being clamped.
      if (anim && layer >= 0 && layer < kLayerCount && anim->LayerVisible(layer)) resultInt(0, 1);
      return true;
    }
    case Cmd("gfs"):
    case Cmd("gfk"): {
      const int32_t i = f.Int(1), value = f.Int(2);
      if (f.Failed()) return true;
      // Slots 1 to 31 are accepted; 0 and 32 are logged. The range is checked even when there is
      // no animation.
      if (i < 1 || i > 31) {
        LogError(code == Cmd("gfs") ? im::kGfsRange : im::kGfkRange);
        return true;
      }
      if (!anim) return true;
      if (code == Cmd("gfs")) anim->SetJumpGuard(i, value != 0);
      else anim->SetJumpTarget(i, value < 0 || value > 255 ? 255 : static_cast<uint8_t>(value));
      return true;
    }
    case Cmd("?gfs"):
    case Cmd("?gfk"): {
      const int32_t i = f.Int(1);
      query();
      if (f.Failed()) return true;
      if (i < 1 || i > 31) {
        LogError(code == Cmd("?gfs") ? im::kGfsQueryRange : im::kGfkQueryRange);
        return true;
      }
      if (anim) resultInt(0, code == Cmd("?gfs") ? (anim->JumpGuard(i) ? 1 : 0) : anim->JumpTarget(i));
      return true;
    }
    case Cmd("ost"): {
      const bool on = f.Int(1) == 1;
      const int offset = f.Int(2), loop = f.Int(3);
      if (!f.Failed()) image.SetSoundSync(on, offset, loop);
      return true;
    }
    case Cmd("?ost"):
      query();
      resultInt(0, image.SoundSync() ? 1 : 0);
      resultInt(1, image.SoundSyncOffset());
      resultInt(2, image.SoundSyncLoop());
      return true;
    case Cmd("sc"):
    case Cmd("dc"): {
      const int32_t channel = f.Int(1);
      if (f.Failed()) return true;
      TSound* sound = script.Sound();
      // With no sound object the count is 0, so every channel number is logged as out of range.
      const int count = !sound ? 0 : code == Cmd("sc") ? sound->Streams().GetCount() : sound->Effects().GetCount();
      if (channel < 0 || channel >= count) LogError(code == Cmd("sc") ? im::kStreamChannelRange : im::kEffectChannelRange);
      else if (code == Cmd("sc")) image.SetSoundChannel(channel);
      else image.SetEffectChannel(channel);
      return true;
    }
    case Cmd("?sc"): query(); resultInt(0, image.SoundChannel()); return true;
    case Cmd("?dc"): query(); resultInt(0, image.EffectChannel()); return true;
    case Cmd("v"): image.SetVolume(f.Int(1)); return true;
    case Cmd("?v"): query(); resultInt(0, image.Volume()); return true;
    case Cmd("vtn"): image.SetVolumeType(f.Int(1)); return true;
    case Cmd("?vtn"): query(); resultInt(0, image.VolumeType()); return true;
    default: return false;
  }
}

}  // namespace kel
