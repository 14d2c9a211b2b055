// The engine core in-process: frame pacing, the caption, the sound sync, system requests
// and the system thread, the halt screens, and the game state through save and load.

#include "engine/core/KelSystem.h"

#include <gtest/gtest.h>

#include "app/DisplayPair.h"
#include "app/HeadlessDisplay.h"
#include "animation/AnimationMedia.h"
#include "app/HeadlessServices.h"
#include "animation/ARGB8888Manager.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/KelEngine.h"
#include "engine/core/StateDump.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ScriptMemory.h"
#include "foundation/ActorAndFontLists.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/DirectXPack.h"
#include "graphics/ImageDrawing.h"
#include "platform/headless/FixedFontEnumerator.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "scene/Input.h"
#include "screens/KelSaveFile.h"
#include "scene/SystemKey.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/SolidBmp.h"
#include "tests/graphics/OfWriter.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

using test::EngineRig;
using Files = std::vector<tools::ArchiveEntry>;

constexpr const char* kIdleScript = "@@reset\r\n@@top\r\n\\wait,999999\r\n";

TEST(KelSystemTest, FrameIntervalFollowsLimitActivationAndModes) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start());
  TSystemData& config = SystemConfig();
  struct Case {
    int limit, decay;
    bool active, skip, sceneSkip;
    uint8_t halt;
    int interval;
  } cases[] = {
      {40, 0, true, false, false, 0, 25},  {3, 0, true, false, false, 0, 200},  {200, 0, true, false, false, 0, 10},
      {0, 0, true, false, false, 0, 200},  {40, 50, false, false, false, 0, 50}, {40, 0, false, false, false, 0, 200},
      {40, 0, true, true, false, 0, 10},   {40, 0, true, true, true, 0, 1},      {40, 0, true, true, true, 1, 100},
      {-7, 0, true, false, false, 0, 200}, {2000000000, 100, false, false, false, 0, 10},
  };
  for (const Case& c : cases) {
    config.FPSLimit = c.limit;
    config.FPSDeactiveDecay = c.decay;
    config.SkipModeActive = c.skip;
    config.SceneSkipRunning = c.sceneSkip;
    rig.engine->ActiveChange(c.active);
    rig.System().HaltMode = c.halt;
    EXPECT_EQ(rig.System().FrameInterval(), c.interval) << c.limit << " " << c.decay << " " << c.active;
  }
}

TEST(KelSystemTest, WaitFrameSleepsOutTheIntervalAndClampsTheElapsedTime) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start());
  TKelSystem& system = rig.System();
  platform::VirtualClock& clock = rig.headless.clock;
  system.LastFrameTime = clock.NowMs();
  EXPECT_EQ(system.WaitFrame(25), 25);
  clock.Advance(40);  // a slow tick: no wait
  EXPECT_EQ(system.WaitFrame(25), 40);
  clock.Advance(9000);  // a stall
  EXPECT_EQ(system.WaitFrame(25), 5000);
  system.LastFrameTime = clock.NowMs() + 100000;  // the timer went backwards
  EXPECT_EQ(system.WaitFrame(25), 1);
}

// Interlaced drawing takes the other field each running tick; a paused engine keeps it.
TEST(KelSystemTest, EachRunningTickFlipsTheInterlaceField) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start());
  const int32_t field = InterlaceField();
  rig.Step();
  EXPECT_EQ(InterlaceField(), field ^ 1);
  rig.Step();
  EXPECT_EQ(InterlaceField(), field);
  rig.System().SetRunning(false);
  rig.Step();
  EXPECT_EQ(InterlaceField(), field);
}

TEST(KelSystemTest, AnUnchangedFrameIsNeitherUploadedNorShownUntilTheWindowAsks) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,img,pic\r\n\\scp,pic\r\n\\l,\"pic.bmp\"\r\n"
                                    "\\p,20,10,0,0\r\n\\e\r\n\\wait,999999\r\n"},
                      {"pic.bmp", test::SolidBmp(30, 20, 0xFF3060C0u)}});
  rig.composing = true;
  ASSERT_TRUE(rig.Start());
  rig.Step(40);  // past the start-up's blend-in
  platform::NullWindow& window = rig.display.Window();
  const std::vector<uint32_t> picture = window.LastFrame();
  ASSERT_EQ(picture[static_cast<size_t>(15 * window.FrameWidth() + 25)], 0xFF3060C0u);
  const int64_t rows = window.UploadedRows();
  const int presents = window.PresentCount();
  rig.Step(3);
  EXPECT_EQ(window.PresentCount(), presents);
  EXPECT_EQ(window.UploadedRows(), rows);
  // An expose (a resize sends one too) shows the whole frame again, once.
  rig.engine->Repaint();
  rig.Step(2);
  EXPECT_EQ(window.PresentCount(), presents + 1);
  EXPECT_EQ(window.UploadedRows(), rows + window.FrameHeight());
  // A new screen mode starts from a cleared picture: the next frame goes into it whole.
  rig.engine->ToggleFullScreen();
  rig.engine->ToggleFullScreen();
  const int afterModes = window.PresentCount();
  rig.Step(2);
  EXPECT_EQ(window.PresentCount(), afterModes + 1);
  EXPECT_EQ(window.LastFrame(), picture);
}

