#pragma once
// The configuration record and its settings files. Two global records exist:
// SystemConfig(), the live one (game settings from "System\etc\Game.dat", the user's
// settings from "GameData\System\config.txt", the font and actor lists and the run-time
// play flags), and DefaultConfig(), whose user part holds the defaults of
// "System\etc\Config.txt" (all zero and empty when that file is absent).
//
// All three files are key=value lines (CR LF, CR or LF); a key's value is the text after
// the first "=" of the first line whose key matches without regard to case. Absent keys
// and values that do not parse take the "missing" value of their field, silently.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataFileReader.h"
#include "foundation/Stream.h"
#include "platform/GameFileSystem.h"

namespace kel {

constexpr int kDllObjectCount = 16;
constexpr int kFontSlotCount = 8;
constexpr int kExVolumeCount = 13;
constexpr int kActorCount = 32;

inline constexpr std::string_view kGameSettingsFile = "System\\etc\\Game.dat";
inline constexpr std::string_view kDefaultConfigFile = "System\\etc\\Config.txt";
inline constexpr std::string_view kUserConfigFile = "GameData\\System\\config.txt";
// "ＭＳ ゴシック": the system font used when a font slot has no usable name.
inline constexpr std::string_view kStandardDefaultFont = "\x82l\x82r \x83S\x83V\x83" "b\x83N";

// Every field is named after its settings key. A default-constructed record is all zero
// and empty (the defaults record before "System\etc\Config.txt" is read); InitialSystemData()
// gives the values the live record starts with.
struct TSystemData {
  // Game settings ("System\etc\Game.dat").
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  std::string GameTitle;
  std::string FormCaption;
  uint32_t CodeKey = 0;                // low 24 bits only
  int32_t GameMinimizeSystemStop = 0;  // key "MinimizeSystemStop"
  std::string FormCloseEventLabel;
  std::string FormFreeEventLabel;
  std::string FormMinimizeEnableEventLabel;
  std::string FormMinimizeDisableEventLabel;
  bool OldFileErrorLevel = false;
  bool OldLoadTimeInvalidity = false;
  bool OldPlayModeAutoCancel = false;
  bool OldFilePackMBCSMode = false;
  bool OldStringWordEnable = false;
  bool OldScriptReplaceAddReturnCode = false;
  bool OldAutoScreenChange = false;
  int32_t ThumWidth = 0;
  int32_t ThumHeight = 0;
  std::array<std::string, kDllObjectCount> DLLObjectPath;  // key "DLLObject[%d]", item 0
  std::array<std::string, kDllObjectCount> DLLObjectName;  // item 1
  std::string DefaultFont;
  int32_t DirectSoundLockTime = 0;
  int32_t QuickSaveCount = 0;
  int32_t MulBGMVolume = 0;
  int32_t MulVOICEVolume = 0;
  int32_t MulSEVolume = 0;

  // Candidate font names per font slot, and index-parallel kinds: "0" an installed system
  // font family, "1" a bitmap font.
  std::array<std::vector<std::string>, kFontSlotCount> FontList;
  std::array<std::vector<std::string>, kFontSlotCount> FontListKind;

