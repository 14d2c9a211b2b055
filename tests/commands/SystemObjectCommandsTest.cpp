// The "sys" object driven by scripts: every setter with its query and defaults, the
// requests it posts, and what the engine core then does with each of them.

#include "commands/SystemObjectCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/ObjectCommandSets.h"
#include "engine/core/KelConfig.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "sound/NullSound.h"
#include "tests/commands/CommandRig.h"
#include "tests/engine/EngineRig.h"

namespace kel {
namespace {

using test::CommandRig;
using test::CommandRow;
using test::EngineRig;

// A sound whose mixer limiter is only kept.
class LimiterSound : public NullSound {
 public:
  Limiter GetLimiter() const override { return limiter; }
  void SetLimiter(const Limiter& l) override { limiter = l; }
  Limiter limiter{7, 1000, 2000, 3, 4};
};

// The sound is made before the rig that starts the script over it.
struct SoundFirst {
  LimiterSound sound;
};
struct SysRig : SoundFirst, CommandRig {
  SysRig() : CommandRig({{"sys", "s"}}, {}, &sound) {}
};

std::unique_ptr<CommandRig> MakeSystemRig() {
  InitSystemConfig();
  return std::make_unique<SysRig>();
}

// "指定されたイベントはありません"
const char* const kNoSuchEvent = system_messages::kNoSuchEvent;

TEST(SystemObjectCommands, SettersStoreWhatTheirQueriesAnswer) {
  const CommandRow rows[] = {
      // Masks: an empty field gives the default.
      {"\\in,5\\?in", {5}, {}},
      {"\\in,5\\in\\?in", {0xFFFFFF}, {}},
      {"\\out,$F0\\?out", {0xF0}, {}},
      {"\\out,1\\out,\\?out", {0xFFFFFF}, {}},
      {"\\?lk", {0x0FFFFFFF}, {}},
      {"\\lk,3\\?lk", {3}, {}},
      {"\\lk,3\\lk\\?lk", {0x0FFFFFFF}, {}},
      {"\\lkc,6\\?lkc", {6}, {}},
      {"\\ckc,-1\\?ckc", {-1}, {}},
      // Lines per frame: below 1 is the default.
      {"\\run,12\\?run", {12}, {}},
      {"\\run,0\\?run", {65536}, {}},
      {"\\run,-5\\?run", {65536}, {}},
      {"\\?tz", {65535}, {}},
      {"\\tz,77\\?tz", {77}, {}},
      // Scene skip answers only 1.
      {"\\ss,2\\?ss", {1}, {}},
      {"\\ss,2\\ss,0\\?ss", {0}, {}},
      {"\\sr,@@back\\?sr", {}, {"@@back"}},
      {"\\sret,\"@@b\"+\"2\"\\?sr", {}, {"@@b2"}},
      {"\\v,\"1.\"+\"2\"\\?v", {}, {"1.2"}},
      // Save information: brackets dropped by "n" only.
      {"\\n,\"a[x]b\",\"c\",\"[y]\",\"d\",\"e\",\"f\",\"g\"\\?n", {}, {"ab", "c", "", "d", "e", "f", "g"}},
      {"\\n2,3,\"[z]\"\\?n", {}, {"", "", "", "[z]", "", "", ""}},
      {"\\n2,7,\"z\"\\n2,-1,\"z\"\\?n", {}, {"", "", "", "", "", "", ""}},
      // Play mode: 1..4 set, 0 returns to normal, others are ignored.
      {"\\p,2\\?p", {2}, {}},
      {"\\p,3\\p,5\\?p", {3}, {}},
      {"\\p,3\\p,0\\?p", {0}, {}},
      {"\\ap,300\\?ap", {300}, {}},
      {"\\eve,\"OnFrame\",@@tick\\?eve,\"onframe\"", {}, {"@@tick"}},
      {"\\eve,\"onframe\",\"@@ti\"+\"ck\"\\?eve,\"ONFRAME\"", {}, {"@@tick"}},
      {"\\eve,\"other\",@@x", {}, {}, kNoSuchEvent},
      {"\\?eve,\"other\"", {}, {}, kNoSuchEvent},
      {"\\tc,\"T\"\\?tc", {}, {"T"}},
      {"\\fc,\"F %%%fps\"\\?fc", {}, {"F %%%fps"}},
      // The limiter: stand-ins for small or zero values, the level kept with -1.
      {"\\?hdr", {7, 1000, 2000, 3, 4}, {}},
      {"\\hdr,0,255,0,0,0\\?hdr", {-1, 32767, 98301, 500, 44100}, {}},
      {"\\hdr,300,400,5,6,9\\?hdr", {9, 300, 400, 5, 6}, {}},
      // Queries of the engine.
      {"\\?ver", {1}, {"Release"}},
      {"\\skp", {0}, {}},
      {"\\dskp", {0}, {}},  // the reset locks skipping
      {"\\lk,0\\dskp", {1}, {}},
      {"\\?mt", {1}, {}},
      {"\\?mpd,0", {3}, {"startup.s", "@@top"}},  // the label's file, line 3 of it
      {"\\?mrd,0", {2}, {"StartUp.s", "@@top"}},  // line 2 of the label
      {"\\?mrd,1", {}, {"", ""}},  // no caller
  };
  CheckRows(MakeSystemRig, "s", rows);
  InitSystemConfig();
}

// "?mrd" walks the callers outward from the first call.
TEST(SystemObjectCommands, CallersAreReportedByDepth) {
  test::ScriptHarness h;
  InstallObjectCommands(h.Script().ObjectCommands());
  h.AddScript("StartUp.s", "@@top\n\\gvar,sys,s\n\\sub,@@one\n@@one\n\\sub,@@two\n@@two\n\\scp,s\n"
                           "\\?mrd,1\n\\gvar,str,f1,l1\n\\gvar,int,n1\n\\cal,f1=ResultStr[0],l1=ResultStr[1],n1=ResultInt[0]\n"
                           "\\?mrd,2\n\\?mrd,3\n\\wait,999999\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  EXPECT_EQ(h.FirstError(), "");
  EXPECT_EQ(h.Str("f1"), "StartUp.s");
  EXPECT_EQ(h.Str("l1"), "@@top");
  EXPECT_EQ(h.Int("n1"), 2);
  // Past the deepest call: nothing.
  EXPECT_EQ(h.Str("ResultStr[1]"), "");
}

TEST(SystemObjectCommands, QueriesOfTheScreenAndTheSkipFlag) {
  auto rig = MakeSystemRig();
  SystemConfig().ScreenWidth = 1280;
  SystemConfig().ScreenHeight = 720;
  SystemConfig().SkipModeActive = 1;
  rig->Exec("s", "\\?gs");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 1280);
  EXPECT_EQ(rig->h.Int("ResultInt[1]"), 720);
  rig->Exec("s", "\\?skp");
  EXPECT_EQ(rig->h.Int("ResultInt[0]"), 1);
  InitSystemConfig();
}

TEST(SystemObjectCommands, LayoutNamesAndTheThumbnailSitInTheSavedState) {
  auto rig = MakeSystemRig();
  const std::string longName(140, 'x');
  rig->Exec("s", "\\sf,\"save\"\\lf,\"load\"\\mf,\"menu\"\\hf,\"" + longName + "\"\\tz,5");
  const StateBlock& state = rig->Script().State();
  EXPECT_EQ(state.ShortString(StateBlock::kSaveLayoutName, 128), "save");
  EXPECT_EQ(state.ShortString(StateBlock::kLoadLayoutName, 128), "load");
  EXPECT_EQ(state.ShortString(StateBlock::kMenuLayoutName, 128), "menu");
  EXPECT_EQ(state.ShortString(StateBlock::kLogLayoutName, 128), longName.substr(0, 127));
  EXPECT_EQ(state.ThumbnailParam(), 5u);
  // Neighbouring fields are untouched.
  EXPECT_FALSE(state.SceneSkipEnabled());
  EXPECT_EQ(state.CursorVisible(), 1);
}

TEST(SystemObjectCommands, CacheFlushReachesTheEngine) {
  auto rig = MakeSystemRig();
  int flushes = 0;
  rig->Script().FlushCachesCallback = [&] { ++flushes; };
  rig->Exec("s", "\\cr\\cr");
  EXPECT_EQ(flushes, 2);
  rig->Script().FlushCachesCallback = nullptr;
  rig->Exec("s", "\\cr");
  EXPECT_EQ(rig->h.FirstError(), "");
}

// Each request code posts its number and text; a second request in a frame replaces the
// first, and a flag other than 0 or 1 posts nothing.
TEST(SystemObjectCommands, RequestsArePostedForTheEngine) {
  struct Row {
    const char* line;
    int request;
    const char* text;
  };
  const Row rows[] = {
      {"\\c,@@conf", 11, "@@conf"},  {"\\e,0", 2, ""},   {"\\e,1", 1, ""},        {"\\e,5", 0, ""},
      {"\\ee", 3, ""},               {"\\h,@@log", 5, "@@log"}, {"\\l", 10, ""},     {"\\m,\"@@me\"+\"nu\"", 4, "@@menu"},
      {"\\r,@@other,\"Start\"+\"Up.s\"", 8, "@@other,StartUp.s"},   {"\\rr", 7, ""},
      {"\\s", 9, ""},                {"\\ql", 17, ""},   {"\\qs,@@q", 16, "@@q"}, {"\\rsr", 21, ""},
      {"\\fm", 24, ""},              {"\\m,@@a\\h,@@b", 5, "@@b"},
  };
  for (const Row& row : rows) {
    auto rig = MakeSystemRig();
    rig->Exec("s", row.line);
    EXPECT_EQ(rig->Script().SystemRequest, row.request) << row.line;
    EXPECT_EQ(rig->Script().SystemRequestArg, row.text) << row.line;
    EXPECT_EQ(rig->h.FirstError(), "") << row.line;
  }
}

// ---- what the engine does with each request

using GameFiles = std::vector<tools::ArchiveEntry>;

// The engine's own labels, each marking that it ran.
constexpr const char* kSysStartUp =
    "@@MENU\r\n\\wait,999999\r\n@@LOG\r\n\\wait,999999\r\n@@SAVE\r\n\\wait,999999\r\n@@LOAD\r\n"
    "\\wait,999999\r\n@@QUICKSAVE\r\n\\wait,999999\r\n@@QUICKLOAD\r\n\\wait,999999\r\n@@side\r\n"
    "\\wait,999999\r\n";

// A game whose "@@top" runs the lines with a "sys" object in scope, and a second label.
GameFiles RequestGame(const std::string& lines) {
  return GameFiles{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,sys,s\r\n\\scp,s\r\n" + lines +
                                 "\r\n\\wait,999999\r\n@@inner\r\n\\scp,s\r\n\\rsr\r\n\\wait,999999\r\n"
                                 "@@other\r\n\\wait,999999\r\n"},
               {"SysStartUp.s", kSysStartUp}};
}

TEST(SystemObjectCommands, TheEngineActsOnEveryRequestItPosts) {
  struct Row {
    const char* lines;
    uint8_t state;            // the engine state after the request
    const char* systemLabel;  // where the system thread stands (state 6)
    const char* gameLabel;    // where the game thread stands, "" to skip
    int boxes;                // questions asked
  };
  const Row rows[] = {
      {"\\m", kStateSystemThread, "@@menu", "", 0},  // no menu layout: its label stands in
      {"\\m,@@side", kStateSystemThread, "@@side", "", 0},
      {"\\h", kStateSystemThread, "@@log", "", 0},
      {"\\s", kStateSystemThread, "@@save", "", 0},
      {"\\l", kStateSystemThread, "@@load", "", 0},
      {"\\qs", kStateSystemThread, "@@quicksave", "", 0},
      {"\\ql", kStateSystemThread, "@@quickload", "", 0},
      {"\\ee", kStateGame, "", "@@top", 1},  // the exit question, answered no
      {"\\rr", kStateGame, "", "@@top", 1},  // the reset question, answered no
      {"\\c", kStateGame, "", "@@top", 0},
      {"\\r,@@other,\"StartUp.s\"", kStateGame, "", "@@other", 0},
      {"\\r,@@other", kStateGame, "", "@@reset", 0},  // one item: the default label
      {"\\lk,0\r\n\\sr,@@top\r\n\\sub,@@inner", kStateGame, "", "@@top", 0},  // scene return
      {"\\e,5", kStateGame, "", "@@top", 0},
  };
  for (const Row& row : rows) {
    EngineRig rig(RequestGame(row.lines));
    ASSERT_TRUE(rig.Start());
    rig.Step(3);
    TKelSystem& system = rig.System();
    EXPECT_EQ(system.State, row.state) << row.lines;
    if (*row.systemLabel) {
      EXPECT_EQ(rig.Label(system.SystemThread()), row.systemLabel) << row.lines;
    }
    if (*row.gameLabel) {
      EXPECT_EQ(rig.Label(rig.Game()), row.gameLabel) << row.lines;
    }
    EXPECT_EQ(rig.boxes.Transcript().size(), static_cast<size_t>(row.boxes)) << row.lines;
    EXPECT_FALSE(ErrorFlag()) << row.lines;
  }
}

TEST(SystemObjectCommands, SettingsRequestOpensTheDialogOnItsDefaultPage) {
  EngineRig rig(RequestGame("\\c"));
  ASSERT_TRUE(rig.Start());
  rig.Step(3);
  EXPECT_EQ(rig.System().ConfigDialog().Shows(), 1);
  EXPECT_EQ(rig.System().ConfigDialog().StartPage(), -1);
  EXPECT_EQ(rig.System().State, kStateGame);
}

// "e,0" quits at once; "e,1" takes the window's close path.
TEST(SystemObjectCommands, ExitRequestsEndOrCloseTheProgram) {
  {
    EngineRig rig(RequestGame("\\e,0"));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.engine->Step(), KelEngine::kQuit);
  }
  {
    EngineRig rig(RequestGame("\\e,1"));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.engine->Step(), KelEngine::kCloseRequest);
  }
}