TEST(KelSystemTest, CaptionTokens) {
  struct Case {
    const char* caption;
    int limit, elapsed, busy;
    const char* text;
  } cases[] = {
      {"%%%fps/%%%LIMIT", 40, 25, 0, "40/40"},
      {"%%%Fps", 40, 50, 0, "20"},
      {"cpu %%%cpu%", 40, 25, 5, "cpu 20%"},
      {"cpu %%%cpu%", 40, 25, 500, "cpu 100%"},
      // A limit of 0 or above 1000 leaves the budget at 200 ms or 1 ms, never a division by 0.
      {"%%%cpu", 0, 25, 10, "5"},
      {"%%%cpu", 5000, 25, 10, "100"},
      {"%%%fps", 0, 25, 0, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TKelSystem::FormatCaption(c.caption, c.limit, c.elapsed, c.busy), c.text) << c.caption << " " << c.limit;
}

// The mixer's call-back tells the sound call-backs which script context runs, as the
// engine's state says, and is gone after the shutdown.
TEST(KelSystemTest, SoundSyncFollowsTheCurrentThread) {
  struct RecordingSound : NullSound {
    void SetMixCallback(MixCallback callback) override { mix = std::move(callback); }
    void CallSoundCallbacks(const void*, uint32_t, int32_t, void* owner) override { last = owner; }
    MixCallback mix;
    void* last = nullptr;
  } sound;
  EngineRig rig(Files{{"StartUp.s", kIdleScript}, {"SysStartUp.s", "@@side\r\n\\wait,999999\r\n"}});
  rig.sound = &sound;
  ASSERT_TRUE(rig.Start());
  rig.Step();
  ASSERT_TRUE(sound.mix);
  sound.mix(nullptr, 16);
  EXPECT_EQ(sound.last, &rig.Game());
  rig.System().RunSystemLabel("@@side");
  sound.mix(nullptr, 16);
  EXPECT_EQ(sound.last, &rig.System().SystemThread());
  rig.System().ReturnFromSystemThread();
  sound.mix(nullptr, 16);
  EXPECT_EQ(sound.last, &rig.Game());
  rig.engine->Shutdown();
  rig.engine.reset();
  EXPECT_FALSE(sound.mix);
}

// The message-window opacity is one for the process: what either context sets, the
// animations' "*message" layers and the other context read.
TEST(KelSystemTest, MessageWindowAlphaIsTheAnimationsOpacity) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start());
  rig.Game().SetMessageWindowAlpha(128);
  EXPECT_EQ(MessageWindowOpacity(), 128);
  EXPECT_EQ(rig.System().SystemThread().MessageWindowAlpha(), 128);
  rig.System().SystemThread().SetMessageWindowAlpha(300);
  EXPECT_EQ(rig.Game().MessageWindowAlpha(), 255);
  SetMessageWindowOpacity(255);
}

// A script asks for a label in the system thread; the label returns; the system variable
// it set is the game thread's too.
TEST(KelSystemTest, SystemThreadRunsALabelAndReturns) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\svar,int,back\r\n\\thrd,1,@@side\r\n\\wait,999999\r\n"},
                 {"SysStartUp.s", "@@side\r\n\\cal,back=7\r\n\\wait,30\r\n\\thrd,0\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step();
  EXPECT_EQ(rig.System().State, kStateSystemThread);
  EXPECT_EQ(rig.Label(rig.System().SystemThread()), "@@side");
  rig.Step(4);
  EXPECT_EQ(rig.System().State, kStateGame);
  EXPECT_EQ(rig.Game().EvalParam("back").Int, 7);
  EXPECT_TRUE(ErrorLogLines().empty());
}

// A key bound to the menu posts request 4; without a menu layout the engine runs "@@MENU"
// of "SysStartUp.s".
TEST(KelSystemTest, MenuWithoutLayoutRunsTheSystemLabel) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}, {"SysStartUp.s", "@@MENU\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Game().State().SetLockFlags(0);
  ASSERT_TRUE(rig.Game().SystemKeys().Add(TInput::kDown | 'M', "menu", "", "", ""));
  rig.Step(10);  // past the input's mute after the reset
  rig.headless.input.HandleEvent({platform::EventKind::KeyDown, 'M'});
  rig.Step(3);
  EXPECT_EQ(rig.System().State, kStateSystemThread);
  EXPECT_EQ(rig.Label(rig.System().SystemThread()), "@@menu");  // labels are kept folded
}

