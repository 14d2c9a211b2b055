/*
 * Checks how the settings record is read from and written to key=value text: user settings go
 * through LoadUserConfig and SaveUserConfig, and game settings through ReadGameSettings. The
 * file-level loaders and savers are tested over a GameFileSystem rooted in a temporary folder. The
 * helpers below wrap a literal in a MemoryStream, so each test feeds text and then inspects the
 * record or the written bytes. Keys absent from a file take fixed missing values, which can differ
 * from InitialSystemData's values, so the tests check against both. The shared SystemConfig and
 * DefaultConfig records are reset with InitSystemConfig at the end of the test that changes them.
 */
#include "foundation/SystemData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "foundation/KeyValueLines.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// Loads into a copy of record, so a caller can start from a default-constructed TSystemData to see
// which fields the file alone sets.
TSystemData ReadUser(std::string_view text, TSystemData record = InitialSystemData()) {
  MemoryStream s{std::string(text)};
  LoadUserConfig(record, &s);
  return record;
}

TSystemData ReadGame(std::string_view text) {
  TSystemData record = InitialSystemData();
  MemoryStream s{std::string(text)};
  ReadGameSettings(record, &s);
  return record;
}

// existing stands for a file already on disk; the writer merges into it, so its foreign lines
// appear in the returned bytes.
std::string Save(const TSystemData& record, std::string_view existing = "") {
  MemoryStream s{std::string(existing)};
  SaveUserConfig(record, &s);
  return s.Bytes();
}

TEST(SystemDataTest, SettingIntegersParseDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"60", 60},           {"  60", 60},          {"+7", 7},
      {"-7", -7},           {"007", 7},            {"$FF", 255},
      {"xff", 255},         {"XFF", 255},          {"0x1F", 31},
      {"0X1f", 31},         {"-$10", -16},         {"$FFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"60 ", std::nullopt}, {"\t5", std::nullopt}, {"", std::nullopt},
      {"$", std::nullopt},   {"0x", std::nullopt},  {"1e3", std::nullopt},
      {"12a", std::nullopt}, {"$G", std::nullopt},  {"2147483648", std::nullopt},
      {"$100000000", std::nullopt}, {"- 5", std::nullopt}, {"0", 0},
  };
  // Accepted forms are an optional sign, leading blanks, decimal digits, or hex after $, x or 0x
  // in either case. Trailing blanks, tabs, missing digits or stray letters give no value. Hex is
  // taken as raw 32-bit bits, so $FFFFFFFF is -1, while decimal 2147483648 overflows and is
  // rejected.
  for (const Case& c : cases) EXPECT_EQ(ParseSettingInt(c.text), c.value) << c.text;
  EXPECT_EQ(ParseSettingInt64("$FFFFFFFFFF"), int64_t{0xFFFFFFFFFF});
  EXPECT_EQ(ParseSettingInt64("9223372036854775807"), INT64_MAX);
  // Decimal input must fit int64, while the same all-ones pattern written in hex is taken as raw
  // bits and reads as -1.
  EXPECT_EQ(ParseSettingInt64("9223372036854775808"), std::nullopt);
  EXPECT_EQ(ParseSettingInt64("$FFFFFFFFFFFFFFFF"), -1);
}

