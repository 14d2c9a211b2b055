// The headless runner end to end: small games packed into archives, run for a number of
// ticks, checked through the state document, the exit status and the files left behind.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/DemoGame.h"
#include "tests/app/DemoTitle.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

struct RunResult {
  int status = -1;
  std::string dump;
  std::string err;  // standard error
};

class KelrunTest : public ::testing::Test {
 protected:
  // Packs the scripts (and a minimal "Game.dat" unless left out) into "GameData\data0.pack".
  // Every start resets to "@@reset" of "StartUp.s" first, so test scripts begin with it.
  void Pack(std::vector<tools::ArchiveEntry> entries, bool withSettings = true) {
    if (withSettings) entries.push_back({"System\\etc\\Game.dat", "GameTitle=Test\r\nScreenWidth=640\r\n"});
    std::filesystem::create_directories(game_ / "GameData");
    tools::WriteArchiveFiles(game_ / "GameData" / "data0.pack", entries, {});
  }

  // `shell`: commands of the shell that runs the program, before it (a limit to set).
  RunResult Start(const std::string& args, const std::string& shell = "") {
    const std::string dump = (out_ / "state.json").string();
    const std::string command = shell + std::string(KELRUN_PATH) + " " + game_.path().string() + " " + args +
                                " --dump-state " + dump + " >/dev/null 2>" + (out_ / "err.txt").string();
    RunResult run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.dump = out_.Read("state.json");
    run.err = out_.Read("err.txt");
    return run;
  }

  test::TempDir game_, out_;
};

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST_F(KelrunTest, RunsToTheEndAndDumpsVariables) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,x\r\n\\gvar,str,s[2]\r\n\\cal,x=6*7,s[1]=#quot+\"b\"\r\n"}});
  const RunResult run = Start("--ticks 10");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.dump, "\"halt\": \"ended\"")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "{\"name\":\"x\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                            "\"dims\":[1,1,1,1],\"values\":[42]}"))
      << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"values\":[\"\",\"\\\"b\"]")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"errors\": []")) << run.dump;
}

TEST_F(KelrunTest, WaitsOnTheVirtualClock) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,x\r\n\\time,100\r\n\\cal,x=1\r\n\\wait,99999\r\n"}});
  // The default limit of 40 frames a second paces the ticks 25 ms apart.
  RunResult run = Start("--ticks 4");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Has(run.dump, "\"halt\": \"ticks\""));
  EXPECT_TRUE(Has(run.dump, "\"clockMs\": 100")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"values\":[0]")) << run.dump;
  run = Start("--ticks 6");
  EXPECT_TRUE(Has(run.dump, "\"values\":[1]")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"waitKind\":3")) << run.dump;
}

// The frame interval follows the user's limit, clamped to 10..200 ms; a tick whose work
// takes longer than the interval is not paced further.
TEST_F(KelrunTest, FramePacing) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,99999\r\n"}});
  struct Case {
    const char* limit;
    const char* args;
    const char* clock;
  } cases[] = {
      {"40", "--ticks 4", "\"clockMs\": 100"},    {"3", "--ticks 2", "\"clockMs\": 400"},
      {"0", "--ticks 2", "\"clockMs\": 400"},     {"200", "--ticks 10", "\"clockMs\": 100"},
      {"1000", "--ticks 10", "\"clockMs\": 100"}, {"40", "--ticks 4 --step 30", "\"clockMs\": 120"},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(game_ / "GameData" / "System");
    game_.Write("GameData/System/config.txt", std::string("FPSLimit=") + c.limit + "\r\n");
    const RunResult run = Start(c.args);
    EXPECT_TRUE(Has(run.dump, c.clock)) << c.limit << " " << c.args << "\n" << run.dump;
  }
}

TEST_F(KelrunTest, AnErrorHaltsTheRunAndIsLogged) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\jmp,@@nowhere\r\n"}});
  const RunResult run = Start("--ticks 10");
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(Has(run.dump, "\"halt\": \"error\""));
  // "\jmp：ジャンプ先が見つかりません：@@nowhere:" in UTF-8, then the report lines.
  EXPECT_TRUE(Has(run.dump, "[ERROR]:\\\\jmp\xEF\xBC\x9A\xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xB3\xE3\x83\x97")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "GameThread"));
  EXPECT_TRUE(Has(game_.Read("ERRORLOG.txt"), "@@nowhere"));
  // The script-error screen: "■スクリプトエラー" and the log's lines.
  EXPECT_TRUE(Has(run.dump, "\"haltMode\": 3")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"haltText\": [\"\xE2\x96\xA0\xE3\x82\xB9\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x97\xE3\x83\x88"))
      << run.dump;
}