// The system thread's sys object works on the game thread's scene and engine values, and
// its requests reach the engine from the thread that posts them.
TEST(SystemObjectCommands, TheSystemThreadSetsTheGameThreadsValues) {
  EngineRig rig(GameFiles{{"StartUp.s", "@@reset\r\n@@top\r\n\\thrd,1,@@side\r\n\\wait,999999\r\n"},
                      {"SysStartUp.s", "@@side\r\n\\gvar,sys,t\r\n\\scp,t\r\n\\in,7\r\n\\p,2\r\n\\sr,@@here\r\n"
                                       "\\eve,\"onframe\",@@tick\r\n\\wait,30\r\n\\scp,t\r\n\\m\r\n\\wait,999999\r\n"
                                       "@@MENU\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(2);
  TKelScript& game = rig.Game();
  TKelScript& side = rig.System().SystemThread();
  EXPECT_EQ(game.State().MouseLayerMask(), 7u);
  EXPECT_EQ(game.State().PlayMode(), 2);
  EXPECT_EQ(game.State().SceneReturnLabel(), "@@here");
  // The frame event is the running script's own.
  EXPECT_EQ(side.FrameEventLabel, "@@tick");
  EXPECT_EQ(game.FrameEventLabel, "");
  rig.Step(3);
  EXPECT_EQ(rig.Label(side), "@@menu");
  EXPECT_FALSE(ErrorFlag());
}

}  // namespace
}  // namespace kel