// The menu's result codes as the engine acts on them; the two scene-skip codes return to
// the game like every code past the table.
TEST(KelSystemTest, MenuResultsAsTheEngineActsOnThem) {
  struct AnsweringMenu : NullMenu {
    explicit AnsweringMenu(int code) : code(code) {}
    bool LayoutExists() override { return true; }
    void Open() override { ++opened; }
    int Update(int) override { return opened ? code : 0; }
    int code, opened = 0;
  };
  const struct {
    int code;
    uint8_t state;
  } rows[] = {{0, kStateMenu},  {1, kStateGame},   {2, kStateLoad}, {3, kStateSave}, {4, kStateLog},
              {5, kStateGame},  {11, kStateConfig}, {12, kStateExitConfirm}, {18, kStateGame},
              {19, kStateGame}, {20, kStateGame},  {0x80 | 3, kStateSave}};
  for (const auto& row : rows) {
    EngineRig rig(Files{{"StartUp.s", kIdleScript}});
    AnsweringMenu* menu = nullptr;
    rig.makeScreens.menu = [&](TKelScript&, MessageDialogs&) {
      auto made = std::make_unique<AnsweringMenu>(row.code);
      menu = made.get();
      return made;
    };
    ASSERT_TRUE(rig.Start());
    rig.Step(2);
    rig.System().SetState(kStateMenu);
    rig.Step(2);  // the menu opens in the first frame its state has begun
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->opened, 1) << row.code;
    EXPECT_EQ(rig.System().State, row.state) << row.code;
  }
}

TEST(KelSystemTest, ScriptErrorHaltsWithItsText) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,50\r\n\\jmp,@@gone\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(5);
  TKelSystem& system = rig.System();
  EXPECT_EQ(system.HaltMode, kHaltScriptError);
  ASSERT_GE(system.HaltText().size(), 2u);
  EXPECT_EQ(system.HaltText()[0].y, 100);
  EXPECT_NE(system.HaltText()[1].text.find("@@gone"), std::string::npos);
  EXPECT_EQ(system.HaltText()[1].y, 150);
  // Only a reset resumes play.
  system.Reset({}, {});
  rig.Step();
  EXPECT_EQ(system.HaltMode, kHaltNone);
  EXPECT_TRUE(system.HaltText().empty());
}

TEST(KelSystemTest, StoppedScreenShowsBothPositions) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\sub,@@inner\r\n@@inner\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(2);
  rig.System().HaltMode = kHaltStopped;
  rig.Step();
  const auto& text = rig.System().HaltText();
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].text, "\x81\xa1\x92\xe2\x8e~\x92\x86");  // "■停止中"
  EXPECT_EQ(text[1].y, 150);
  EXPECT_EQ(text[2].y, 170);
  EXPECT_NE(text[2].text.find("@@inner"), std::string::npos) << text[2].text;
  // Game frames stop; the halt screen keeps its 100 ms pace.
  const uint32_t clock = rig.System().GameThread().State().PlayClock();
  rig.Step(3);
  EXPECT_EQ(rig.System().GameThread().State().PlayClock(), clock);
  EXPECT_EQ(rig.System().FrameInterval(), 100);
}

TEST(KelSystemTest, RequestEightResetsToItsLabelOnlyWithTwoItems) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n\\gvar,int,r\r\n\\cal,r=1\r\n@@top\r\n\\wait,999999\r\n@@other\r\n\\gvar,int,o\r\n"
                               "\\cal,o=1\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  TKelSystem& system = rig.System();
  system.Reset("@@other", "StartUp.s");
  EXPECT_EQ(rig.Label(rig.Game()), "@@other");
  system.Reset("@@other", "");
  EXPECT_EQ(rig.Label(rig.Game()), "@@reset");
}

TEST(KelSystemTest, ToggleTwiceGoesBackToNormal) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start());
  rig.System().ToggleSkip();
  EXPECT_EQ(rig.Game().State().PlayMode(), kPlaySkip);
  rig.System().ToggleSkip();
  EXPECT_EQ(rig.Game().State().PlayMode(), kPlayNormal);
  EXPECT_EQ(SystemConfig().SkipModeActive, 0);
}

TEST(KelSystemTest, SaveThenLoadGivesTheSameState) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,n\r\n\\gvar,str,s[3]\r\n\\cal,n=5,s[2]=\"x\"\r\n"
                               "\\sub,@@deep\r\n\\wait,999999\r\n@@deep\r\n\\var,int,local\r\n\\cal,local=9\r\n"
                               "\\for,n=5,n<1000,n++\r\n\\wait,20\r\n\\next\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(6);
  TKelScript& game = rig.Game();
  const auto dump = [&] { return DumpState(RunSummary{}, {&game}, {}); };
  const std::string before = dump();
  ASSERT_TRUE(game.SaveGame("Slot.svd", true));
  rig.Step(8);
  ASSERT_NE(dump(), before);
  ASSERT_TRUE(game.LoadGame("Slot.svd"));
  EXPECT_EQ(dump(), before);
  // The payload alone round-trips byte for byte.
  MemoryStream first, second;
  ASSERT_TRUE(game.WriteGameState(first));
  first.Seek(0, SeekOrigin::Begin);
  game.ResetAll();
  ASSERT_TRUE(game.ReadGameState(first));
  ASSERT_TRUE(game.WriteGameState(second));
  EXPECT_EQ(first.Bytes(), second.Bytes());
}