// A start label or start file that is not there is a "\go" error, not a silent end.
TEST_F(KelrunTest, AMissingStartIsAnError) {
  for (const char* script : {"@@reset\r\n@@begin\r\n", "@@top\r\n"}) {
    Pack({{"StartUp.s", script}});
    const RunResult run = Start("--ticks 5");
    EXPECT_EQ(run.status, 3) << script;
    // "\go：ジャンプ先が見つかりません："
    EXPECT_TRUE(Has(run.dump, "\\\\go\xEF\xBC\x9A\xE3\x82\xB8\xE3\x83\xA3\xE3\x83\xB3\xE3\x83\x97")) << run.dump;
  }
  Pack({{"Other.s", "@@top\r\n"}});
  EXPECT_EQ(Start("--ticks 5").status, 3);
}

TEST_F(KelrunTest, SystemVariablesOutliveTheRun) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\vexs,sv\r\n\\if,ResultInt[0]==0\r\n\\svar,int,sv\r\n\\fi\r\n\\cal,sv=sv+1\r\n"}});
  Start("--ticks 5");
  const RunResult run = Start("--ticks 5");
  EXPECT_TRUE(Has(run.dump, "\"system\": [\n    {\"name\":\"sv\",\"type\":\"\",\"kind\":\"int\",\"key\":0,"
                            "\"flags\":255,\"dims\":[1,1,1,1],\"values\":[2]}"))
      << run.dump;
}

// A damaged system-data file is logged and kept aside before a new one replaces it.
TEST_F(KelrunTest, ADamagedSystemDataFileIsKeptAside) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\svar,int,sv\r\n\\cal,sv=3\r\n"}});
  game_.Write("SaveData/SystemData.dat", "damaged");
  game_.Write("SaveData/SystemData.dat.tmp4242", "left over");
  const RunResult run = Start("--ticks 5");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(game_.Read("SaveData/SystemData.dat.bak"), "damaged");
  EXPECT_FALSE(std::filesystem::exists(game_ / "SaveData" / "SystemData.dat.tmp4242"));
  // Logged at the set-up, before the start's reset empties the list of this run's lines.
  EXPECT_TRUE(Has(game_.Read("ERRORLOG.txt"), "SystemData.dat:the system data is damaged"));
  // The new file holds this run's system variables.
  const RunResult next = Start("--ticks 1");
  EXPECT_TRUE(Has(next.dump, "\"errors\": []")) << next.dump;
  EXPECT_TRUE(Has(next.dump, "{\"name\":\"sv\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                             "\"dims\":[1,1,1,1],\"values\":[3]}"))
      << next.dump;
}

// The start's reset empties the lines kept in memory, never the file: a set-up failure stays
// in "ERRORLOG.txt" beside a later script error.
TEST_F(KelrunTest, SetUpLinesSurviveALaterError) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\jmp,@@nowhere\r\n"}});
  game_.Write("SaveData/SystemData.dat", "damaged");
  EXPECT_EQ(Start("--ticks 5").status, 3);
  const std::string log = game_.Read("ERRORLOG.txt");
  EXPECT_TRUE(Has(log, "SystemData.dat:the system data is damaged")) << log;
  EXPECT_TRUE(Has(log, "@@nowhere")) << log;
  EXPECT_LT(log.find("SystemData.dat"), log.find("@@nowhere"));
  // The next run starts a fresh log.
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\jmp,@@elsewhere\r\n"}});
  Start("--ticks 5");
  EXPECT_FALSE(Has(game_.Read("ERRORLOG.txt"), "@@nowhere"));
}

// A system-data file that cannot be written is an error of the run.
TEST_F(KelrunTest, AFailedSystemDataWriteIsReported) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n"}});
  std::filesystem::create_directories(game_ / "SaveData" / "SystemData.dat");
  const RunResult run = Start("--ticks 2");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.dump, "SystemData.dat:the system data could not be written")) << run.dump;
}

