/*
 * Maps the configuration record to its key=value settings files through tables of member pointers,
 * each naming a key, the field it fills and, for integers, the value taken when the key is absent
 * or does not parse. ReadGameSettings and LoadUserConfig parse a stream into KeyValueLines and
 * copy values into the record. SaveUserConfig parses the stream's existing text, sets every user
 * key in a fixed order and writes the whole text back. The file wrappers fetch bytes through the
 * data-file reader or the game file system and hand them on as streams.
 */
#include "foundation/SystemData.h"

#include <algorithm>
#include <cstdio>

#include "foundation/KeyValueLines.h"
#include "foundation/MessageTable.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"

namespace kel {

namespace {

using IntMember = int32_t TSystemData::*;
using BoolMember = bool TSystemData::*;
using StringMember = std::string TSystemData::*;

// One integer setting: its key, the record member it fills, and the value used when
// ParseSettingInt yields nullopt.
struct IntKey {
  const char* key;
  IntMember field;
  int32_t missing;
};

// Switches carry no fallback of their own; ReadGameSettings passes true to TextToBool.
struct BoolKey {
  const char* key;
  BoolMember field;
};

// String settings are copied as the value text, with no fallback.
struct StringKey {
  const char* key;
  StringMember field;
};

// Game settings are only ever read here; SaveUserConfig writes none of these tables.
constexpr IntKey kGameInts[] = {
    {"ScreenWidth", &TSystemData::ScreenWidth, 800},
    {"ScreenHeight", &TSystemData::ScreenHeight, 600},
    {"ThumWidth", &TSystemData::ThumWidth, 128},
    {"ThumHeight", &TSystemData::ThumHeight, 96},
    {"QuickSaveCount", &TSystemData::QuickSaveCount, 8},
    {"MulSEVolume", &TSystemData::MulSEVolume, 256},
    {"MulBGMVolume", &TSystemData::MulBGMVolume, 256},
    {"MulVOICEVolume", &TSystemData::MulVOICEVolume, 256},
    {"DirectSoundLockTime", &TSystemData::DirectSoundLockTime, 40},
};

constexpr StringKey kGameStrings[] = {
    {"GameTitle", &TSystemData::GameTitle},
    {"FormCaption", &TSystemData::FormCaption},
    {"FormCloseEventLabel", &TSystemData::FormCloseEventLabel},
    {"FormFreeEventLabel", &TSystemData::FormFreeEventLabel},
    {"FormMinimizeEnableEventLabel", &TSystemData::FormMinimizeEnableEventLabel},
    {"FormMinimizeDisableEventLabel", &TSystemData::FormMinimizeDisableEventLabel},
};

// Every switch is true when its key is absent or holds neither "true" nor "false".
constexpr BoolKey kGameBools[] = {
    {"OldFileErrorLevel", &TSystemData::OldFileErrorLevel},
    {"OldLoadTimeInvalidity", &TSystemData::OldLoadTimeInvalidity},
    {"OldPlayModeAutoCancel", &TSystemData::OldPlayModeAutoCancel},
    {"OldFilePackMBCSMode", &TSystemData::OldFilePackMBCSMode},
    {"OldStringWordEnable", &TSystemData::OldStringWordEnable},
    {"OldScriptReplaceAddReturnCode", &TSystemData::OldScriptReplaceAddReturnCode},
    {"OldAutoScreenChange", &TSystemData::OldAutoScreenChange},
};

// The user's integers in the order they are written; MinimizeOverrideTitle is written
// between the two groups.
constexpr IntKey kUserIntsBeforeTitle[] = {
    {"FullScreen", &TSystemData::FullScreen, 0},
    {"ColorMode", &TSystemData::ColorMode, 1},
    {"FPSLimit", &TSystemData::FPSLimit, 40},
    {"FPSDeactiveDecay", &TSystemData::FPSDeactiveDecay, 100},
    {"StreamLength", &TSystemData::StreamLength, 0x20000},
    {"Interlace", &TSystemData::Interlace, 0},
    {"CacheSize", &TSystemData::CacheSize, 0},
    {"MovieDecoder", &TSystemData::MovieDecoder, 1},
    {"CRCCheck", &TSystemData::CRCCheck, 1},
    {"TaskTrayMode", &TSystemData::TaskTrayMode, 0},
    {"ForceDirectSoundMode", &TSystemData::ForceDirectSoundMode, 0},
    {"ScriptFrameSkip", &TSystemData::ScriptFrameSkip, 0},
    {"BitBltMode", &TSystemData::BitBltMode, 0},
    {"DirectSoundStickFocus", &TSystemData::DirectSoundStickFocus, 1},
    {"KeyCallbackTime", &TSystemData::KeyCallbackTime, 500},
    {"DeactiveSystemStop", &TSystemData::DeactiveSystemStop, 0},
    {"MinimizeSystemStop", &TSystemData::MinimizeSystemStop, 0},
};

// ManualAspectMode is filled by ReadInts from this table and then overwritten in LoadUserConfig,
// yet it is still written back from here.
constexpr IntKey kUserIntsAfterTitle[] = {
    {"TextureFilterMode", &TSystemData::TextureFilterMode, 0},
    {"GraphicIntegerMode", &TSystemData::GraphicIntegerMode, 0},
    {"MouseHideTime", &TSystemData::MouseHideTime, 10000},
    {"VSyncMode", &TSystemData::VSyncMode, 0},
    {"ManualAspectMode", &TSystemData::ManualAspectMode, 1},  // read apart, see ReadManualAspectMode
    {"AspectWidth", &TSystemData::AspectWidth, 800},
    {"AspectHeight", &TSystemData::AspectHeight, 600},
    {"NoChangeSizeFullScreenMode", &TSystemData::NoChangeSizeFullScreenMode, 0},
    {"AspectStretchBlt", &TSystemData::AspectStretchBlt, 0},
};

// An absent volume key reads as 255, while InitialSystemData starts these volumes at 256.
constexpr IntKey kUserVolumes[] = {
    {"BGMVolume", &TSystemData::BGMVolume, 255}, {"VOICEVolume", &TSystemData::VOICEVolume, 255},
    {"SEVolume", &TSystemData::SEVolume, 255},   {"BGMMute", &TSystemData::BGMMute, 0},
    {"VOICEMute", &TSystemData::VOICEMute, 0},   {"SEMute", &TSystemData::SEMute, 0},
};

constexpr IntKey kUserMessageInts[] = {
    {"MessageSpeed", &TSystemData::MessageSpeed, 20},
    {"MessageAlpha", &TSystemData::MessageAlpha, 255},
    {"AutoPlayWaitTime", &TSystemData::AutoPlayWaitTime, 100},
    {"AutoPlayClickTime", &TSystemData::AutoPlayClickTime, 3000},
};

// LoadUserConfig clamps CacheSize into 0..kMaxCacheSize.
constexpr int32_t kMaxCacheSize = 0x20000000;
constexpr int32_t kFontAAMissing = 1;
constexpr int32_t kExVolumeMissing = 256;
constexpr int32_t kActorVolumeMissing = 256;
// The file text for an empty font name or minimize title.
constexpr std::string_view kNoName = "none";

// Formats an indexed key such as "Font[3].Name"; snprintf cuts any result past 63 characters.
std::string Indexed(const char* format, int i) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, i);
  return buf;
}