  // User settings ("GameData\System\config.txt"; defaults from "System\etc\Config.txt").
  int32_t FullScreen = 0;
  int32_t ColorMode = 0;
  int32_t FPSLimit = 0;
  int32_t Interlace = 0;
  int32_t StreamLength = 0;
  int32_t CacheSize = 0;  // 0..536870912
  int32_t MovieDecoder = 0;
  int32_t CRCCheck = 0;
  int32_t TaskTrayMode = 0;
  int32_t ForceDirectSoundMode = 0;
  int32_t ScriptFrameSkip = 0;
  int32_t ManualAspectMode = 0;  // also read from "Force43AspectMode"
  int32_t AspectWidth = 0;
  int32_t AspectHeight = 0;
  int32_t NoChangeSizeFullScreenMode = 0;
  int32_t AspectStretchBlt = 0;
  int32_t BitBltMode = 0;
  int32_t DirectSoundStickFocus = 0;
  int32_t FPSDeactiveDecay = 0;
  int32_t KeyCallbackTime = 0;
  int32_t DeactiveSystemStop = 0;
  int32_t MinimizeSystemStop = 0;
  std::string MinimizeOverrideTitle;
  int32_t TextureFilterMode = 0;
  int32_t GraphicIntegerMode = 0;
  int32_t MouseHideTime = 0;
  int32_t VSyncMode = 0;
  std::array<int32_t, kFontSlotCount> FontAA{};          // "Font[%d].AA"
  std::array<int32_t, kFontSlotCount> FontStyle{};       // "Font[%d].Style"
  std::array<int32_t, kFontSlotCount> FontStyleColor{};  // "Font[%d].StyleColor", 0xRRGGBB
  std::array<std::string, kFontSlotCount> FontName;      // "Font[%d].Name"; "none" reads as empty
  int32_t BGMVolume = 0;
  int32_t VOICEVolume = 0;
  int32_t SEVolume = 0;
  int32_t BGMMute = 0;
  int32_t VOICEMute = 0;
  int32_t SEMute = 0;
  std::array<int32_t, kExVolumeCount> ExVolume{};  // "ExVolume[%d]"
  std::array<int32_t, kExVolumeCount> ExMute{};    // "ExMute[%d]"
  int32_t MessageSpeed = 0;
  int32_t MessageAlpha = 0;
  int32_t AutoPlayWaitTime = 0;
  int32_t AutoPlayClickTime = 0;
  std::array<int32_t, kActorCount> ActorVolume{};  // "ActorVolume[%d]"
  std::array<int32_t, kActorCount> ActorMute{};    // "ActorMute[%d]"
  // Voice names of each actor ("system\voice\voicedata.dat"); no settings key.
  std::array<std::vector<std::string>, kActorCount> ActorNames;

  // Run-time play flags (no key; zero at start).
  uint8_t SkipModeActive = 0;
  uint8_t SceneSkipRunning = 0;
  uint8_t NamesOnlyMode = 0;
};

// The live record's values before any file is read.
TSystemData InitialSystemData();

// The two global records.
TSystemData& SystemConfig();
TSystemData& DefaultConfig();
// Puts SystemConfig() back to InitialSystemData(), DefaultConfig() to zero and empties the
// message table.
void InitSystemConfig();

// Reads every game key from the stream's position on; nothing for a null stream.
void ReadGameSettings(TSystemData& record, Stream* stream);
// Reads every user key from the stream's position on; nothing for a null stream.
void LoadUserConfig(TSystemData& record, Stream* stream);
// Rewrites the stream in place: its text (from the start) keeps every line the record does
// not own; the user keys are set in place or appended. The stream ends at its end.
void SaveUserConfig(const TSystemData& record, MemoryStream* stream);

// "System\etc\Game.dat" through the data-file reader; false when absent.
bool LoadGameSettingsFile(TSystemData& record, const DataFileReader& read);
// "System\etc\Config.txt" through the data-file reader into the user part; false when absent.
bool LoadDefaultConfigFile(TSystemData& record, const DataFileReader& read);
// The user settings file on disk; false (record unchanged) when absent or unreadable.
bool LoadUserConfigFile(TSystemData& record, const platform::GameFileSystem& files, std::string_view path);
// Writes the user settings back, keeping the file's other lines, by atomic replacement:
// false, with the old file untouched, when it cannot be read or written.
bool SaveUserConfigFile(const TSystemData& record, const platform::GameFileSystem& files, std::string_view path);

// Text to integer of the settings files: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X", and nothing after;
// nullopt when malformed or out of the 32-bit range (hexadecimal wraps as unsigned).
std::optional<int32_t> ParseSettingInt(std::string_view text);
// The same over 64 bits.
std::optional<int64_t> ParseSettingInt64(std::string_view text);

}  // namespace kel