// A save past the file size limit fails as one on a full disk does: the game goes on, the
// script is answered 0, the old save stays and the log says which file and why.
TEST_F(KelrunTest, AFailedSaveIsLoggedAndTheOldOneKept) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,dat,d\r\n\\gvar,int,r\r\n\\cal,r=9\r\n\\scp,d\r\n"
                      "\\s,\"A.svd\"\r\n\\cal,r=ResultInt\r\n"}});
  game_.Write("SaveData/A.svd", "the old save");
  // 12 KiB: the system data and the state document fit, a save with its thumbnail does not.
  const RunResult run = Start("--ticks 5", "ulimit -f 24; ");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.dump, "\"errors\": [\n    \"[WARNING]SaveData\\\\A.svd:not written: cannot write the file: File "
                            "too large\"\n  ]"))
      << run.dump;
  EXPECT_TRUE(Has(run.dump, "{\"name\":\"r\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                            "\"dims\":[1,1,1,1],\"values\":[0]}"))
      << run.dump;
  EXPECT_EQ(game_.Read("SaveData/A.svd"), "the old save");
}

// The shutdown writes the user settings back, keeping lines it does not own.
TEST_F(KelrunTest, ShutdownWritesTheUserSettings) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n"}});
  game_.Write("GameData/System/config.txt", "Mine=1\r\nFPSLimit=30\r\n");
  game_.Write("SaveData/BackUpSaveData.svd", "backup");
  Start("--ticks 2");
  const std::string settings = game_.Read("GameData/System/config.txt");
  EXPECT_TRUE(Has(settings, "Mine=1")) << settings;
  EXPECT_TRUE(Has(settings, "FPSLimit=30")) << settings;
  EXPECT_TRUE(Has(settings, "MessageSpeed=")) << settings;
  EXPECT_FALSE(std::filesystem::exists(game_ / "SaveData" / "BackUpSaveData.svd"));
}

// Start-up failures: the box in the document, its text on standard error, and there too
// where the archives were looked for.
TEST_F(KelrunTest, StartUpFailuresAreShownAndPrinted) {
  const std::string err = (out_ / "err.txt").string();
  const std::string command = std::string(KELRUN_PATH) + " " + game_.path().string() + " --ticks 2 --dump-state " +
                              (out_ / "state.json").string() + " 2>" + err + " >/dev/null";
  const std::string gameData = (game_ / "GameData").string();
  const struct {
    const char* make;  // what the game folder holds
    std::string where;
  } cases[] = {
      {"nothing", "kelrun: no folder GameData in " + game_.path().string() +
                      " (the game's archives are GameData/data0.pack ... data15.pack)\n"},
      {"GameData/data16.pack", "kelrun: no archive named data0.pack ... data15.pack (in any case) in " + gameData + "\n"},
      {"GameData/DATA3.PACK", "kelrun: " + gameData + "/DATA3.PACK is not an archive the player can read\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(game_ / "GameData");
    if (std::string_view(c.make) != "nothing") game_.Write(c.make, "not an archive");
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 4) << c.make;
    // "起動に必要なパッケージデータがみつかりません。"
    EXPECT_TRUE(Has(out_.Read("err.txt"), "\xE8\xB5\xB7\xE5\x8B\x95\xE3\x81\xAB")) << out_.Read("err.txt");
    EXPECT_TRUE(Has(out_.Read("err.txt"), c.where)) << c.make << "\n" << out_.Read("err.txt");
    EXPECT_TRUE(Has(out_.Read("state.json"), "\"halt\": \"setup\""));
  }
}

