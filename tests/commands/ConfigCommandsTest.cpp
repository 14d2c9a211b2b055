// The "cfg" object driven by scripts: every setter with its clamp and hook, its query of
// the live value and its query of the defaults record; the indexed, font and voice codes.

#include "commands/ConfigCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SystemData.h"
#include "graphics/NullGraphic.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

// A script with a "cfg" object and a "list", the live record at its initial values, the
// defaults record at values of its own, and the two hooks counted.
struct ConfigRig {
  // Resets the process-wide records before the rig is built, so the declared objects start from
  // the initial values.
  ConfigRig() {
    InitSystemConfig();
    // With this on, the screen setters call the screen hook themselves; the second block of
    // ClampsQueriesAndTheScreenHooksSwitch turns it off.
    SystemConfig().OldAutoScreenChange = true;
    r = std::make_unique<test::CommandRig>(std::vector<std::pair<std::string, std::string>>{{"cfg", "c"},
                                                                                           {"list", "fonts"}});
    // The hooks are installed after start-up, so only the calls made by the commands a test runs
    // are counted.
    r->Script().ApplyConfigCallback = [this] { ++configHooks; };
    r->Script().ApplyScreenModeCallback = [this] { ++screenHooks; };
  }
  // SystemConfig and DefaultConfig outlive the rig, so they are reset here for the next test.
  ~ConfigRig() { InitSystemConfig(); }
  void Exec(std::string_view lines) { r->Exec("c", lines); }
  int32_t Int(int i) { return r->h.Int("ResultInt[" + std::to_string(i) + "]"); }
  std::string Str(int i) { return r->h.Str("ResultStr[" + std::to_string(i) + "]"); }
  // A reference dynamic_cast throws std::bad_cast if the script's graphic is not a NullGraphic.
  int Invalidations() { return dynamic_cast<NullGraphic&>(r->Script().Graphic()).invalidations; }

  std::unique_ptr<test::CommandRig> r;
  int configHooks = 0;
  int screenHooks = 0;
};

// kFrame stands for one config hook call plus one graphic invalidation.
enum HookKind { kNone, kScreen, kConfig, kFrame };

// One setting: field is a pointer to member, so the same loop reads and writes any int field of
// both the live and the defaults record.
struct SettingRow {
  const char* name;
  int32_t TSystemData::*field;
  int32_t given;
  int32_t stored;
  HookKind hook;
  bool everyTime;
  bool withDefault;
};