TEST(KelSystemTest, ADamagedSaveIsRefusedAndTheGameGoesOn) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,n\r\n\\cal,n=7\r\n\\sub,@@deep\r\n"
                               "\\wait,999999\r\n@@deep\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(4);
  TKelScript& game = rig.Game();
  // The state without the error log, which the refusals write to.
  const auto dump = [&] {
    ClearErrorLog();
    return DumpState(RunSummary{}, {&game}, {});
  };
  // Kept in the payload, not in the dump: a game never saved must come back whole too.
  game.SaveInfo[2] = "kept";
  game.WatchTexts[5] = "watched";
  const std::string before = dump();
  // A save whose contents end early: the file itself is sound.
  KelSaveFile save(SystemConfig().CodeKey);
  save.SetData(std::string(64, '\x01'));
  MemoryStream file;
  ASSERT_TRUE(save.SaveToStream(file, true, false));
  file.Seek(0, SeekOrigin::Begin);
  rig.boxes.Queue(platform::ScriptedAnswer{});
  EXPECT_FALSE(game.LoadGame("", &file));
  EXPECT_FALSE(ErrorFlag());
  ASSERT_FALSE(ErrorLogLines().empty());
  EXPECT_EQ(ErrorLogLines().front().rfind("[WARNING]LoadGame:", 0), 0u) << ErrorLogLines().front();
  EXPECT_EQ(ErrorLogLines().size(), 2u) << "the warning and the missing message text, nothing more";
  EXPECT_TRUE(dump() == before);
  EXPECT_EQ(game.SaveInfo[2], "kept");
  EXPECT_EQ(game.WatchTexts[5], "watched");
  // A save that cannot be opened: the same warning and message box, the game as it was.
  MemoryStream junk(std::string("not a save"));
  rig.boxes.Queue(platform::ScriptedAnswer{});
  EXPECT_FALSE(game.LoadGame("", &junk));
  EXPECT_FALSE(ErrorFlag());
  ASSERT_GE(rig.boxes.Transcript().size(), 2u);
  EXPECT_TRUE(dump() == before);
}

// A quick save says so only when it happened.
TEST(KelSystemTest, QuickSaveMarksOnlyASaveThatHappened) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}, {"System\\QuickSaveLoad\\Layout.dat", "x"}}, "QuickSaveCount=2\r\n");
  ASSERT_TRUE(rig.Start());
  rig.System().QuickSave();
  EXPECT_TRUE(rig.files.IsFile("SaveData\\QuickSaveData0.svd"));
  EXPECT_EQ(rig.Game().PendingIndicatorState, "*OnQuickSave");
  rig.Game().PendingIndicatorState.clear();
  // Both slots taken: the next save goes to the first slot, which is now a folder.
  ASSERT_TRUE(rig.files.Remove("SaveData\\QuickSaveData0.svd"));
  ASSERT_TRUE(rig.files.CreateFolder("SaveData\\QuickSaveData0.svd"));
  rig.files.WriteFile("SaveData\\QuickSaveData1.svd", "x");
  rig.System().QuickSave();
  EXPECT_EQ(rig.Game().PendingIndicatorState, "");
  ASSERT_FALSE(ErrorLogLines().empty());
  EXPECT_NE(ErrorLogLines().back().find("QuickSave"), std::string::npos);
}

// With "CRCCheck" on, an entry that fails its checksum shows the box and ends the program.
TEST(KelSystemTest, AChecksumErrorEndsTheProgram) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,100\r\n\\jmp,@@far,\"Other.s\"\r\n"},
                      {"Other.s", "@@far\r\n\\wait,999999\r\n"}});
  std::string pack;
  ASSERT_TRUE(platform::ReadHostFile(rig.dir / "GameData" / "data0.pack", pack));
  const size_t at = pack.find("@@far\r\n\\wait");
  ASSERT_NE(at, std::string::npos);
  pack[at + 2] ^= 0x20;
  rig.dir.Write("GameData/data0.pack", pack);
  ASSERT_TRUE(rig.Start("CRCCheck=1\r\n"));
  int result = 0;
  for (int i = 0; i < 10 && result != EngineCore::kQuit; ++i) result = rig.engine->Step();

  EXPECT_EQ(result, EngineCore::kQuit);
  EXPECT_TRUE(rig.engine->Fatal());
  ASSERT_FALSE(rig.boxes.Transcript().empty());
  EXPECT_NE(rig.boxes.Transcript().back().text.find("Other.s"), std::string::npos);
}