// Settings that are hostile in size or value: the game runs on, with the defaults where a
// file was too large to read, a bounded stream buffer and clamped volumes.
TEST_F(KelrunTest, HostileSettingsLeaveTheGameRunning) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,100\r\n"}});
  std::string oversized;
  while (oversized.size() <= (16u << 20)) oversized += "FPSLimit=10\r\n";
  const std::string cases[] = {
      "StreamLength=2147483647\r\n",
      "StreamLength=268435456\r\n",
      "BGMVolume=2147483647\r\nVOICEVolume=-2147483648\r\nSEVolume=99999999\r\nMulBGMVolume=2147483647\r\n",
  };
  for (const std::string& settings : cases) {
    const std::string shown = settings.substr(0, 40);
    game_.Write("GameData/System/config.txt", settings);
    const RunResult run = Start("--ticks 20");
    EXPECT_EQ(run.status, 0) << shown << "\n" << run.err;
    EXPECT_TRUE(Has(run.dump, "\"halt\": \"ended\"")) << shown << "\n" << run.dump.substr(0, 400);
    EXPECT_FALSE(Has(run.dump, "[ERROR]")) << shown;
  }
  // The oversized file is skipped with a warning: the default limit of 40 frames a second
  // paces the ticks, not its 10.
  game_.Write("GameData/System/config.txt", oversized);
  const RunResult run = Start("--ticks 4");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.dump, "\"clockMs\": 100")) << run.dump.substr(0, 400);
  EXPECT_FALSE(Has(run.dump, "[ERROR]"));
  EXPECT_TRUE(Has(game_.Read("ERRORLOG.txt"), "[WARNING]GameData\\System\\config.txt:file too large"))
      << game_.Read("ERRORLOG.txt");
}

// A damaged entry with "CRCCheck" on ends the run as a failed start-up does: status 4 and
// the box's text on standard error.
TEST_F(KelrunTest, AChecksumErrorIsPrinted) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,100\r\n\\jmp,@@far,\"Other.s\"\r\n"},
        {"Other.s", "@@far\r\n\\wait,999999\r\n"}});
  std::string pack = game_.Read("GameData/data0.pack");
  const size_t at = pack.find("@@far\r\n\\wait");
  ASSERT_NE(at, std::string::npos);
  pack[at + 2] ^= 0x20;
  game_.Write("GameData/data0.pack", pack);
  game_.Write("GameData/System/config.txt", "CRCCheck=1\r\n");
  const RunResult run = Start("--ticks 20");
  EXPECT_EQ(run.status, 4);
  EXPECT_TRUE(Has(run.dump, "\"halt\": \"fatal\"")) << run.dump.substr(0, 400);
  EXPECT_TRUE(run.err.starts_with("kelrun: ")) << run.err;
  EXPECT_TRUE(Has(run.err, "Other.s")) << run.err;
}

TEST_F(KelrunTest, MissingSettingsStopTheStartWithABox) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n"}}, false);
  const RunResult run = Start("--ticks 5 --answers ok");
  EXPECT_EQ(run.status, 4);
  EXPECT_TRUE(Has(run.dump, "\"halt\": \"setup\""));
  EXPECT_TRUE(Has(run.dump, "\"answer\":\"ok\"")) << run.dump;
}

TEST_F(KelrunTest, RefusesBadCommandLines) {
  Pack({{"StartUp.s", "@@reset\r\n@@top\r\n"}});
  EXPECT_EQ(Start("").status, 2);  // no --ticks
  EXPECT_EQ(Start("--ticks x").status, 2);
  EXPECT_EQ(Start("--ticks 1 --answers maybe").status, 2);
  EXPECT_EQ(Start("--ticks 1 --bogus").status, 2);
  EXPECT_EQ(Start("--ticks 1 --input click:1@2").status, 2);
  EXPECT_EQ(Start("--ticks 1 --input").status, 2);
}