TEST(ConfigCommands, EverySettingStoresItsClampedValueOnceAndCallsItsHook) {
  // given is sent, and stored is what the clamp leaves. For example, "fs" with 5 stores 1 and "cs"
  // with 999999999 stores 536870912.
  const SettingRow rows[] = {
      {"fs", &TSystemData::FullScreen, 5, 1, kScreen, false, true},
      {"cm", &TSystemData::ColorMode, 0, 0, kScreen, false, true},
      {"a43", &TSystemData::ManualAspectMode, 0, 0, kScreen, false, false},
      {"mam", &TSystemData::ManualAspectMode, 0, 0, kScreen, false, false},
      {"nfs", &TSystemData::NoChangeSizeFullScreenMode, 3, 1, kScreen, false, false},
      {"rfs", &TSystemData::AspectStretchBlt, 2, 1, kNone, false, false},
      {"il", &TSystemData::Interlace, 9, 1, kFrame, false, true},
      {"fps", &TSystemData::FPSLimit, 0, 10, kNone, false, true},
      {"cs", &TSystemData::CacheSize, 999999999, 536870912, kConfig, false, true},
      {"md", &TSystemData::MovieDecoder, -3, -3, kNone, false, true},
      {"crc", &TSystemData::CRCCheck, 0, 0, kConfig, false, true},
      {"sb", &TSystemData::StreamLength, 100, 8192, kNone, false, true},
      {"vb", &TSystemData::BGMVolume, -4, 0, kConfig, false, true},
      {"vv", &TSystemData::VOICEVolume, 300, 300, kConfig, false, true},
      {"vs", &TSystemData::SEVolume, 12, 12, kConfig, false, true},
      {"vbm", &TSystemData::BGMMute, 2, 1, kConfig, false, true},
      {"vvm", &TSystemData::VOICEMute, -1, 1, kConfig, false, true},
      {"vsm", &TSystemData::SEMute, 1, 1, kConfig, false, true},
      {"ms", &TSystemData::MessageSpeed, 33, 33, kNone, false, true},
      {"ma", &TSystemData::MessageAlpha, -5, 0, kConfig, false, true},
      {"mtw", &TSystemData::AutoPlayWaitTime, -7, -7, kNone, false, true},
      {"mcw", &TSystemData::AutoPlayClickTime, 9, 9, kNone, false, true},
      {"ttm", &TSystemData::TaskTrayMode, 7, 3, kNone, false, true},
      {"sfs", &TSystemData::ScriptFrameSkip, 20, 10, kNone, false, false},
      {"blt", &TSystemData::BitBltMode, 2, 2, kFrame, true, false},
      {"dsf", &TSystemData::DirectSoundStickFocus, 0, 0, kNone, true, false},
      {"kct", &TSystemData::KeyCallbackTime, 20, 20, kConfig, true, false},
      {"fdd", &TSystemData::FPSDeactiveDecay, 50, 50, kNone, true, false},
      {"ssd", &TSystemData::DeactiveSystemStop, 1, 1, kNone, true, false},
      {"ssm", &TSystemData::MinimizeSystemStop, 4, 4, kNone, true, false},
      {"gim", &TSystemData::GraphicIntegerMode, 1, 1, kConfig, true, false},
      {"mht", &TSystemData::MouseHideTime, 5, 5, kNone, true, false},
      {"vsw", &TSystemData::VSyncMode, 1, 1, kNone, true, false},
  };
  // Each row gets its own rig, and the destructor resets the records between rows.
  for (const SettingRow& row : rows) {
    ConfigRig r;
    const std::string name = row.name;
    // 4321 is set in the defaults record only, so a "\d" query answering 4321 shows that it read
    // the defaults and not the live value.
    DefaultConfig().*row.field = 4321;
    const int32_t initial = SystemConfig().*row.field;
    r.Exec("\\?" + name);
    EXPECT_EQ(r.Int(0), initial) << name;

    // The same value again: stored, and hooked, only by the settings kept every time.
    r.Exec("\\" + name + "," + std::to_string(initial));
    // Example: "kct" is kept every time and has a config hook, so it counts 1; "fs" counts 0
    // because its value did not change.
    EXPECT_EQ(r.configHooks + r.screenHooks, row.everyTime && row.hook != kNone ? 1 : 0) << name;
    r.configHooks = r.screenHooks = 0;

    const int invalidations = r.Invalidations();
    // The set and the query run in one Exec, so ResultInt[0] holds the query's answer.
    r.Exec("\\" + name + "," + std::to_string(row.given) + "\\?" + name);
    EXPECT_EQ(r.Int(0), row.stored) << name;
    EXPECT_EQ(SystemConfig().*row.field, row.stored) << name;
    EXPECT_EQ(r.screenHooks, row.hook == kScreen ? 1 : 0) << name;
    // A kFrame setting also counts as a config hook call, and it adds one invalidation on top.
    EXPECT_EQ(r.configHooks, row.hook == kConfig || row.hook == kFrame ? 1 : 0) << name;
    EXPECT_EQ(r.Invalidations() - invalidations, row.hook == kFrame ? 1 : 0) << name;

    r.Exec("\\d" + name);
    if (row.withDefault) {
      EXPECT_EQ(r.Int(0), 4321) << name;
      EXPECT_EQ(r.r->h.FirstError(), "") << name;
    } else {
      // Settings without a defaults query have no "\d" code, so the handler logs an error.
      EXPECT_NE(r.r->h.FirstError(), "") << "\\d" << name << " is no command";
    }
  }
}

// The Part's own cases, the mended frame-skip query and the screen hook's switch.
TEST(ConfigCommands, ClampsQueriesAndTheScreenHooksSwitch) {
  {
    ConfigRig r;
    // The minimum is 800 by 600, so 100,100 stores the value that was already held and calls no
    // screen hook.
    r.Exec("\\mas,100,100\\?mas");
    EXPECT_EQ(r.Int(0), 800);
    EXPECT_EQ(r.Int(1), 600);
    EXPECT_EQ(r.screenHooks, 0) << "800 x 600 is what it held";
    // Only the width changes here, yet the screen hook is called, because the stored pair differs.
    r.Exec("\\mas,1024,100\\?mas");
    EXPECT_EQ(r.Int(0), 1024);
    EXPECT_EQ(r.Int(1), 600);
    EXPECT_EQ(r.screenHooks, 1);
    // The last setter wins: -5 is clamped to 0.
    r.Exec("\\cs,7\\cs,-5\\?cs");
    EXPECT_EQ(r.Int(0), 0);
    r.Exec("\\ma,999\\?ma");
    EXPECT_EQ(r.Int(0), 255);
    r.Exec("\\sfs,5\\?sfs");
    EXPECT_EQ(r.Int(0), 5) << "the live value, not the default";
    r.Exec("\\mot,\"Paused\"\\?mot");
    EXPECT_EQ(r.Str(0), "Paused");
    // "\sm" with no argument, then its query, answers 0.
    r.Exec("\\sm\\?sm");
    EXPECT_EQ(r.Int(0), 0);
    r.Exec("\\dsm");
    EXPECT_EQ(r.Int(0), 0);
    EXPECT_EQ(r.r->h.FirstError(), "");
    r.screenHooks = 0;
    r.Exec("\\smr");
    EXPECT_EQ(r.screenHooks, 1) << "always re-applies";
  }
  {
    ConfigRig r;
    // Switched off after construction, so the setters in the next line no longer call the screen
    // hook.
    SystemConfig().OldAutoScreenChange = false;
    r.Exec("\\fs,1\\cm,0\\mas,1024,768\\smr");
    EXPECT_EQ(SystemConfig().FullScreen, 1);
    EXPECT_EQ(r.screenHooks, 1) << "only the explicit re-apply";
  }
  {
    ConfigRig r;
    // "?dss" answers from this callback, the width in ResultInt[0] and the height in ResultInt[1].
    r.r->Script().DisplaySize = [] { return std::pair{1024, 768}; };
    r.Exec("\\?dss");
    EXPECT_EQ(r.Int(0), 1024);
    EXPECT_EQ(r.Int(1), 768);
  }
}

