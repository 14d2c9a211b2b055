/*
 * Dispatches "cfg" commands by trying three table-driven groups in turn: plain integer settings
 * from kSettings, per-slot font integers, and per-actor voice settings. Only codes none of them
 * owns reach the switch. Setters write the live record from SystemConfig(), and queries read it or
 * DefaultConfig() after clearing the results. Changes run a hook: the settings-apply callback, the
 * screen-mode callback when OldAutoScreenChange is set, or a frame invalidation followed by the
 * settings apply.
 */
#include "commands/ConfigCommands.h"

#include <algorithm>
#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ActorAndFontLists.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphic.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace kel {

namespace {

using namespace config_messages;

// This is 512 * 1024 * 1024 bytes, the top of Keep::CacheRange.
constexpr int32_t kMaxCacheSize = 536870912;

// How a setter keeps a value.
enum class Keep : uint8_t {
  AsGiven,
  Flag,           // any non-zero value is 1
  AtLeast10,      // frame rate
  CacheRange,     // 0 .. 512 MiB
  AtLeast8192,    // stream buffer bytes
  NotNegative,    // volumes
  Byte,           // 0..255
  TrayMode,       // 0..3
  FrameSkip,      // 0..10
};

// What a change sets off.
enum class Hook : uint8_t {
  None,
  Screen,       // the screen-mode apply, when the game has "OldAutoScreenChange"
  Config,       // the settings apply
  FrameConfig,  // the whole frame redrawn, then the settings apply
};

// One row of kSettings. The member pointer lets a single loop read and write any integer field of
// TSystemData.
struct Setting {
  std::string_view name;  // the setter; "?" and "d" before it are its queries
  int32_t TSystemData::*field;
  Keep keep;
  Hook hook;
  bool everyTime;    // stored, and its hook called, whatever the field held
  bool withDefault;  // has a query of the defaults record
};

// The first row whose setter, "?" code or "d" code matches wins. "a43" and "mam" share
// ManualAspectMode, so either name sets it and either query reads it.
constexpr Setting kSettings[] = {
    {"fs", &TSystemData::FullScreen, Keep::Flag, Hook::Screen, false, true},
    {"cm", &TSystemData::ColorMode, Keep::Flag, Hook::Screen, false, true},
    {"a43", &TSystemData::ManualAspectMode, Keep::Flag, Hook::Screen, false, false},
    {"mam", &TSystemData::ManualAspectMode, Keep::Flag, Hook::Screen, false, false},
    {"nfs", &TSystemData::NoChangeSizeFullScreenMode, Keep::Flag, Hook::Screen, false, false},
    {"rfs", &TSystemData::AspectStretchBlt, Keep::Flag, Hook::None, false, false},
    {"il", &TSystemData::Interlace, Keep::Flag, Hook::FrameConfig, false, true},
    {"fps", &TSystemData::FPSLimit, Keep::AtLeast10, Hook::None, false, true},
    {"cs", &TSystemData::CacheSize, Keep::CacheRange, Hook::Config, false, true},
    {"md", &TSystemData::MovieDecoder, Keep::AsGiven, Hook::None, false, true},
    {"crc", &TSystemData::CRCCheck, Keep::Flag, Hook::Config, false, true},
    {"sb", &TSystemData::StreamLength, Keep::AtLeast8192, Hook::None, false, true},
    {"vb", &TSystemData::BGMVolume, Keep::NotNegative, Hook::Config, false, true},
    {"vv", &TSystemData::VOICEVolume, Keep::NotNegative, Hook::Config, false, true},
    {"vs", &TSystemData::SEVolume, Keep::NotNegative, Hook::Config, false, true},
    {"vbm", &TSystemData::BGMMute, Keep::Flag, Hook::Config, false, true},
    {"vvm", &TSystemData::VOICEMute, Keep::Flag, Hook::Config, false, true},
    {"vsm", &TSystemData::SEMute, Keep::Flag, Hook::Config, false, true},
    {"ms", &TSystemData::MessageSpeed, Keep::AsGiven, Hook::None, false, true},
    {"ma", &TSystemData::MessageAlpha, Keep::Byte, Hook::Config, false, true},
    {"mtw", &TSystemData::AutoPlayWaitTime, Keep::AsGiven, Hook::None, false, true},
    {"mcw", &TSystemData::AutoPlayClickTime, Keep::AsGiven, Hook::None, false, true},
    {"ttm", &TSystemData::TaskTrayMode, Keep::TrayMode, Hook::None, false, true},
    // Its query answers the live value: a script reads back what it set.
    {"sfs", &TSystemData::ScriptFrameSkip, Keep::FrameSkip, Hook::None, false, false},
    {"blt", &TSystemData::BitBltMode, Keep::AsGiven, Hook::FrameConfig, true, false},
    {"dsf", &TSystemData::DirectSoundStickFocus, Keep::AsGiven, Hook::None, true, false},
    {"kct", &TSystemData::KeyCallbackTime, Keep::AsGiven, Hook::Config, true, false},
    {"fdd", &TSystemData::FPSDeactiveDecay, Keep::AsGiven, Hook::None, true, false},
    {"ssd", &TSystemData::DeactiveSystemStop, Keep::AsGiven, Hook::None, true, false},
    {"ssm", &TSystemData::MinimizeSystemStop, Keep::AsGiven, Hook::None, true, false},
    {"gim", &TSystemData::GraphicIntegerMode, Keep::AsGiven, Hook::Config, true, false},
    {"mht", &TSystemData::MouseHideTime, Keep::AsGiven, Hook::None, true, false},
    {"vsw", &TSystemData::VSyncMode, Keep::AsGiven, Hook::None, true, false},
};

// The code of a three-letter name with one letter before it.
constexpr uint32_t Prefixed(char prefix, std::string_view name) {
  // Builds a query or defaults code by placing the prefix letter in the low byte, under the name's
  // code shifted up eight bits.
  return static_cast<uint32_t>(static_cast<uint8_t>(prefix)) | Cmd(name) << 8;
}

// Clamps a setter's value by its rule: "fps" 5 is kept as 10, "ma" 300 as 255, and "cs" -1 as 0.
// The final return is reached only by a value outside the enum.
int32_t Kept(Keep keep, int32_t value) {
  switch (keep) {
    case Keep::AsGiven: return value;
    case Keep::Flag: return value != 0 ? 1 : 0;
    case Keep::AtLeast10: return std::max(value, 10);
    case Keep::CacheRange: return std::clamp(value, 0, kMaxCacheSize);
    case Keep::AtLeast8192: return std::max(value, 8192);
    case Keep::NotNegative: return std::max(value, 0);
    case Keep::Byte: return std::clamp(value, 0, 255);
    case Keep::TrayMode: return std::clamp(value, 0, 3);
    case Keep::FrameSkip: return std::clamp(value, 0, 10);
  }
  return value;
}

void ConfigHook(TKelScript& script) {
  if (script.ApplyConfigCallback) script.ApplyConfigCallback();
}

void ScreenHook(TKelScript& script) {
  // Does nothing unless the game has OldAutoScreenChange set and a screen-mode callback is
  // installed.
  if (SystemConfig().OldAutoScreenChange && script.ApplyScreenModeCallback) script.ApplyScreenModeCallback();
}

void RunHook(TKelScript& script, Hook hook) {
  switch (hook) {
    case Hook::None: break;
    case Hook::Screen: ScreenHook(script); break;
    case Hook::Config: ConfigHook(script); break;
    case Hook::FrameConfig:
      // The frame is invalidated first, and the settings apply runs after it.
      script.Graphic().InvalidateFrame();
      ConfigHook(script);
      break;
  }
}

// A volume kind by its type number: 0 BGM, 1 voice, 2 sound effects, 3..15 the extra
// kinds; nullptr for any other number.
int32_t* VolumeOfType(TSystemData& c, int32_t type) {
  if (type == 0) return &c.BGMVolume;
  if (type == 1) return &c.VOICEVolume;
  if (type == 2) return &c.SEVolume;
  // The extra kinds start at type 3, so type 4 maps to ExVolume[1]; a type of 3 + kExVolumeCount
  // or more gives nullptr.
  if (type >= 3 && type < 3 + kExVolumeCount) return &c.ExVolume[static_cast<size_t>(type - 3)];
  return nullptr;
}

int32_t* MuteOfType(TSystemData& c, int32_t type) {
  if (type == 0) return &c.BGMMute;
  if (type == 1) return &c.VOICEMute;
  if (type == 2) return &c.SEMute;
  if (type >= 3 && type < 3 + kExVolumeCount) return &c.ExMute[static_cast<size_t>(type - 3)];
  return nullptr;
}

// "\" + command + separator text + what was given.
std::string Failure(std::string_view command, std::string_view text, std::string_view given) {
  // For example, "\fn2", then kNoSuchFont, then "9".
  std::string message = "\\";
  message.append(command).append(text).append(given);
  return message;
}

// Slots are 0-based here. The "fn" and "faa"-style setters instead map their fields
// 1..kFontSlotCount to slots 0..count-1.
bool IsFontSlot(int32_t i) { return i >= 0 && i < kFontSlotCount; }

// The eight per-slot integers of the font settings.
using FontInts = std::array<int32_t, kFontSlotCount> TSystemData::*;

// Each row is tested for its setter, then its "?" query, then its "d" query (only when withDefault
// is set), before moving to the next row.
bool SimpleSetting(TKelScript& script, uint32_t code, CommandFields& f) {
  TSystemData& live = SystemConfig();
  for (const Setting& s : kSettings) {
    if (code == Cmd(s.name)) {
      // The value is evaluated and clamped before the failure check; a failed line stores nothing
      // and runs no hook.
      const int32_t value = Kept(s.keep, f.Int(1));
      if (f.Failed()) return true;
      int32_t& field = live.*s.field;
      // Unless everyTime is set, an unchanged value returns early so the hook does not run. "fs 5"
      // with FullScreen already 1 changes nothing, because 5 is kept as 1.
      if (!s.everyTime && field == value) return true;
      field = value;
      RunHook(script, s.hook);
      return true;
    }
    const bool query = code == Prefixed('?', s.name);
    if (query || (s.withDefault && code == Prefixed('d', s.name))) {
      script.ClearResults();
      // A "d" code reads the defaults record. A row without withDefault does not answer its "d"
      // code, so that code is left to the later handlers.
      script.SetVarInt("ResultInt", 0, (query ? live : DefaultConfig()).*s.field);
      return true;
    }
  }
  return false;
}

bool FontSetting(TKelScript& script, uint32_t code, CommandFields& f) {
  TSystemData& live = SystemConfig();
  struct Kind {
    std::string_view name, bySlot;
    FontInts field;
  };
  // Each kind has a whole-array setter taking one field per slot, and a by-slot setter taking a
  // slot index and a value.
  static constexpr Kind kKinds[] = {{"faa", "faa2", &TSystemData::FontAA},
                                    {"fst", "fst2", &TSystemData::FontStyle},
                                    {"fsc", "fsc2", &TSystemData::FontStyleColor}};
  for (const Kind& k : kKinds) {
    std::array<int32_t, kFontSlotCount>& values = live.*k.field;
    if (code == Cmd(k.name)) {
      for (int i = 1; i <= kFontSlotCount; ++i) {
        // An empty field leaves its slot as it is. The hook runs once per changed slot, so
        // changing three slots applies the settings three times.
        if (f.Empty(static_cast<size_t>(i))) continue;
        const int32_t value = f.Int(static_cast<size_t>(i));
        int32_t& slot = values[static_cast<size_t>(i - 1)];
        const bool differs = slot != value;
        slot = value;
        if (differs) ConfigHook(script);
      }
      return true;
    }
    if (code == Cmd(k.bySlot)) {
      const int32_t i = f.Int(1);
      const int32_t value = f.Int(2);
      // The by-slot form stores the value and applies the settings every time, even when the value
      // is unchanged.
      if (f.Failed()) return true;
      if (!IsFontSlot(i)) {
        LogError(Failure(k.bySlot, kNoSuchFont, std::to_string(i)));
        return true;
      }
      values[static_cast<size_t>(i)] = value;
      ConfigHook(script);
      return true;
    }
    const bool query = code == Prefixed('?', k.name);
    if (query || code == Prefixed('d', k.name)) {
      script.ClearResults();
      const std::array<int32_t, kFontSlotCount>& answer = (query ? live : DefaultConfig()).*k.field;
      // Answers all kFontSlotCount values as ResultInt[0] onwards.
      for (int i = 0; i < kFontSlotCount; ++i) script.SetVarInt("ResultInt", i, answer[static_cast<size_t>(i)]);
      return true;
    }
  }
  return false;
}

// "cvv", "cvm" and their queries: the voice volume and mute of the actor a voice name
// belongs to.
bool ActorSetting(TKelScript& script, uint32_t code, CommandFields& f) {
  struct Kind {
    std::string_view name;
    std::array<int32_t, kActorCount> TSystemData::*field;
  };
  static constexpr Kind kKinds[] = {{"cvv", &TSystemData::ActorVolume}, {"cvm", &TSystemData::ActorMute}};
  for (const Kind& k : kKinds) {
    const bool set = code == Cmd(k.name), query = code == Prefixed('?', k.name),
               fromDefaults = code == Prefixed('d', k.name);
    // A code that matches none of the three forms moves on to the next kind.
    if (!set && !query && !fromDefaults) continue;
    const std::string name = f.Text(1);
    if (f.Failed()) return true;
    // Queries clear the results before the name lookup, so a failed lookup leaves them empty; the
    // setter leaves earlier results alone.
    if (!set) script.ClearResults();
    const int actor = FindActor(SystemConfig(), name);
    // An unknown name gives a negative index and is logged with the command as written, such as
    // "?cvv" or "dcvm".
    if (actor < 0) {
      std::string command(set ? "" : query ? "?" : "d");
      command.append(k.name);
      LogError(Failure(command, kNoSuchVoiceName, name));
      return true;
    }
    const auto a = static_cast<size_t>(actor);
    if (set) {
      const int32_t value = f.Int(2);
      // The actor setter stores the value without running any hook.
      if (!f.Failed()) (SystemConfig().*k.field)[a] = value;
    } else {
      script.SetVarInt("ResultInt", 0, ((query ? SystemConfig() : DefaultConfig()).*k.field)[a]);
    }
    return true;
  }
  return false;
}

}  // namespace