TEST(KelSystemTest, StartUpFailuresShowTheirBox) {
  {
    EngineRig rig(Files{{"StartUp.s", kIdleScript}});
    std::filesystem::remove_all(rig.dir / "GameData");
    EXPECT_FALSE(rig.Start());
    ASSERT_EQ(rig.boxes.Transcript().size(), 1u);
    // "起動に必要なパッケージデータがみつかりません。"
    EXPECT_EQ(rig.boxes.Transcript()[0].text.substr(0, 4), "\x8BN\x93\xAE");
  }
  {
    // "Game.dat" whose stored bytes are damaged: reported as damaged, not as missing.
    EngineRig rig(Files{{"StartUp.s", kIdleScript}});
    std::string pack;
    ASSERT_TRUE(platform::ReadHostFile(rig.dir / "GameData" / "data0.pack", pack));
    const size_t at = pack.find("GameTitle=Rig");
    ASSERT_NE(at, std::string::npos);
    pack[at] ^= 0x55;
    rig.dir.Write("GameData/data0.pack", pack);
    EXPECT_FALSE(rig.Start());
    ASSERT_EQ(rig.boxes.Transcript().size(), 1u);
    // "エンジン起動に必要な構成ファイルが壊れています。"
    EXPECT_NE(rig.boxes.Transcript()[0].text.find("\x89\xf3\x82\xea"), std::string::npos);
    ASSERT_FALSE(ErrorLogLines().empty());
    EXPECT_NE(ErrorLogLines()[0].find("Game.dat"), std::string::npos);
  }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// Script data past its budget halts the game with a line of its own; shutdown still
// writes the system data.
TEST(KelSystemTest, ScriptDataPastItsBudgetHaltsTheGame) {
  const char* script = "@@reset\r\n@@top\r\n\\gvar,str,s\r\n\\cal,s=\"ab\"\r\n\\for\r\n\\cal,s=s+s\r\n\\next\r\n";
  EngineRig rig(Files{{"StartUp.s", script}});
  ASSERT_TRUE(rig.Start());
  const uint64_t old = ScriptMemory::Limit();
  ScriptMemory::SetLimit(ScriptMemory::Used() + (1 << 20));
  rig.Step(60);
  ScriptMemory::SetLimit(old);
  EXPECT_EQ(rig.System().HaltMode, kHaltScriptError);
  const auto lines = ErrorLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("memory budget"), std::string::npos) << lines.front();
  rig.engine->Shutdown();
  rig.engine.reset();
  bool written = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.dir.path())) {
    written |= entry.path().filename().string().find("SystemData") != std::string::npos;
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// The start-up fills the font lists from the game's font data and sets the eight slots from
// the user's settings; applying the settings again follows a changed name.
TEST(KelSystemTest, StartUpSetsTheFontSlotsFromTheSettings) {
  for (TARGB8888Font& font : FontTable()) font.Clear();
  const std::string gothic = "\x82l\x82r \x83S\x83V\x83" "b\x83N";
  test::OfFont of;
  of.pages.assign(1, std::vector<uint8_t>(64 * 64, 0));
  EngineRig rig(Files{{"StartUp.s", kIdleScript},
                      {"system\\font\\fontdata.dat",
                       "font[0].list[0]=system_pro\r\nfont[1].list[0]=fonts\\Kaku\r\nfont[1].list[1]=system\r\n"},
                      {"system\\font\\Kaku.of", of.Bytes()},
                      {"system\\voice\\voicedata.dat", "act[0]=hero,heroine\r\n"}});
  ASSERT_TRUE(rig.Start("Font[0].Name=MS UI Gothic\r\nFont[1].Name=Nope\r\nFont[2].Name=Nope\r\n"));
  const TSystemData& config = SystemConfig();
  EXPECT_EQ(config.FontList[1].front(), "Kaku");
  EXPECT_EQ(FindActor(config, "heroine"), 0);
  EXPECT_EQ(FontSlot(0).Name(), "MS UI Gothic");
  EXPECT_FALSE(FontSlot(0).HasBitmapFont());
  // A name the list lacks: the list's first bitmap font, or the default font without a list.
  EXPECT_EQ(config.FontName[1], "Kaku");
  EXPECT_TRUE(FontSlot(1).HasBitmapFont());
  EXPECT_EQ(config.FontName[2], gothic);
  EXPECT_EQ(FontSlot(2).Name(), gothic);
  EXPECT_EQ(DefaultFaceName(), gothic);

  SystemConfig().FontName[0] = gothic;
  rig.System().ApplyConfig();
  EXPECT_EQ(FontSlot(0).Name(), gothic);
}

// "GraphicIntegerMode" 1 turns the compositor's integer-coordinate drawing on; any other
// value turns it off. The settings apply it at the start and whenever they are applied.
TEST(KelSystemTest, TheIntegerModeSettingReachesTheCompositor) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start("GraphicIntegerMode=1\r\n"));
  EXPECT_TRUE(IntegerCoordinateDrawing());
  for (const int32_t mode : {0, 2, 1, -1}) {
    SystemConfig().GraphicIntegerMode = mode;
    rig.System().ApplyConfig();
    EXPECT_EQ(IntegerCoordinateDrawing(), mode == 1) << mode;
  }
  // The configuration object's "gim" applies the settings.
  rig.Game().ExecCommandText("\\gvar,cfg,c\\scp,c\\gim,1");
  EXPECT_TRUE(IntegerCoordinateDrawing());
  EXPECT_TRUE(ErrorLogLines().empty());
  rig.Game().ExecCommandText("\\gim,0");
  EXPECT_FALSE(IntegerCoordinateDrawing());
}