TEST_F(KelrunTest, ScriptedInputReachesTheScript) {
  // Counts left clicks (with the pointer at the last one), A, Ctrl+S, frames of Space
  // repeating, and keeps the last wheel turn.
  const std::string script =
         "@@reset\r\n@@top\r\n\\gvar,inp,in\r\n\\gvar,int,clicks,cx,cy,keyA,ctrlS,held,wheel\r\n\\scp,in\r\n"
         "@@loop\r\n"
         "\\k,65537\r\n\\if,ResultInt[0]==1\r\n\\cal,clicks++\r\n\\mp\r\n"
         "\\cal,cx=ResultInt[0],cy=ResultInt[1]\r\n\\fi\r\n"
         "\\k,65\r\n\\if,ResultInt[0]==1\r\n\\cal,keyA++\r\n\\fi\r\n"
         "\\k,4179\r\n\\if,ResultInt[0]==1\r\n\\cal,ctrlS++\r\n\\fi\r\n"
         "\\k,196640\r\n\\if,ResultInt[0]==1\r\n\\cal,held++\r\n\\fi\r\n"
         "\\mw\r\n\\if,ResultInt[0]!=0\r\n\\cal,wheel=ResultInt[0]\r\n\\fi\r\n"
         "\\wait,1\r\n\\jmp,@@loop\r\n";
  Pack({{"StartUp.s", script}});
  std::filesystem::create_directories(game_ / "GameData" / "System");
  // Frames of 16 ms; keys repeat after 500 ms.
  game_.Write("GameData/System/config.txt", "FPSLimit=60\r\nKeyCallbackTime=500\r\n");
  // The click at tick 5 falls into the start-up mute; the second click lands 20 pixels
  // from its press and is no click.
  const RunResult run = Start(
      "--ticks 100 --input \"click:7,7@5 click:100,50@20 key:A@22 key:Ctrl+S@24 wheel:-2@26 key:s@28 "
      "down:Space@40;up:Space@88 move:120,50@95 click:300,300@30 down:1@60 move:320,300@61 up:1@62\"");
  EXPECT_EQ(run.status, 0);
  auto value = [&](const std::string& name, const std::string& v) {
    return Has(run.dump, "\"name\":\"" + name + "\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                         "\"dims\":[1,1,1,1],\"values\":[" + v + "]}");
  };
  EXPECT_TRUE(value("clicks", "2")) << run.dump;
  EXPECT_TRUE(value("cx", "300")) << run.dump;
  EXPECT_TRUE(value("cy", "300")) << run.dump;
  EXPECT_TRUE(value("keyA", "1")) << run.dump;
  EXPECT_TRUE(value("ctrlS", "1")) << run.dump;
  EXPECT_TRUE(value("wheel", "-240")) << run.dump;
  // Held 48 frames of 16 ms: repeating once 500 ms have passed, from the 33rd on.
  EXPECT_TRUE(value("held", "16")) << run.dump;
  EXPECT_TRUE(Has(run.dump, "\"errors\": []")) << run.dump;

  // The setting "KeyCallbackTime" sets the repeat threshold, never below 50 ms: repeating
  // from the 5th frame held on.
  game_.Write("GameData/System/config.txt", "FPSLimit=60\r\nKeyCallbackTime=20\r\n");
  const RunResult fast = Start("--ticks 100 --input \"down:Space@40;up:Space@88\"");
  EXPECT_TRUE(Has(fast.dump, "\"name\":\"held\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                             "\"dims\":[1,1,1,1],\"values\":[44]}"))
      << fast.dump;
}