bool ConfigObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  if (SimpleSetting(script, code, f) || FontSetting(script, code, f) || ActorSetting(script, code, f)) return true;
  TSystemData& live = SystemConfig();
  switch (code) {
    case Cmd("mas"): {
      int32_t width = f.Int(1), height = f.Int(2);
      if (f.Failed()) return true;
      // Each side falls back on its own when below its minimum: "mas 100 700" stores 800 by 700.
      if (width < 320) width = 800;
      if (height < 240) height = 600;
      // An unchanged size runs no hook.
      if (live.AspectWidth == width && live.AspectHeight == height) return true;
      live.AspectWidth = width;
      live.AspectHeight = height;
      ScreenHook(script);
      return true;
    }
    case Cmd("?mas"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, live.AspectWidth);
      script.SetVarInt("ResultInt", 1, live.AspectHeight);
      return true;
    case Cmd("mot"): {
      std::string title = f.Text(1);
      if (!f.Failed()) live.MinimizeOverrideTitle = std::move(title);
      return true;
    }
    case Cmd("?mot"):
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, live.MinimizeOverrideTitle);
      return true;
    case Cmd("vtv"): {
      const int32_t type = f.Int(1), volume = f.Int(2);
      if (f.Failed()) return true;
      // A negative volume is kept as 0. The settings apply runs whether or not the type named a
      // field.
      if (int32_t* field = VolumeOfType(live, type)) *field = std::max(volume, 0);
      ConfigHook(script);
      return true;
    }
    case Cmd("?vtv"):
    case Cmd("?vtm"): {
      const int32_t type = f.Int(1);
      script.ClearResults();
      const int32_t* field = code == Cmd("?vtv") ? VolumeOfType(live, type) : MuteOfType(live, type);
      // An unknown type answers 0.
      script.SetVarInt("ResultInt", 0, field ? *field : 0);
      return true;
    }
    case Cmd("vtm"): {
      const int32_t type = f.Int(1), mute = f.Int(2);
      if (f.Failed()) return true;
      // Mute values are stored as given, not reduced to a flag.
      if (int32_t* field = MuteOfType(live, type)) *field = mute;
      ConfigHook(script);
      return true;
    }
    case Cmd("fn"):
      for (int i = 1; i <= kFontSlotCount; ++i) {
        if (f.Empty(static_cast<size_t>(i))) continue;
        std::string name = f.Text(static_cast<size_t>(i));
        std::string& slot = live.FontName[static_cast<size_t>(i - 1)];
        // A name that CompareNames finds equal to the slot's current name leaves the slot alone
        // and skips the hook.
        if (CompareNames(name, slot) == 0) continue;
        slot = std::move(name);
        ConfigHook(script);
      }
      return true;
    case Cmd("fn2"): {
      const int32_t i = f.Int(1);
      std::string name = f.Text(2);
      if (f.Failed()) return true;
      if (!IsFontSlot(i)) {
        LogError(Failure("fn2", kNoSuchFont, std::to_string(i)));
        return true;
      }
      live.FontName[static_cast<size_t>(i)] = std::move(name);
      ConfigHook(script);
      return true;
    }
    case Cmd("?fn"):
    case Cmd("dfn"): {
      script.ClearResults();
      const TSystemData& record = code == Cmd("?fn") ? live : DefaultConfig();
      for (int i = 0; i < kFontSlotCount; ++i) script.SetVarStr("ResultStr", i, record.FontName[static_cast<size_t>(i)]);
      return true;
    }
    case Cmd("fnl"): {
      const int32_t i = f.Int(1);
      const std::string name = f.Text(2);
      if (f.Failed()) return true;
      // A missing object is logged with the raw text of field 2, not its evaluated value. An
      // existing object that is not a string list, or an invalid slot, is passed over without an
      // error.
      TKelObjectDataCustom* target = script.Owner().ObjectManager().FindObject(name);
      if (!target) {
        LogError(Failure("fnl", kNoSuchObject, f.Raw(2)));
        return true;
      }
      if (auto* list = dynamic_cast<TKelObjectDataStringList*>(target); list && IsFontSlot(i))
        list->Lines = live.FontList[static_cast<size_t>(i)];
      return true;
    }
    case Cmd("sm"): return true;
    // Both queries of "sm" always answer 0.
    case Cmd("?sm"):
    case Cmd("dsm"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, 0);
      return true;
    case Cmd("smr"):
      // Unlike ScreenHook, this runs the screen-mode apply whatever OldAutoScreenChange holds.
      if (script.ApplyScreenModeCallback) script.ApplyScreenModeCallback();
      return true;
    case Cmd("?dss"): {
      script.ClearResults();
      // Without a DisplaySize callback the answer is 0 by 0.
      const auto [width, height] = script.DisplaySize ? script.DisplaySize() : std::pair{0, 0};
      script.SetVarInt("ResultInt", 0, width);
      script.SetVarInt("ResultInt", 1, height);
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