TEST(SystemDataTest, AbsentUserKeysTakeTheirMissingValues) {
  // Only fpslimit is given, in lower case, so keys match regardless of case and every other user
  // key shows its missing value.
  TSystemData r = ReadUser("fpslimit=60");
  EXPECT_EQ(r.FPSLimit, 60);
  // Each entry pairs a loaded field with its expected missing value. Where InitialSystemData holds
  // something else (noted inline), the reader must overwrite the record's value rather than keep
  // it.
  const std::map<std::string, std::pair<int32_t, int32_t>> ints = {
      {"FullScreen", {r.FullScreen, 0}},
      {"ColorMode", {r.ColorMode, 1}},
      {"Interlace", {r.Interlace, 0}},
      {"StreamLength", {r.StreamLength, 131072}},
      {"CacheSize", {r.CacheSize, 0}},
      {"MovieDecoder", {r.MovieDecoder, 1}},
      {"CRCCheck", {r.CRCCheck, 1}},
      {"TaskTrayMode", {r.TaskTrayMode, 0}},
      {"ForceDirectSoundMode", {r.ForceDirectSoundMode, 0}},
      {"ScriptFrameSkip", {r.ScriptFrameSkip, 0}},  // initial value 1
      {"ManualAspectMode", {r.ManualAspectMode, 1}},
      {"AspectWidth", {r.AspectWidth, 800}},
      {"AspectHeight", {r.AspectHeight, 600}},
      {"NoChangeSizeFullScreenMode", {r.NoChangeSizeFullScreenMode, 0}},
      {"AspectStretchBlt", {r.AspectStretchBlt, 0}},
      {"BitBltMode", {r.BitBltMode, 0}},
      {"DirectSoundStickFocus", {r.DirectSoundStickFocus, 1}},
      {"FPSDeactiveDecay", {r.FPSDeactiveDecay, 100}},
      {"KeyCallbackTime", {r.KeyCallbackTime, 500}},
      {"DeactiveSystemStop", {r.DeactiveSystemStop, 0}},
      {"MinimizeSystemStop", {r.MinimizeSystemStop, 0}},
      {"TextureFilterMode", {r.TextureFilterMode, 0}},
      {"GraphicIntegerMode", {r.GraphicIntegerMode, 0}},
      {"MouseHideTime", {r.MouseHideTime, 10000}},
      {"VSyncMode", {r.VSyncMode, 0}},
      {"BGMVolume", {r.BGMVolume, 255}},  // initial value 256
      {"VOICEVolume", {r.VOICEVolume, 255}},
      {"SEVolume", {r.SEVolume, 255}},
      {"BGMMute", {r.BGMMute, 0}},
      {"VOICEMute", {r.VOICEMute, 0}},
      {"SEMute", {r.SEMute, 0}},
      {"MessageSpeed", {r.MessageSpeed, 20}},
      {"MessageAlpha", {r.MessageAlpha, 255}},
      {"AutoPlayWaitTime", {r.AutoPlayWaitTime, 100}},
      {"AutoPlayClickTime", {r.AutoPlayClickTime, 3000}},
      {"FontAA[7]", {r.FontAA[7], 1}},
      {"FontStyle[7]", {r.FontStyle[7], 0}},
      {"FontStyleColor[7]", {r.FontStyleColor[7], 0}},
      {"ExVolume[12]", {r.ExVolume[12], 256}},
      {"ExMute[12]", {r.ExMute[12], 0}},
      {"ActorVolume[31]", {r.ActorVolume[31], 256}},
      {"ActorMute[31]", {r.ActorMute[31], 0}},
  };
  for (const auto& [key, v] : ints) EXPECT_EQ(v.first, v.second) << key;
  // An absent title reads as the literal none, and an absent font name as empty.
  EXPECT_EQ(r.MinimizeOverrideTitle, "none");
  EXPECT_EQ(r.FontName[0], "");
  // Game fields and the lists are not touched by the user file.
  EXPECT_EQ(r.GameTitle, "UnTitled");
  EXPECT_EQ(r.ActorNames[0], std::vector<std::string>{"*"});
}