// The rows run on one rig, so the values they set stay in place for the checks after the loop.
TEST(ConfigCommands, VolumeAndMuteByType) {
  ConfigRig r;
  const struct {
    const char* lines;
    int32_t result;
    int hooks;
  } rows[] = {
      {"\\vtv,0,-9\\?vtv,0", 0, 1},   {"\\vtv,1,77\\?vtv,1", 77, 1},  {"\\vtv,2,300\\?vtv,2", 300, 1},
      {"\\vtv,15,12\\?vtv,15", 12, 1}, {"\\vtv,20,12\\?vtv,20", 0, 1}, {"\\vtv,-1,12\\?vtv,-1", 0, 1},
      {"\\vtm,0,5\\?vtm,0", 5, 1},     {"\\vtm,3,1\\?vtm,3", 1, 1},    {"\\vtm,16,1\\?vtm,16", 0, 1},
      {"\\?vtv,16", 0, 0},
  };
  for (const auto& row : rows) {
    r.configHooks = 0;
    r.Exec(row.lines);
    EXPECT_EQ(r.Int(0), row.result) << row.lines;
    EXPECT_EQ(r.configHooks, row.hooks) << row.lines;
  }
  EXPECT_EQ(SystemConfig().BGMVolume, 0);
  // By the checks below, index 15 maps to ExVolume[12] and index 3 maps to ExMute[0], and "vtm"
  // stores 5 in BGMMute unclamped.
  EXPECT_EQ(SystemConfig().ExVolume[12], 12);
  EXPECT_EQ(SystemConfig().BGMMute, 5);
  EXPECT_EQ(SystemConfig().ExMute[0], 1);
  EXPECT_EQ(r.r->h.FirstError(), "");
}

TEST(ConfigCommands, FontSettings) {
  ConfigRig r;
  for (size_t i = 0; i < kFontSlotCount; ++i) {
    // Live and default names differ in each slot, and the default AA, style and colour values are
    // 10 + i, 20 + i and 30 + i, so each query shows which record it read.
    SystemConfig().FontName[i] = "live" + std::to_string(i);
    DefaultConfig().FontName[i] = "default" + std::to_string(i);
    DefaultConfig().FontAA[i] = static_cast<int32_t>(10 + i);
    DefaultConfig().FontStyle[i] = static_cast<int32_t>(20 + i);
    DefaultConfig().FontStyleColor[i] = static_cast<int32_t>(30 + i);
  }
  // Empty fields leave their slots alone; a name differing only in case is no change.
  r.Exec("\\fn,\"A\",\"LIVE1\",,\"B\"\\?fn");
  EXPECT_EQ(r.Str(0), "A");
  EXPECT_EQ(r.Str(1), "live1");
  EXPECT_EQ(r.Str(2), "live2");
  EXPECT_EQ(r.Str(3), "B");
  // One hook call per slot that changed: slot 0 to "A" and slot 3 to "B".
  EXPECT_EQ(r.configHooks, 2);
  // "fn2" sets one slot by index; slot 7 is accepted here.
  r.Exec("\\fn2,7,\"Z\"\\?fn");
  EXPECT_EQ(r.Str(7), "Z");
  // The defaults query answers the names in ResultStr, one slot per index.
  r.Exec("\\dfn");
  EXPECT_EQ(r.Str(5), "default5");

  r.configHooks = 0;
  // The empty second field of "faa" leaves slot 1 at 0; "$FF8000" is taken as a hexadecimal
  // colour.
  r.Exec("\\faa,2,,3\\fst,0,1\\fsc,$FF8000\\?faa");
  EXPECT_EQ(r.Int(0), 2);
  EXPECT_EQ(r.Int(1), 0);
  EXPECT_EQ(r.Int(2), 3);
  EXPECT_EQ(r.configHooks, 4) << "AA 0 and 2, style 1 and the colour changed; style 0 did not";
  r.Exec("\\faa2,7,3\\fst2,6,15\\fsc2,5,255\\?fst");
  EXPECT_EQ(r.Int(6), 15);
  r.Exec("\\?fsc");
  EXPECT_EQ(r.Int(0), 0xFF8000);
  EXPECT_EQ(r.Int(5), 255);
  r.Exec("\\?faa");
  EXPECT_EQ(r.Int(7), 3);
  for (const auto& [query, base] : {std::pair{"\\dfaa", 10}, {"\\dfst", 20}, {"\\dfsc", 30}}) {
    r.Exec(query);
    // Example: "\dfst" answers 23 for slot 3.
    for (int i = 0; i < kFontSlotCount; ++i) EXPECT_EQ(r.Int(i), base + i) << query;
  }
  EXPECT_EQ(r.r->h.FirstError(), "");

  SystemConfig().FontList[3] = {"Gothic", "Mincho"};
  // Copies slot 3's font list into the list object named "fonts", replacing its lines.
  r.Exec("\\fnl,3,fonts");
  EXPECT_EQ(dynamic_cast<TKelObjectDataStringList*>(r.r->Object("fonts"))->Lines,
            (std::vector<std::string>{"Gothic", "Mincho"}));
  r.Exec("\\fnl,8,fonts\\fnl,3,c");
  EXPECT_EQ(r.r->h.FirstError(), "") << "another slot or object type: nothing, silently";
}