int32_t ReadInt(const KeyValueLines& f, std::string_view key, int32_t missing) {
  return ParseSettingInt(f.Value(key)).value_or(missing);
}

template <size_t N>
void ReadInts(TSystemData& r, const KeyValueLines& f, const IntKey (&keys)[N]) {
  // Each table entry assigns through its member pointer, so adding a key needs only a table row.
  for (const IntKey& k : keys) r.*(k.field) = ReadInt(f, k.key, k.missing);
}

template <size_t N>
void WriteInts(const TSystemData& r, KeyValueLines& f, const IntKey (&keys)[N]) {
  // Values are written in decimal, so one read as "$10" is saved as "16".
  for (const IntKey& k : keys) f.SetValue(k.key, std::to_string(r.*(k.field)));
}

// "$" and at least six upper-case hexadecimal digits.
std::string StyleColorText(int32_t color) {
  char buf[16];
  // The unsigned cast prints a negative color in eight digits: -1 gives "$FFFFFFFF", 255 gives
  // "$0000FF".
  std::snprintf(buf, sizeof buf, "$%06X", static_cast<unsigned>(static_cast<uint32_t>(color)));
  return buf;
}

}  // namespace

// Turns the out-parameter parse into an optional, leaving the fallback to the caller.
std::optional<int32_t> ParseSettingInt(std::string_view text) {
  int32_t v;
  if (!TryTextToInt(text, v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseSettingInt64(std::string_view text) {
  int64_t v;
  if (!TryTextToInt64(text, v)) return std::nullopt;
  return v;
}

// Starts from the all-zero record and sets the fields whose start value differs from zero or
// empty.
TSystemData InitialSystemData() {
  TSystemData r;
  r.ScreenWidth = 800;
  r.ScreenHeight = 600;
  r.GameTitle = "UnTitled";
  r.ThumWidth = 96;
  r.ThumHeight = 72;
  r.DefaultFont = kStandardDefaultFont;
  r.DirectSoundLockTime = 40;
  // Zero multipliers and extra volumes would mute those groups in a game without a user
  // settings file, and the first save would keep them muted.
  r.MulBGMVolume = r.MulVOICEVolume = r.MulSEVolume = 256;
  // Every extra-volume slot starts at 256, the same value LoadUserConfig uses when an ExVolume key
  // is absent.
  r.ExVolume.fill(kExVolumeMissing);
  r.ColorMode = 1;
  r.FPSLimit = 40;
  // Zero would let one key press repeat after the 50 ms floor, and would be saved so.
  r.KeyCallbackTime = 500;
  // Zero would drop an inactive window to the 5-frame floor and silence the sound when
  // the window loses focus; both would be saved so.
  r.FPSDeactiveDecay = 100;
  r.DirectSoundStickFocus = 1;
  r.StreamLength = 131072;
  r.MovieDecoder = 1;
  r.CRCCheck = 1;
  r.ScriptFrameSkip = 1;
  r.ManualAspectMode = 1;
  r.AspectWidth = 800;
  r.AspectHeight = 600;
  r.MouseHideTime = 10000;
  r.BGMVolume = 256;
  r.VOICEVolume = 256;
  r.SEVolume = 256;
  r.MessageSpeed = 10;
  r.MessageAlpha = 255;
  r.AutoPlayWaitTime = 100;
  r.AutoPlayClickTime = 2000;
  r.ActorVolume.fill(256);
  // Actor 0 starts with the single voice name "*"; the other actors have none.
  r.ActorNames[0] = {"*"};
  return r;
}

TSystemData& SystemConfig() {
  // Built on the first call; InitSystemConfig later assigns over it, so references already taken
  // stay valid.
  static TSystemData record = InitialSystemData();
  return record;
}

TSystemData& DefaultConfig() {
  static TSystemData record;
  return record;
}

void InitSystemConfig() {
  SystemConfig() = InitialSystemData();
  DefaultConfig() = TSystemData();
  MessageTable().Clear();
}

void ReadGameSettings(TSystemData& r, Stream* stream) {
  if (!stream) return;
  KeyValueLines f;
  f.LoadFromStream(*stream);
  ReadInts(r, f, kGameInts);
  for (const StringKey& k : kGameStrings) r.*(k.field) = f.Value(k.key);
  // CodeKey is parsed over 64 bits and masked to 24: 0x12345678 keeps 0x345678, and the fallback
  // passes through the same mask.
  r.CodeKey = static_cast<uint32_t>(ParseSettingInt64(f.Value("CodeKey")).value_or(60413)) & 0xFFFFFF;
  // Game.dat's MinimizeSystemStop fills GameMinimizeSystemStop, apart from the user's key of that
  // name; the 64-bit value is narrowed by a cast that wraps out-of-range values.
  r.GameMinimizeSystemStop = static_cast<int32_t>(ParseSettingInt64(f.Value("MinimizeSystemStop")).value_or(0));
  for (const BoolKey& k : kGameBools) r.*(k.field) = TextToBool(f.Value(k.key), true);
  r.DefaultFont = f.Value("DefaultFont");
  // An absent or empty DefaultFont falls back to kStandardDefaultFont.
  if (r.DefaultFont.empty()) r.DefaultFont = kStandardDefaultFont;
  for (int i = 0; i < kDllObjectCount; ++i) {
    // Each DLLObject value is split at "," into a path and a name.
    auto items = SplitText(",", f.Value(Indexed("DLLObject[%d]", i)), true, 2, true);
    r.DLLObjectPath[static_cast<size_t>(i)] = items[0];
    r.DLLObjectName[static_cast<size_t>(i)] = items[1];
  }
}

void LoadUserConfig(TSystemData& r, Stream* stream) {
  if (!stream) return;
  KeyValueLines f;
  f.LoadFromStream(*stream);
  // The table reads come first, so the overrides below win.
  ReadInts(r, f, kUserIntsBeforeTitle);
  ReadInts(r, f, kUserIntsAfterTitle);
  ReadInts(r, f, kUserVolumes);
  ReadInts(r, f, kUserMessageInts);

  // The older key first; a non-empty newer key overrides it.
  r.ManualAspectMode = ReadInt(f, "Force43AspectMode", 1);
  // A present but unparsable ManualAspectMode gives 1, not the older key's value:
  // Force43AspectMode=0 with ManualAspectMode=x yields 1.
  if (!f.Value("ManualAspectMode").empty()) r.ManualAspectMode = ReadInt(f, "ManualAspectMode", 1);

  r.MinimizeOverrideTitle = f.Value("MinimizeOverrideTitle");
  // After loading, the title is never empty; SaveUserConfig writes it back as it stands.
  if (r.MinimizeOverrideTitle.empty()) r.MinimizeOverrideTitle = kNoName;

  for (int i = 0; i < kFontSlotCount; ++i) {
    size_t s = static_cast<size_t>(i);
    r.FontName[s] = f.Value(Indexed("Font[%d].Name", i));
    if (r.FontName[s] == kNoName) r.FontName[s].clear();
    r.FontStyle[s] = ReadInt(f, Indexed("Font[%d].Style", i), 0);
    r.FontAA[s] = ReadInt(f, Indexed("Font[%d].AA", i), kFontAAMissing);
    r.FontStyleColor[s] = ReadInt(f, Indexed("Font[%d].StyleColor", i), 0);
  }
  for (int i = 0; i < kExVolumeCount; ++i) {
    r.ExVolume[static_cast<size_t>(i)] = ReadInt(f, Indexed("ExVolume[%d]", i), kExVolumeMissing);
    r.ExMute[static_cast<size_t>(i)] = ReadInt(f, Indexed("ExMute[%d]", i), 0);
  }
  for (int i = 0; i < kActorCount; ++i) {
    r.ActorVolume[static_cast<size_t>(i)] = ReadInt(f, Indexed("ActorVolume[%d]", i), kActorVolumeMissing);
    r.ActorMute[static_cast<size_t>(i)] = ReadInt(f, Indexed("ActorMute[%d]", i), 0);
  }
  // Runs after every table read, so a negative CacheSize becomes 0 and a larger one becomes
  // 0x20000000.
  r.CacheSize = std::clamp(r.CacheSize, 0, kMaxCacheSize);
}

void SaveUserConfig(const TSystemData& r, MemoryStream* stream) {
  if (!stream) return;
  // The stream's current text is the base, so lines this code does not set are kept in place.
  KeyValueLines f(stream->Bytes());
  WriteInts(r, f, kUserIntsBeforeTitle);
  // The title goes between the two integer groups, matching the order of the tables.
  f.SetValue("MinimizeOverrideTitle", r.MinimizeOverrideTitle);
  WriteInts(r, f, kUserIntsAfterTitle);
  for (int i = 0; i < kFontSlotCount; ++i) {
    size_t s = static_cast<size_t>(i);
    f.SetValue(Indexed("Font[%d].Name", i), r.FontName[s].empty() ? std::string(kNoName) : r.FontName[s]);
    f.SetValue(Indexed("Font[%d].Style", i), std::to_string(r.FontStyle[s]));
    f.SetValue(Indexed("Font[%d].AA", i), std::to_string(r.FontAA[s]));
    // Saved as "$" hex, which ParseSettingInt reads back.
    f.SetValue(Indexed("Font[%d].StyleColor", i), StyleColorText(r.FontStyleColor[s]));
  }
  WriteInts(r, f, kUserVolumes);
  for (int i = 0; i < kExVolumeCount; ++i) {
    f.SetValue(Indexed("ExVolume[%d]", i), std::to_string(r.ExVolume[static_cast<size_t>(i)]));
    f.SetValue(Indexed("ExMute[%d]", i), std::to_string(r.ExMute[static_cast<size_t>(i)]));
  }
  WriteInts(r, f, kUserMessageInts);
  // Actor entries at their usual values are left out of the file (an empty value removes the line).
  for (int i = 0; i < kActorCount; ++i) {
    int32_t volume = r.ActorVolume[static_cast<size_t>(i)];
    int32_t mute = r.ActorMute[static_cast<size_t>(i)];
    // Passing an empty value makes SetValue remove the line, so a volume of 256 leaves no
    // ActorVolume key.
    f.SetValue(Indexed("ActorVolume[%d]", i), volume != 256 ? std::to_string(volume) : std::string());
    f.SetValue(Indexed("ActorMute[%d]", i), mute != 0 ? std::to_string(mute) : std::string());
  }
  // Clear resets the position, so the new text replaces all of the old bytes.
  stream->Clear();
  stream->WriteBytes(f.Text());
}

bool LoadGameSettingsFile(TSystemData& record, const DataFileReader& read) {
  auto stream = ReadDataStream(read, kGameSettingsFile);
  // A null stream from ReadDataStream means the file is absent, and the record is left as it was.
  if (!stream) return false;
  ReadGameSettings(record, stream.get());
  return true;
}

bool LoadDefaultConfigFile(TSystemData& record, const DataFileReader& read) {
  auto stream = ReadDataStream(read, kDefaultConfigFile);
  if (!stream) return false;
  LoadUserConfig(record, stream.get());
  return true;
}

bool LoadUserConfigFile(TSystemData& record, const platform::GameFileSystem& files, std::string_view path) {
  std::string bytes;
  // The read is capped at kMaxSettingsFileBytes.
  if (!files.IsFile(path) || !files.ReadFile(path, bytes, platform::kMaxSettingsFileBytes)) return false;
  MemoryStream stream(std::move(bytes));
  LoadUserConfig(record, &stream);
  return true;
}

bool SaveUserConfigFile(const TSystemData& record, const platform::GameFileSystem& files, std::string_view path) {
  // The lines the record does not own must survive: a file that is there but cannot be
  // read is not overwritten.
  std::string old;
  if (files.Exists(path) && !files.ReadFile(path, old, platform::kMaxSettingsFileBytes)) return false;
  // A missing file starts from empty text, so only the user keys end up in it.
  MemoryStream stream(std::move(old));
  SaveUserConfig(record, &stream);
  // The result is whatever WriteFile reports.
  return files.WriteFile(path, stream.Bytes());
}

}  // namespace kel