TEST(KelSystemTest, TheCacheSizeBoundsTheDecodedPictures) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  ASSERT_TRUE(rig.Start("CacheSize=3000000\r\n"));
  EXPECT_EQ(ARGB8888Manager().GetMaxSize(), 3000000u);
  SystemConfig().CacheSize = 0;
  rig.System().ApplyConfig();
  EXPECT_EQ(ARGB8888Manager().GetMaxSize(), 0u);
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// The display's and the picture loader's messages reach the engine's boxes, the display's
// with the message table's texts; the start-up records the desktop size.
TEST(KelSystemTest, DisplayAndPictureMessagesShowTheirBoxes) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}, {"System\\etc\\Message.txt", "FullScreenError=No mode\r\nOK=Close\r\n"}});
  SetDesktopSize(640, 480);
  rig.display.Window().SetDisplay({{1280, 1024, 32, 60}}, 1280, 1024, 60);
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(DesktopWidth(), 1280);
  EXPECT_EQ(DesktopHeight(), 1024);
  SystemConfig().ManualAspectMode = 1;  // an aspect no picture can hold
  SystemConfig().AspectWidth = 100000;
  SystemConfig().AspectHeight = 1;
  rig.engine->ToggleFullScreen();
  ASSERT_EQ(rig.boxes.Transcript().size(), 1u);
  EXPECT_EQ(rig.boxes.Transcript()[0].text, "No mode");
  EXPECT_EQ(rig.boxes.Transcript()[0].buttons, std::vector<std::string>{"Close"});

  TARGB8888 picture;
  MemoryStream broken{std::string("\xFF\xD8\xFF\xE0 not a picture")};
  picture.LoadFromStream(&broken, "broken.jpg");
  ASSERT_EQ(rig.boxes.Transcript().size(), 2u);
  EXPECT_NE(rig.boxes.Transcript()[1].text.find("JPEG"), std::string::npos);
}

// Minimising (request 24) leaves full screen first, then iconifies the window, which then
// reports the change as the desktop would.
TEST(KelSystemTest, MinimiseLeavesFullScreenAndIconifiesTheWindow) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}});
  rig.display.Window().SetDisplay({{640, 480, 32, 60}}, 640, 480, 60);
  ASSERT_TRUE(rig.Start());
  rig.engine->ToggleFullScreen();
  ASSERT_TRUE(rig.display.Window().IsFullScreen());
  rig.System().Minimize();
  EXPECT_FALSE(rig.display.Window().IsFullScreen());
  EXPECT_TRUE(rig.display.Window().IsMinimized());
  platform::Event event;
  ASSERT_TRUE(rig.display.Window().PollEvent(event));
  EXPECT_EQ(event.kind, platform::EventKind::Minimized);
  rig.System().Minimize();  // already minimised: nothing more is told
  EXPECT_FALSE(rig.display.Window().PollEvent(event));
}

// Closing the window asks Exit / Reset / Cancel. Only Exit closes and only Reset resets: a
// close of the box and the runner's default (the focused Cancel) leave the game untouched.
TEST(KelSystemTest, CloseQueryFollowsTheExitDialog) {
  // "runs" is a system variable: it outlives a reset and counts the starts of the game.
  const Files files{{"StartUp.s", "@@reset\r\n@@top\r\n\\vexs,runs\r\n\\if,ResultInt[0]==0\r\n\\svar,int,runs\r\n"
                                  "\\fi\r\n\\cal,runs=runs+1\r\n\\wait,999999\r\n"}};
  struct Case {
    const char* answers;  // nullptr: the default button
    bool closes, resets;
  } cases[] = {
      {"yes", true, false}, {"no", false, true}, {"cancel", false, false}, {"close", false, false},
      {nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers ? c.answers : "default");
    EngineRig rig(files);
    ASSERT_TRUE(rig.Start());
    rig.Step(3);
    ASSERT_EQ(rig.Game().EvalParam("runs").Int, 1);
    if (c.answers) rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers(c.answers));
    EXPECT_EQ(rig.engine->CloseQuery(false), c.closes);
    ASSERT_EQ(rig.boxes.Transcript().size(), 1u);
    EXPECT_EQ(rig.boxes.Transcript()[0].buttons.size(), 3u);
    EXPECT_EQ(rig.System().State, kStateGame);
    rig.Step(3);
    EXPECT_EQ(rig.Label(rig.Game()), "@@top");
    EXPECT_EQ(rig.Game().EvalParam("runs").Int, c.resets ? 2 : 1);
    EXPECT_FALSE(ErrorFlag());
  }
}