TEST(ConfigCommands, FontAndObjectErrors) {
  // Out-of-range slot indices (8, -1, 99) and a name with no object each log an error that begins
  // with the command and a colon.
  const test::CommandRow rows[] = {
      {"\\fn2,8,\"x\"", {}, {}, "\\fn2:"},
      {"\\faa2,-1,1", {}, {}, "\\faa2:"},
      {"\\fst2,8,1", {}, {}, "\\fst2:"},
      {"\\fsc2,99,1", {}, {}, "\\fsc2:"},
      {"\\fnl,0,\"nobody\"", {}, {}, "\\fnl:"},
  };
  test::CheckRows(
      [] {
        // These rigs are not ConfigRig, so the records are reset here before each one is built.
        InitSystemConfig();
        return std::make_unique<test::CommandRig>(std::vector<std::pair<std::string, std::string>>{{"cfg", "c"}});
      },
      "c", rows);
}

TEST(ConfigCommands, VoiceVolumesByName) {
  ConfigRig r;
  SystemConfig().ActorNames[0] = {"alice"};
  SystemConfig().ActorNames[4] = {"bob", "robert"};
  DefaultConfig().ActorVolume[4] = 128;
  DefaultConfig().ActorMute[4] = 1;
  // Names match without regard to case, and any alias of a group selects that group: "Robert" sets
  // the same slot 4 that "bob" reads.
  r.Exec("\\cvv,\"Robert\",90\\?cvv,\"bob\"");
  EXPECT_EQ(r.Int(0), 90);
  EXPECT_EQ(SystemConfig().ActorVolume[4], 90);
  // Answers DefaultConfig().ActorVolume[4], which was set above.
  r.Exec("\\dcvv,\"bob\"");
  EXPECT_EQ(r.Int(0), 128);
  r.Exec("\\cvm,\"alice\",1\\?cvm,\"alice\"");
  EXPECT_EQ(r.Int(0), 1);
  r.Exec("\\dcvm,\"robert\"");
  EXPECT_EQ(r.Int(0), 1);
  EXPECT_EQ(r.r->h.FirstError(), "");
  // The voice setters call no config hook.
  EXPECT_EQ(r.configHooks, 0);

  // "：指定された名前が登録されていません：" after each command
  const std::string unknown =
      "\x81" "F\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x96\xBC\x91O\x82\xAA\x93o\x98^\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82"
      "\xDC\x82\xB9\x82\xF1\x81" "Fcarol";
  // For each voice command the logged error is the command, the fixed text above and then the
  // unknown name.
  for (const char* command : {"cvv", "?cvv", "dcvv", "cvm", "?cvm", "dcvm"}) {
    ConfigRig e;
    SystemConfig().ActorNames[0] = {"alice"};  // no "*" to take every name
    e.Exec(std::string("\\") + command + ",\"carol\",5");
    EXPECT_EQ(e.r->h.FirstError(), std::string("\\") + command + unknown);
  }
}

}  // namespace
}  // namespace kel