TEST(SystemDataTest, UserValuesParseWithTheFileRules) {
  // The line ends mix lone CR, LF and CRLF, so all three must split lines.
  TSystemData r = ReadUser(
      "FPSLimit =60\r"                 // a blank before "=" is part of the key
      "MessageSpeed= 30\n"             // blanks after it are skipped for numbers
      "BGMVolume=$80\r\n"
      "SEVolume=0x40\n"
      "VOICEVolume=x20\n"
      "Font[0].Name=none\n"
      "Font[1].Name=\x82l\x82r \x96\xBE\x92\xA9\n"  // ＭＳ 明朝
      "Font[2].StyleColor=$FF8000\n"
      "CacheSize=-5\n"
      "ActorVolume[3]=100\n"
      "Force43AspectMode=0\n"
      "MinimizeOverrideTitle=\n"
      "MessageAlpha=12\nMessageAlpha=99\n");  // a later duplicate is ignored
  // The key was written with a blank before =, so it matches nothing and FPSLimit keeps 40 from
  // InitialSystemData.
  EXPECT_EQ(r.FPSLimit, 40);
  EXPECT_EQ(r.MessageSpeed, 30);
  // $80, 0x40 and x20 read as 128, 64 and 32.
  EXPECT_EQ(r.BGMVolume, 128);
  EXPECT_EQ(r.SEVolume, 64);
  EXPECT_EQ(r.VOICEVolume, 32);
  // A font name of none is stored as empty, the reverse of what the writer emits.
  EXPECT_EQ(r.FontName[0], "");
  // Shift-JIS bytes pass through unchanged.
  EXPECT_EQ(r.FontName[1], "\x82l\x82r \x96\xBE\x92\xA9");
  EXPECT_EQ(r.FontStyleColor[2], 0xFF8000);
  // CacheSize is clamped: -5 becomes 0, and 999999999 becomes 536870912 below.
  EXPECT_EQ(r.CacheSize, 0);
  EXPECT_EQ(r.ActorVolume[3], 100);
  // Without a ManualAspectMode key the value comes from Force43AspectMode. A given
  // ManualAspectMode wins, and an unparsable one falls back to its missing value 1, not to
  // Force43AspectMode.
  EXPECT_EQ(r.ManualAspectMode, 0);
  // An empty value reads as none, the same as an absent key.
  EXPECT_EQ(r.MinimizeOverrideTitle, "none");
  EXPECT_EQ(r.MessageAlpha, 12);
  EXPECT_EQ(ReadUser("CacheSize=999999999").CacheSize, 536870912);
  EXPECT_EQ(ReadUser("Force43AspectMode=0\nManualAspectMode=3").ManualAspectMode, 3);
  EXPECT_EQ(ReadUser("Force43AspectMode=0\nManualAspectMode=bad").ManualAspectMode, 1);
}