// With a close label the close runs it in the system thread and asks nothing; the engine's
// own quit closes without it.
TEST(KelSystemTest, CloseLabelDecidesTheClose) {
  EngineRig rig(Files{{"StartUp.s", kIdleScript}, {"SysStartUp.s", "@@closing\r\n\\gvar,int,asked\r\n\\cal,asked=1\r\n"
                                                              "\\wait,999999\r\n"}},
                "FormCloseEventLabel=@@closing\r\n");
  ASSERT_TRUE(rig.Start());
  rig.Step(2);
  EXPECT_FALSE(rig.engine->CloseQuery(false));
  EXPECT_TRUE(rig.boxes.Transcript().empty());
  EXPECT_EQ(rig.System().State, kStateSystemThread);
  rig.Step(2);
  EXPECT_EQ(rig.Label(rig.System().SystemThread()), "@@closing");
  EXPECT_EQ(rig.System().SystemThread().EvalParam("asked").Int, 1);
  EXPECT_TRUE(rig.engine->CloseQuery(true));
}

// With a title label every close that passes becomes a jump to that label of "Startup.s",
// unless the game already stands there; then the close goes ahead.
TEST(KelSystemTest, CloseGoesBackToTheTitleLabelFirst) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\wait,999999\r\n@@title\r\n\\gvar,int,t\r\n\\cal,t=1\r\n"
                                    "\\wait,999999\r\n"}},
                "FormFreeEventLabel=@@title\r\n");
  ASSERT_TRUE(rig.Start());
  rig.Step(2);
  ASSERT_EQ(rig.Label(rig.Game()), "@@top");
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("yes"));
  EXPECT_FALSE(rig.engine->CloseQuery(false));  // Exit, then the redirect
  rig.Step(2);
  EXPECT_EQ(rig.Label(rig.Game()), "@@title");
  EXPECT_EQ(rig.Game().EvalParam("t").Int, 1);
  EXPECT_TRUE(rig.engine->CloseQuery(true));  // the engine's quit, at the title: closes
  // A cancelled question is no close: nothing to redirect.
  rig.System().Reset("@@top", "StartUp.s");
  rig.Step(2);
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("cancel"));
  EXPECT_FALSE(rig.engine->CloseQuery(false));
  rig.Step(2);
  EXPECT_EQ(rig.Label(rig.Game()), "@@top");
  // The engine's quit elsewhere goes to the title too.
  EXPECT_FALSE(rig.engine->CloseQuery(true));
  rig.Step(2);
  EXPECT_EQ(rig.Label(rig.Game()), "@@title");
}

// A game whose key A is bound to an action; "runs" counts its starts and survives loads
// (a system variable), "x" is game state that saves hold.
Files LoadGame(const char* action) {
  return {{"StartUp.s", std::string("@@reset\r\n@@top\r\n\\gvar,int,x\r\n\\gvar,skey,keys\r\n\\scp,keys\r\n") +
                            "\\a,65,\"" + action + "\"\r\n\\cal,x=1\r\n\\wait,999999\r\n"},
          {"SysStartUp.s", "@@QUICKLOAD\r\n\\gvar,int,form\r\n\\cal,form=1\r\n\\wait,999999\r\n"}};
}

// Presses key A and lets the frames see it.
void PressA(EngineRig& rig) {
  platform::Event e;
  e.kind = platform::EventKind::KeyDown;
  e.key = 65;
  rig.headless.input.HandleEvent(e);
  rig.Step(2);
  e.kind = platform::EventKind::KeyUp;
  rig.headless.input.HandleEvent(e);
  rig.Step(2);
}

// Request 18 loads "SelectSaveData.svd" only when it exists and the player says yes, and
// marks the indicator only when the load happened.
TEST(KelSystemTest, SelectLoadRequest) {
  EngineRig rig(LoadGame("selectload"));
  ASSERT_TRUE(rig.Start());
  rig.Game().State().SetLockFlags(0);
  rig.Step(10);  // past the input's start-up mute
  TKelScript& game = rig.Game();
  PressA(rig);  // no save: no question
  EXPECT_TRUE(rig.boxes.Transcript().empty());
  ASSERT_TRUE(game.SaveGame("SelectSaveData.svd", true));
  game.SetVarInt("x", 0, 2);
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("no"));
  PressA(rig);
  ASSERT_EQ(rig.boxes.Transcript().size(), 1u);
  EXPECT_EQ(game.EvalParam("x").Int, 2);
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("yes"));
  PressA(rig);
  EXPECT_EQ(game.EvalParam("x").Int, 1);
  EXPECT_EQ(rig.System().State, kStateGame);
  // The indicator says "loaded" only after a load (the next frame shows and clears it).
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("yes"));
  rig.System().SelectLoad();
  EXPECT_EQ(game.PendingIndicatorState, "*OnSelectLoad");
  game.PendingIndicatorState.clear();
  rig.files.WriteFile("SaveData\\SelectSaveData.svd", "damaged");
  game.SetVarInt("x", 0, 3);
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("yes,ok"));
  rig.System().SelectLoad();
  EXPECT_EQ(game.PendingIndicatorState, "");
  rig.Step(2);
  EXPECT_EQ(game.EvalParam("x").Int, 3);
  EXPECT_FALSE(ErrorFlag());
}