// Clicks on consecutive ticks: the runner holds each press and release until a script frame
// has polled it, so none is lost when frames skip their poll.
TEST_F(KelrunTest, EveryScriptedClickIsSeenWhateverTheFrameSkip) {
  const std::string script =
      "@@reset\r\n@@top\r\n\\gvar,inp,in\r\n\\gvar,int,clicks\r\n\\scp,in\r\n"
      "@@loop\r\n\\k,65537\r\n\\if,ResultInt[0]==1\r\n\\cal,clicks++\r\n\\fi\r\n\\wait,1\r\n\\jmp,@@loop\r\n";
  Pack({{"StartUp.s", script}});
  std::string clicks;
  for (int tick = 20; tick < 30; ++tick) clicks += "click:50,60@" + std::to_string(tick) + " ";
  for (int skip : {0, 1, 2}) {
    game_.Write("GameData/System/config.txt", "ScriptFrameSkip=" + std::to_string(skip) + "\r\n");
    const RunResult run = Start("--ticks 120 --input \"" + clicks + "\"");
    EXPECT_EQ(run.status, 0) << skip;
    EXPECT_TRUE(Has(run.dump, "{\"name\":\"clicks\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                              "\"dims\":[1,1,1,1],\"values\":[10]}"))
        << "frame skip " << skip << "\n" << run.dump.substr(run.dump.find("\"game\""), 600);
  }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// The bundled demo game runs to its idle loop without an error.
// From the title to the feature scene, which waits in its idle loop.
TEST(DemoGame, PlaysHeadlessToItsIdleLoop) {
  test::TempDir game, out;
  test::CopyDemoGame(game.path());
  const std::string dump = (out / "state.json").string();
  const std::string command = std::string(KELRUN_PATH) + " " + game.path().string() +
                              " --ticks 200 --seed 1 --input \"" + test::ExtrasInput() + "\" --dump-state " + dump +
                              " >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  const std::string state = out.Read("state.json");
  EXPECT_TRUE(Has(state, "\"halt\": \"ticks\"")) << state;
  EXPECT_TRUE(Has(state, "\"errors\": []")) << state;
  EXPECT_TRUE(Has(state, "\"label\":\"@@idle\"")) << state;
  EXPECT_TRUE(Has(state, "{\"name\":\"demo_total\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                         "\"dims\":[1,1,1,1],\"values\":[55]}"))
      << state;
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// Under the address sanitizer the resident size also holds the shadow of every block ever
// mapped, so peaks are compared in the plain build only.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KEL_TEST_SANITIZED 1
#endif
#if defined(KEL_TEST_SANITIZED)
constexpr bool kPeaksComparable = false;
#else
constexpr bool kPeaksComparable = true;
#endif

// The peak resident size of one kelrun, in bytes (0 when it could not run). peakrss starts
// it, so that this process's own peak is not charged to it; RESULT receives peakrss's answer.
uint64_t PeakOfRun(const std::vector<std::string>& args, const std::filesystem::path& result, int& status) {
  std::vector<std::string> command = {PEAKRSS_PATH, result.string()};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Large blocks are mapped and unmapped as they come and go (no heap kept by the C
  // library, no quarantine of the address sanitizer), so that the resident peak is the
  // peak of live memory.
  std::vector<std::string> variables;
  std::string sanitizer = "ASAN_OPTIONS=quarantine_size_mb=0";
  for (char** e = environ; *e; ++e) {
    const std::string_view variable(*e);
    if (variable.starts_with("ASAN_OPTIONS=")) sanitizer = std::string(variable) + ":quarantine_size_mb=0";
    else if (!variable.starts_with("GLIBC_TUNABLES=")) variables.emplace_back(variable);
  }
  variables.push_back(sanitizer);
  variables.push_back("GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072");
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::filesystem::remove(result);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 0;
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return 0;
  std::ifstream answer(result);
  uint64_t kib = 0;
  if (!(answer >> status >> kib)) return 0;
  return kib * 1024;
}

// A long string literal on one line costs a small multiple of its size: the script, the
// line's working copies and the variable, nothing kept besides. Measured against the same
// game with a short literal, so that the runner's own memory drops out.
TEST_F(KelrunTest, ALongLiteralCostsASmallMultipleOfItsSize) {
  constexpr size_t kLiteral = size_t{4} << 20;
  auto run = [&](size_t length, const char* budgetMib, int& status) {
    Pack({{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,str,s\r\n\\gvar,int,n\r\n\\cal,s=\"" +
                            std::string(length, 'a') + "\"\r\n\\hlen,s\r\n\\cal,n=ResultInt[0],s=\"\"\r\n"}});
    return PeakOfRun({KELRUN_PATH, game_.path().string(), "--ticks", "5", "--script-memory", budgetMib,
                      "--dump-state", (out_ / "state.json").string()},
                     out_ / "peak.txt", status);
  };
  int status = -1;
  const uint64_t small = run(16, "1024", status);
  ASSERT_EQ(status, 0);
  const uint64_t big = run(kLiteral, "1024", status);
  ASSERT_EQ(status, 0);
  const std::string dump = out_.Read("state.json");
  EXPECT_TRUE(Has(dump, "\"name\":\"n\",\"type\":\"\",\"kind\":\"int\",\"key\":0,\"flags\":255,"
                        "\"dims\":[1,1,1,1],\"values\":[" + std::to_string(kLiteral) + "]}"))
      << dump.substr(0, 4000);
  ASSERT_GT(small, 0u);
  ASSERT_GT(big, small);
  // About 6 times today (script, current line, command, parameters, value, variable); 9
  // and more while the lines and programs of long texts were kept.
  if (kPeaksComparable) {
    EXPECT_LT(2 * (big - small), 15 * kLiteral) << "peak " << (big >> 20) << " MiB against " << (small >> 20);
  }

  // The line counts against the budget before it is copied: a budget smaller than the
  // literal stops it while little more than the script is in memory.
  const uint64_t refused = run(kLiteral, "2", status);
  EXPECT_EQ(status, 3);
  ASSERT_GT(refused, small);
  EXPECT_TRUE(Has(out_.Read("state.json"), "over its memory budget of 2 MiB")) << out_.Read("state.json");
  if (kPeaksComparable) {
    EXPECT_LT(refused - small, 4 * kLiteral) << "peak " << (refused >> 20) << " MiB";
  }
}

}  // namespace
}  // namespace kel