TEST(SystemDataTest, GameSettings) {
  TSystemData r = ReadGame(
      "GameTitle=Demo\n"
      "ScreenWidth=1024\n"
      "CodeKey=$12345678\n"
      "MinimizeSystemStop=$100000001\n"
      "OldFileErrorLevel=TRUE\n"
      "OldLoadTimeInvalidity=1\n"
      "OldPlayModeAutoCancel=false\n"
      "DefaultFont=\n"
      "DLLObject[0]=DLL\\my lib.dll , Class1 // the object\n"
      "DLLObject[1]=only.dll\n");
  EXPECT_EQ(r.GameTitle, "Demo");
  EXPECT_EQ(r.ScreenWidth, 1024);
  // ScreenHeight was not given and takes its missing value 600.
  EXPECT_EQ(r.ScreenHeight, 600);
  // Only the low 24 bits of CodeKey are kept: 0x12345678 gives 0x345678.
  EXPECT_EQ(r.CodeKey, 0x345678u);
  // The game file's MinimizeSystemStop lands in GameMinimizeSystemStop, not in the user field, and
  // the hex value wider than 32 bits still reads as 1.
  EXPECT_EQ(r.GameMinimizeSystemStop, 1);
  EXPECT_TRUE(r.OldFileErrorLevel);
  EXPECT_TRUE(r.OldLoadTimeInvalidity);  // "1" is not a boolean: the missing value
  EXPECT_FALSE(r.OldPlayModeAutoCancel);
  // An absent boolean key takes its missing value, which is true here.
  EXPECT_TRUE(r.OldFilePackMBCSMode);
  // An empty DefaultFont falls back to kStandardDefaultFont.
  EXPECT_EQ(r.DefaultFont, kStandardDefaultFont);
  // The DLLObject value splits at the comma, drops blanks inside each part and stops at //, so the
  // path loses its space and the name is Class1. A value with no comma gives an empty name, and an
  // absent index gives an empty path.
  EXPECT_EQ(r.DLLObjectPath[0], "DLL\\mylib.dll");
  EXPECT_EQ(r.DLLObjectName[0], "Class1");
  EXPECT_EQ(r.DLLObjectPath[1], "only.dll");
  EXPECT_EQ(r.DLLObjectName[1], "");
  EXPECT_EQ(r.DLLObjectPath[2], "");

  // An empty game file sets every game field to its missing value: empty for GameTitle, and 128
  // for ThumWidth rather than InitialSystemData's 96.
  TSystemData empty = ReadGame("");
  EXPECT_EQ(empty.GameTitle, "");
  EXPECT_EQ(empty.CodeKey, 60413u);
  EXPECT_EQ(empty.ThumWidth, 128);
  EXPECT_EQ(empty.ThumHeight, 96);
  EXPECT_EQ(empty.QuickSaveCount, 8);
  EXPECT_EQ(empty.MulBGMVolume, 256);
  EXPECT_EQ(empty.DirectSoundLockTime, 40);
  EXPECT_TRUE(empty.OldAutoScreenChange);
}

TEST(SystemDataTest, InitialAndDefaultRecords) {
  // Resets the shared live record so the checks below see its starting values.
  InitSystemConfig();
  const TSystemData& live = SystemConfig();
  EXPECT_EQ(live.GameTitle, "UnTitled");
  EXPECT_EQ(live.ThumWidth, 96);
  EXPECT_EQ(live.FPSLimit, 40);
  EXPECT_EQ(live.BGMVolume, 256);
  // Without a user settings file no volume group starts muted and the window keeps its
  // pace and its sound when inactive, as a file lacking those keys reads.
  EXPECT_EQ(live.MulBGMVolume, 256);
  EXPECT_EQ(live.MulVOICEVolume, 256);
  EXPECT_EQ(live.MulSEVolume, 256);
  for (int32_t v : live.ExVolume) EXPECT_EQ(v, 256);
  EXPECT_EQ(live.FPSDeactiveDecay, 100);
  EXPECT_EQ(live.DirectSoundStickFocus, 1);
  EXPECT_EQ(live.MessageSpeed, 10);
  EXPECT_EQ(live.AutoPlayClickTime, 2000);
  EXPECT_EQ(live.ScriptFrameSkip, 1);
  EXPECT_EQ(live.ActorVolume[5], 256);
  EXPECT_EQ(live.ActorNames[0], std::vector<std::string>{"*"});
  EXPECT_TRUE(live.ActorNames[1].empty());
  EXPECT_EQ(live.DefaultFont, kStandardDefaultFont);
  EXPECT_EQ(DefaultConfig().FPSLimit, 0);
  EXPECT_EQ(DefaultConfig().GameTitle, "");

  std::map<std::string, std::string> files = {{"System\\etc\\Config.txt", "FPSLimit=30"}};
  // The reader serves bytes by exact file name and reports false for anything else, so only the
  // default config file can be found.
  DataFileReader read = [&](std::string_view name, std::string& bytes) {
    auto it = files.find(std::string(name));
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  };
  // No game settings file exists, so the load reports false.
  EXPECT_FALSE(LoadGameSettingsFile(SystemConfig(), read));
  EXPECT_TRUE(LoadDefaultConfigFile(DefaultConfig(), read));
  // The default config takes FPSLimit from the file and the missing value 255 for the absent
  // BGMVolume.
  EXPECT_EQ(DefaultConfig().FPSLimit, 30);
  EXPECT_EQ(DefaultConfig().BGMVolume, 255);
  // Restores the shared record for later tests.
  InitSystemConfig();
}