// Request 17: without the quick-load layout the game's "@@QUICKLOAD" label stands in; with
// it the form's choice is loaded, and a cancelled form or a failed load changes nothing.
TEST(KelSystemTest, QuickLoadRequest) {
  {
    EngineRig rig(LoadGame("quickload"));
    ASSERT_TRUE(rig.Start());
    rig.Game().State().SetLockFlags(0);
    rig.Step(10);
    PressA(rig);
    EXPECT_EQ(rig.System().State, kStateSystemThread);
    EXPECT_EQ(rig.System().SystemThread().EvalParam("form").Int, 1);
  }
  Files files = LoadGame("quickload");
  files.push_back({"System\\QuickSaveLoad\\Layout.dat", "x"});
  EngineRig rig(files);
  std::string choice;
  rig.chooseQuickLoad = [&choice] { return choice; };
  ASSERT_TRUE(rig.Start());
  rig.Game().State().SetLockFlags(0);
  rig.Step(10);
  TKelScript& game = rig.Game();
  ASSERT_TRUE(game.SaveGame("QuickSaveData0.svd", true));
  game.SetVarInt("x", 0, 2);
  PressA(rig);  // cancelled
  EXPECT_EQ(game.EvalParam("x").Int, 2);
  EXPECT_EQ(rig.System().State, kStateGame);
  choice = "QuickSaveData0.svd";
  PressA(rig);
  EXPECT_EQ(game.EvalParam("x").Int, 1);
  EXPECT_EQ(rig.System().State, kStateGame);
  game.PendingIndicatorState.clear();
  rig.System().QuickLoad();
  EXPECT_EQ(game.PendingIndicatorState, "*OnQuickLoad");
  game.PendingIndicatorState.clear();
  game.SetVarInt("x", 0, 4);
  choice = "NoSuchSave.svd";
  rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("ok"));
  rig.System().QuickLoad();
  EXPECT_EQ(game.PendingIndicatorState, "");
  rig.Step(2);
  EXPECT_EQ(game.EvalParam("x").Int, 4);
  EXPECT_FALSE(ErrorFlag());
}

// Game states written by the older formats (versions 0 to 3): watch texts of 16 bytes before
// version 3, no Flash state before 1, no snapshots before 2, and the save-information
// texts in the state block before 4. Each loads whole.
TEST(KelSystemTest, OlderGameStateVersionsLoad) {
  EngineRig rig(Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,x\r\n\\cal,x=7\r\n\\wait,999999\r\n"}});
  ASSERT_TRUE(rig.Start());
  rig.Step(3);
  TKelScript& game = rig.Game();
  game.FrameEventLabel.clear();
  for (std::string& text : game.SaveInfo) text.clear();
  for (std::string& text : game.WatchTexts) text.clear();
  MemoryStream current;
  ASSERT_TRUE(game.WriteGameState(current, false));
  // What follows the state block in the current format, with the texts empty: the frame-event
  // label, two switch bytes, the watch texts, the Flash object's record, an empty snapshot set
  // and eight save texts.
  constexpr size_t kFlashRecord = 2198;
  const size_t tail = StateBlock::kSize + 2 + 2 + 64 * 64 + kFlashRecord + 4 + 8 * 2;
  ASSERT_GT(current.Bytes().size(), tail);
  const std::string head = current.Bytes().substr(0, current.Bytes().size() - tail);
  std::string block = current.Bytes().substr(head.size(), StateBlock::kSize);
  block[StateBlock::kFrameEventSaved] = 1;
  for (int i = 0; i < 4; ++i) {
    const std::string info = "info" + std::to_string(i);
    block[StateBlock::kOldSaveInfo + 64 * i] = static_cast<char>(info.size());
    block.replace(StateBlock::kOldSaveInfo + 64 * i + 1, info.size(), info);
  }
  for (uint8_t version = 0; version <= 3; ++version) {
    SCOPED_TRACE(int(version));
    block[StateBlock::kFormatVersion] = static_cast<char>(version);
    std::string old = head + block;
    old += std::string(2, '\0');  // an empty frame-event label
    old += std::string{'\1', '\0'};  // read-text marking off, file counting on
    const size_t field = version >= 3 ? 64 : 16;
    std::string watch(64 * field, '\0');
    watch[0] = 6;
    watch.replace(1, 6, "file.s");
    old += watch;
    if (version >= 1) old += std::string(kFlashRecord, '\0');  // nothing loaded
    if (version >= 2) old += std::string(4, '\0');  // no snapshots
    game.SetVarInt("x", 0, 1);
    game.ResetAll();
    MemoryStream in(old);
    ASSERT_TRUE(game.ReadGameState(in));
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(game.EvalParam("x").Int, 7);
    EXPECT_TRUE(game.ReadMarkingOff);
    EXPECT_EQ(game.WatchTexts[0], "file.s");
    EXPECT_EQ(game.WatchTexts[1], "");
    EXPECT_EQ(game.SaveInfo[0], "info0");
    EXPECT_EQ(game.SaveInfo[3], "info3");
    EXPECT_EQ(game.SaveInfo[4], "");
  }
}

}  // namespace
}  // namespace kel