TEST(SystemDataTest, WriterKeepsForeignLinesAndReplacesKeysInPlace) {
  TSystemData r = InitialSystemData();
  r.FPSLimit = 60;
  r.FontStyleColor[0] = 0x123;
  r.FontStyleColor[1] = 0xFF8000;
  r.ActorVolume[4] = 100;
  r.ActorMute[5] = 1;
  // The existing text mixes line ends, a lowercase known key, a foreign key, a line without =, and
  // duplicated actor keys.
  std::string text = Save(r,
                          "; the user's comment\r\n"
                          "fpslimit=1\n"
                          "GameOwnKey=abc\r"
                          "Force43AspectMode=0\n"
                          "ActorVolume[3]=256\n"
                          "ActorMute[3]=0\n"
                          "ActorVolume[3]=7\n"  // a shadowed duplicate must not surface
                          "no equals sign here\n");
  KeyValueLines lines(text);
  EXPECT_EQ(lines.Line(0), "; the user's comment");
  // A known key is replaced where it stands and written in the writer's own spelling. Foreign
  // lines and the line without = stay in order, and keys not yet present are appended after them,
  // starting with FullScreen.
  EXPECT_EQ(lines.Line(1), "FPSLimit=60");
  EXPECT_EQ(lines.Line(2), "GameOwnKey=abc");
  EXPECT_EQ(lines.Line(3), "Force43AspectMode=0");
  EXPECT_EQ(lines.Line(4), "no equals sign here");
  EXPECT_EQ(lines.Line(5), "FullScreen=0");
  // Actor entries holding their initial values (volume 256, mute 0) are dropped, duplicates
  // included, while changed entries are written.
  EXPECT_FALSE(lines.Has("ActorVolume[3]"));
  EXPECT_FALSE(lines.Has("ActorMute[3]"));
  EXPECT_EQ(lines.Value("ActorVolume[4]"), "100");
  EXPECT_EQ(lines.Value("ActorMute[5]"), "1");
  // Style colours are written as $ followed by six hex digits.
  EXPECT_EQ(lines.Value("Font[0].StyleColor"), "$000123");
  EXPECT_EQ(lines.Value("Font[1].StyleColor"), "$FF8000");
  // An empty font name is written as none.
  EXPECT_EQ(lines.Value("Font[0].Name"), "none");
  // Force43AspectMode stays as a foreign line, and ManualAspectMode is written at the writer's own
  // place after VSyncMode.
  EXPECT_EQ(lines.Value("ManualAspectMode"), "1");
  EXPECT_GT(lines.IndexOfName("ManualAspectMode"), lines.IndexOfName("VSyncMode"));
  EXPECT_FALSE(lines.Has("MinimizeOverrideTitle"));  // an empty value writes no line
  // Every line ends in CRLF, and a lone CR in the input is not doubled.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(text.find("\r\r"), std::string::npos);

  // A fresh file holds every user key once, in the writer's order.
  KeyValueLines fresh(Save(InitialSystemData()));
  // The count and positions pin the writer's key order, so adding or reordering a key changes
  // these numbers.
  EXPECT_EQ(fresh.Count(), 94u);
  EXPECT_EQ(fresh.Line(0), "FullScreen=0");
  EXPECT_EQ(fresh.Line(3), "FPSDeactiveDecay=100");
  EXPECT_EQ(fresh.Value("ExVolume[0]"), "256");
  EXPECT_EQ(fresh.Value("KeyCallbackTime"), "500");
  EXPECT_EQ(fresh.Line(21), "ManualAspectMode=1");
  EXPECT_EQ(fresh.Line(26), "Font[0].Name=none");
  EXPECT_EQ(fresh.Line(93), "AutoPlayClickTime=2000");
}

TEST(SystemDataTest, SaveThenLoadGivesTheSameUserSettings) {
  TSystemData r = InitialSystemData();
  r.FullScreen = 1;
  r.CacheSize = 123456;
  r.MinimizeOverrideTitle = "Paused";
  r.FontName[3] = "\x82l\x82r \x83S\x83V\x83" "b\x83N";
  r.FontStyle[3] = 15;
  r.FontStyleColor[3] = -1;
  r.ExVolume[12] = 7;
  r.ActorVolume[31] = 0;
  r.ActorMute[0] = 1;
  std::string first = Save(r);
  // Reading into a default-constructed record shows the file alone restores every field. Saving
  // the loaded record again must give identical bytes, so writing and reading invert each other
  // for these values, -1 colour and Shift-JIS name included.
  TSystemData back = ReadUser(first, TSystemData());
  EXPECT_EQ(back.FontStyleColor[3], -1);
  EXPECT_EQ(back.FontName[3], r.FontName[3]);
  EXPECT_EQ(Save(back), first);
}

class UserConfigFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Rooted at the temporary folder, so every path below resolves inside it.
  platform::GameFileSystem files_{dir_.path()};
};

TEST_F(UserConfigFileTest, MissingFileKeepsTheRecordAndSaveCreatesIt) {
  TSystemData r = InitialSystemData();
  // With no file the load reports false and leaves the record as it was.
  EXPECT_FALSE(LoadUserConfigFile(r, files_, kUserConfigFile));
  EXPECT_EQ(r.BGMVolume, 256);
  r.BGMVolume = 200;
  ASSERT_TRUE(SaveUserConfigFile(r, files_, kUserConfigFile));
  TSystemData back = InitialSystemData();
  // The lookup ignores case and separator style: a lowercase path with forward slashes finds the
  // file saved under kUserConfigFile.
  ASSERT_TRUE(LoadUserConfigFile(back, files_, "gamedata/system/CONFIG.TXT"));
  EXPECT_EQ(back.BGMVolume, 200);
}

TEST_F(UserConfigFileTest, SaveKeepsForeignLinesAndAFailedWriteLosesNothing) {
  const std::string old = "; keep me\r\nFPSLimit=50\r\n";
  // Written in mixed case, yet still found through kUserConfigFile.
  dir_.Write("GameData/System/config.txt", old);
  TSystemData r = InitialSystemData();
  ASSERT_TRUE(LoadUserConfigFile(r, files_, kUserConfigFile));
  EXPECT_EQ(r.FPSLimit, 50);
  r.FPSLimit = 55;
  ASSERT_TRUE(SaveUserConfigFile(r, files_, kUserConfigFile));
  std::string saved = dir_.Read("GameData/System/config.txt");
  // The saved text starts with the kept comment followed by the replaced key in its old place.
  EXPECT_EQ(saved.rfind("; keep me\r\nFPSLimit=55\r\n", 0), 0u);

  // Block the replacement's temporary file (a folder in its place stops even root): the
  // write fails and the file stays as it was.
  auto blocker = dir_ / ("GameData/System/config.txt.tmp" + std::to_string(::getpid()));
  std::filesystem::create_directories(blocker);
  r.FPSLimit = 1;
  EXPECT_FALSE(SaveUserConfigFile(r, files_, kUserConfigFile));
  EXPECT_EQ(dir_.Read("GameData/System/config.txt"), saved);

  // A settings path that is there but cannot be read is not overwritten.
  std::filesystem::create_directories(dir_ / "GameData/Other/config.txt");
  // Backslash separators are accepted here as well.
  EXPECT_FALSE(SaveUserConfigFile(r, files_, "GameData\\Other\\config.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "GameData/Other/config.txt"));
}

}  // namespace
}  // namespace kel
