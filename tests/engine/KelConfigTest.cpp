// The settings as the engine applies them: the order of the apply steps, each step acting
// only on what changed, and the user's settings file reaching the running game.

#include "engine/core/KelConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "animation/ARGB8888Manager.h"
#include "animation/AnimationMedia.h"
#include "engine/core/EngineDisplay.h"
#include "foundation/FilePack.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/FontSettings.h"
#include "scene/Input.h"
#include "sound/NullSound.h"
#include "sound/WaveDataManager.h"
#include "tests/support/FontTableReset.h"
#include "tests/engine/EngineRig.h"

namespace kel {
namespace {

using test::EngineRig;
using Files = std::vector<tools::ArchiveEntry>;

// A startup script that only sits on one very long wait, so the game started by each rig stays
// idle while the settings are checked.
constexpr const char* kIdle = "@@reset\r\n@@top\r\n\\wait,999999\r\n";

// The apply steps, in the order they ran.
class RecordingConfig : public TKelConfig {
 public:
  // The log is held by reference, so it must outlive the config. Each override records its name
  // and does nothing else, which makes the call order of the apply steps visible.
  explicit RecordingConfig(std::vector<std::string>& log) : log_(log) {}
  void ApplyScreenMode() override { Note("screen"); }
  void ApplyVolumes() override { Note("volumes"); }
  void ApplyFonts() override { Note("fonts"); }
  void ApplyMessageAlpha() override { Note("alpha"); }
  void ApplyCacheSize() override { Note("cache"); }
  void ApplyCRCCheck() override { Note("crc"); }

 private:
  void Note(const char* step) { log_.push_back(step); }
  std::vector<std::string>& log_;
};

// Group volumes kept as set, with the calls that set and applied them counted.
class GroupSound : public NullSound {
 public:
  // Every group starts at 256, the top of the range SetGroupVolume clamps to, so a group never set
  // reads as full volume.
  GroupSound() { volumes.fill(256); }
  // Every call is counted, even one for a group outside 0..15, which is ignored. The volume is
  // clamped, so -9 is stored as 0 and 2000000000 as 256.
  void SetGroupVolume(int group, int32_t volume) override {
    ++sets;
    if (group >= 0 && group < 16) volumes[static_cast<size_t>(group)] = std::clamp(volume, 0, 256);
  }
  // Groups outside the array read back as 256, the same as an untouched group.
  int32_t GroupVolume(int group) const override {
    return group >= 0 && group < 16 ? volumes[static_cast<size_t>(group)] : 256;
  }
  void ApplyGroupVolumes() override { ++applies; }

  std::array<int32_t, 16> volumes{};
  // Counting calls separately from the stored values lets a test tell "nothing sent" apart from
  // "the same values sent again".
  int sets = 0;
  int applies = 0;
};

// A display that remembers the mode it applied and counts the applies.
class ModeDisplay : public EngineDisplay {
 public:
  void SetMessageHandler(MessageKeyHandler) override {}
  bool Open(int, int) override { return true; }
  bool Ready() const override { return true; }
  int Width() const override { return 640; }
  int Height() const override { return 480; }
  // Answers from the last applied mode, not from SystemConfig, so it reports what was applied
  // rather than what the settings now ask for.
  bool IsFullScreen() const override { return mode.fullScreen == 1; }
  void ToggleFullScreen() override {}
  // Copies the mode fields from the global SystemConfig and counts the call, so a test can see
  // whether TKelConfig asked the display to apply the mode again.
  void ApplyScreenMode() override {
    const TSystemData& c = SystemConfig();
    mode = {true, c.FullScreen, c.ColorMode, c.ManualAspectMode, c.AspectWidth, c.AspectHeight,
            c.NoChangeSizeFullScreenMode};
    ++applies;
  }
  AppliedScreenMode AppliedMode() const override { return mode; }
  void SetVsync(bool) override {}
  PresentResult Present(TKelGraphic&, int, int, int, int, bool, bool, bool, bool, uint32_t) override {
    return PresentResult::Presented;
  }
  void DrawHaltText(const std::vector<HaltTextLine>&, std::string_view) override {}
  AppliedScreenMode mode;
  int applies = 0;
};

// A bare RecordingConfig with nothing bound checks only the order of the six steps, not what any
// step does.
TEST(KelConfigTest, ApplySettingsRunsItsStepsInOrder) {
  std::vector<std::string> log;
  RecordingConfig config(log);
  config.ApplySettings();
  EXPECT_EQ(log, (std::vector<std::string>{"screen", "volumes", "fonts", "alpha", "cache", "crc"}));
}

// The engine's settings apply runs the dialog's steps but the screen mode, in order, then
// the input's and the drawing's settings.
TEST(KelConfigTest, TheEnginesApplyRunsTheDialogsStepsInOrder) {
  std::vector<std::string> log;
  EngineRig rig(Files{{"StartUp.s", kIdle}});
  rig.makeConfigDialog = [&log] { return std::make_unique<RecordingConfig>(log); };
  ASSERT_TRUE(rig.Start("KeyCallbackTime=20\r\nMouseHideTime=700\r\nGraphicIntegerMode=1\r\n"));
  // Drops the steps run during Start, so only the ones from ApplyConfig are compared.
  log.clear();
  SetIntegerCoordinateDrawing(false);
  rig.System().ApplyConfig();
  EXPECT_EQ(log, (std::vector<std::string>{"volumes", "fonts", "alpha", "cache", "crc"}));
  EXPECT_EQ(rig.headless.input.RepeatThreshold(), 50);
  EXPECT_TRUE(IntegerCoordinateDrawing());
  // The drawing switch is global, so it is turned off again for the tests that follow.
  SetIntegerCoordinateDrawing(false);
}

TEST(KelConfigTest, ScreenModeIsReappliedOnlyWhenTheSettingsAskForAnother) {
  struct Case {
    const char* what;
    void (*change)(TSystemData&);
    bool applies;
  } cases[] = {
      {"nothing changed", [](TSystemData&) {}, false},
      {"colour mode in a window", [](TSystemData& c) { c.ColorMode ^= 1; }, false},
      {"aspect in a window", [](TSystemData& c) { c.AspectWidth = 1024; }, false},
      {"full screen on", [](TSystemData& c) { c.FullScreen = 1; }, true},
      {"colour mode in full screen", [](TSystemData& c) { c.ColorMode ^= 1; }, true},
      {"back to the window", [](TSystemData& c) { c.FullScreen = 0; }, true},
  };
  // SystemConfig is global, so it is reset to defaults before the cases change it.
  InitSystemConfig();
  ModeDisplay display;
  TKelConfig config;
  // Only the display is bound, which is all ApplyScreenMode uses here.
  config.Bind(nullptr, &display, nullptr);
  // The first apply must always reach the display, since no mode has been applied yet.
  config.ApplyScreenMode();
  EXPECT_EQ(display.applies, 1) << "never applied";
  // The cases build on each other: colour and aspect changes made in a window cause no apply, then
  // switching to full screen applies. A colour change made while in full screen applies, and so
  // does the switch back to the window.
  for (const Case& c : cases) {
    const int before = display.applies;
    c.change(SystemConfig());
    config.ApplyScreenMode();
    EXPECT_EQ(display.applies - before, c.applies ? 1 : 0) << c.what;
  }
  // In full screen every mode setting counts.
  SystemConfig().FullScreen = 1;
  // Starts the loop from a full-screen mode that has already been applied.
  config.ApplyScreenMode();
  // The unary plus turns each lambda into a plain function pointer, so the initializer list has a
  // single element type.
  for (auto change : {+[](TSystemData& c) { c.ColorMode ^= 1; }, +[](TSystemData& c) { c.ManualAspectMode ^= 1; },
                      +[](TSystemData& c) { c.AspectWidth += 1; }, +[](TSystemData& c) { c.AspectHeight += 1; },
                      +[](TSystemData& c) { c.NoChangeSizeFullScreenMode ^= 1; }}) {
    const int before = display.applies;
    change(SystemConfig());
    config.ApplyScreenMode();
    // The second call must find nothing new, so each change adds exactly one apply.
    config.ApplyScreenMode();
    EXPECT_EQ(display.applies - before, 1);
  }
  // Restores the defaults for later tests.
  InitSystemConfig();
}

// Fonts are set again only when a font setting moved or someone else changed the fonts.
TEST(KelConfigTest, FontsAreSetAgainOnlyWhenTheyWouldChange) {
  InitSystemConfig();
  TSystemData& c = SystemConfig();
  // FontList and FontListKind are filled together and kept the same length; the name chosen must
  // be one of the listed fonts.
  c.FontList[0] = {"Gothic", "Mincho"};
  c.FontListKind[0] = {"0", "0"};
  c.FontName[0] = "Mincho";
  TKelConfig config;
  config.ApplyFonts();
  // Keeps the font object, so the next apply can be checked for identity rather than just for an
  // equal name.
  const TSystemFont* first = FontSlot(0).SystemFont();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FontSlot(0).Name(), "Mincho");
  config.ApplyFonts();
  EXPECT_EQ(FontSlot(0).SystemFont(), first) << "nothing moved: the same font object";

  // Changing only the style to 2 must rebuild the font, giving layers equal to DecorationLayers(2,
  // 0).
  c.FontStyle[0] = 2;
  config.ApplyFonts();
  ASSERT_NE(FontSlot(0).SystemFont(), nullptr);
  EXPECT_EQ(FontSlot(0).SystemFont()->Layers(), DecorationLayers(2, 0)) << "a style change is applied";

  // Some other code changes slot 0 while the settings stay the same; ApplyFonts must still notice
  // this and restore Mincho.
  FontSlot(0).SetSystemFont("Elsewhere", 0, false, 2);
  config.ApplyFonts();
  EXPECT_EQ(FontSlot(0).Name(), "Mincho") << "set back after another change of the fonts";

  c.FontList[0].push_back("Maru");
  c.FontListKind[0].push_back("0");
  c.FontName[0] = "Maru";
  config.ApplyFonts();
  EXPECT_EQ(FontSlot(0).Name(), "Maru");
  // A name padded with spaces settles to "Gothic", and that trimmed name is written back into the
  // settings.
  c.FontName[0] = "  Gothic ";
  config.ApplyFonts();
  EXPECT_EQ(FontSlot(0).Name(), "Gothic");
  EXPECT_EQ(c.FontName[0], "Gothic") << "the settled name is stored back";
  // Both the settings and the font table are global, so both are reset.
  InitSystemConfig();
  test::ResetFontTable();
}

TEST(KelConfigTest, VolumesAreSentOnlyWhenOneChanged) {
  InitSystemConfig();
  GroupSound sound;  // outlives the engine
  // MulBGMVolume=128 is passed in the rig's second argument, apart from the user settings given to
  // Start.
  EngineRig rig(Files{{"StartUp.s", kIdle}}, "MulBGMVolume=128\r\n");
  rig.sound = &sound;
  ASSERT_TRUE(rig.Start("BGMVolume=200\r\nSEMute=1\r\nExVolume[4]=100\r\nExMute[5]=1\r\n"));
  EXPECT_EQ(sound.volumes[0], 100) << "200 x 128 / 256";
  EXPECT_EQ(sound.volumes[1], 255);
  EXPECT_EQ(sound.volumes[2], 0) << "muted";
  // ExVolume[4] shows up in group 7 and ExMute[5] in group 8. Together with ExVolume[0] reaching
  // group 3 below, this places Ex index i in group i + 3.
  EXPECT_EQ(sound.volumes[7], 100);
  EXPECT_EQ(sound.volumes[8], 0);
  const int sets = sound.sets, applies = sound.applies;
  // The dialog's own apply and the engine's ApplyConfig both run with nothing changed; neither may
  // send anything.
  rig.System().ConfigDialog().ApplyVolumes();
  rig.System().ApplyConfig();
  EXPECT_EQ(sound.sets, sets) << "nothing changed: nothing sent";
  EXPECT_EQ(sound.applies, applies);
  // VOICEVolume shows up in group 1.
  SystemConfig().VOICEVolume = 10;
  rig.System().ConfigDialog().ApplyVolumes();
  EXPECT_EQ(sound.sets, sets + 16) << "all sixteen groups when one changed";
  EXPECT_EQ(sound.applies, applies + 1);
  EXPECT_EQ(sound.volumes[1], 10);
  // Settings no multiplier can hold still give volumes in range.
  SystemConfig().BGMVolume = 2000000000;
  SystemConfig().MulBGMVolume = 2000000000;
  SystemConfig().ExVolume[0] = -9;
  rig.System().ConfigDialog().ApplyVolumes();
  EXPECT_EQ(sound.volumes[0], 256);
  EXPECT_EQ(sound.volumes[3], 0);
}

// For 12 MiB the bounds are 12 MiB for images, 2 MiB for waves, and 12/4 = 3 MiB plus 0x800000 for
// files. For 512 MiB the wave bound stops at 0x800000 while files get 128 MiB plus 0x800000. A
// size of 0 leaves only the 0x800000 file bound.
TEST(KelConfigTest, CacheBoundsFollowTheCacheSize) {
  struct Case {
    int32_t cacheSize;
    uint64_t images, waves, files;
  } cases[] = {
      {0, 0, 0, 0x800000},
      {12 << 20, 12u << 20, 2u << 20, (3u << 20) + 0x800000},
      {512 << 20, 512u << 20, 0x800000, (512u << 20) / 4 + 0x800000},
  };
  for (const Case& c : cases) {
    // The image and wave bounds are read from the managers' shared instances, so each case starts
    // its own rig and reads the bounds straight after it starts.
    EngineRig rig(Files{{"StartUp.s", kIdle}});
    ASSERT_TRUE(rig.Start("CacheSize=" + std::to_string(c.cacheSize) + "\r\n"));
    EXPECT_EQ(ARGB8888Manager().GetMaxSize(), c.images) << c.cacheSize;
    EXPECT_EQ(WaveDataManager().GetMaxSize(), c.waves) << c.cacheSize;
    ASSERT_NE(rig.engine->Lookup().FileCache(), nullptr);
    EXPECT_EQ(rig.engine->Lookup().FileCache()->GetMaxSize(), c.files) << c.cacheSize;
  }
}

// The user's settings file reaches the game as it starts: the message windows' opacity,
// the volumes, the checksum check, the input's timings, the drawing switch.
TEST(KelConfigTest, UserSettingsReachTheRunningGame) {
  GroupSound sound;  // outlives the engine
  EngineRig rig(Files{{"StartUp.s", kIdle}});
  rig.sound = &sound;
  ASSERT_TRUE(rig.Start(
      "MessageAlpha=128\r\nBGMVolume=64\r\nCRCCheck=0\r\nKeyCallbackTime=300\r\nGraphicIntegerMode=1\r\n"));
  // Two steps let the started game take up the settings before they are checked.
  rig.Step(2);
  EXPECT_EQ(rig.Game().MessageWindowAlpha(), 128);
  EXPECT_EQ(MessageWindowOpacity(), 128);
  // No multiplier is set in this rig, so BGMVolume=64 reaches group 0 unchanged.
  EXPECT_EQ(sound.volumes[0], 64);
  EXPECT_FALSE(ChecksumCheck());
  EXPECT_EQ(rig.headless.input.RepeatThreshold(), 300);
  EXPECT_TRUE(IntegerCoordinateDrawing());
  // The engine is shut down before the global opacity, checksum and drawing switches go back to
  // their defaults.
  rig.engine->Shutdown();
  SetMessageWindowOpacity(255);
  SetChecksumCheck(true);
  SetIntegerCoordinateDrawing(false);
}

// A script's change goes through the engine's apply to the running game, is written back
// to the user's settings file at exit, keeping the file's other lines, and is read again by
// the next run.
TEST(KelConfigTest, AScriptsChangeReachesTheGameAndTheNextRun) {
  // Changes the message alpha to 100 and the BGM volume to 60 from a running script.
  const char* script = "@@reset\r\n@@top\r\n\\gvar,cfg,c\r\n\\scp,c\r\n\\ma,100\r\n\\vb,60\r\n\\wait,999999\r\n";
  GroupSound sound;
  {
    EngineRig rig(Files{{"StartUp.s", script}});
    rig.sound = &sound;
    // The comment line must survive the write-back, and MessageAlpha must be updated where it
    // already stands in the file.
    ASSERT_TRUE(rig.Start("; the player's own note\r\nMessageAlpha=255\r\n"));
    rig.Step(3);
    EXPECT_EQ(rig.Game().MessageWindowAlpha(), 100);
    EXPECT_EQ(sound.volumes[0], 60);
    // Shutdown is what writes the settings file that is read next.
    rig.engine->Shutdown();
    const std::string saved = rig.dir.Read("GameData/System/config.txt");
    EXPECT_TRUE(saved.starts_with("; the player's own note\r\nMessageAlpha=100\r\n")) << saved;
    EXPECT_NE(saved.find("\r\nBGMVolume=60\r\n"), std::string::npos);

    EngineRig next(Files{{"StartUp.s", kIdle}});
    // The second run starts from the file the first run saved.
    next.dir.Write("GameData/System/config.txt", saved);
    ASSERT_TRUE(next.Start());
    EXPECT_EQ(SystemConfig().MessageAlpha, 100);
    EXPECT_EQ(next.Game().MessageWindowAlpha(), 100);
    EXPECT_EQ(SystemConfig().BGMVolume, 60);
  }
  SetMessageWindowOpacity(255);
}

// The sound device is opened with sticky focus as the user's setting says (on unless set
// to something else), and hears of the window's focus.
TEST(KelConfigTest, StickyFocusFollowsTheUserSetting) {
  struct Case {
    const char* settings;
    bool sticky;
  } cases[] = {{"", true}, {"DirectSoundStickFocus=1\r\n", true}, {"DirectSoundStickFocus=0\r\n", false},
               {"DirectSoundStickFocus=2\r\n", false}};
  for (const Case& c : cases) {
    EngineRig rig(Files{{"StartUp.s", kIdle}});
    // These are int vectors, so the bools compare as 0 and 1.
    std::vector<int> opened, focus;
    rig.openSound = [&](bool sticky) {
      opened.push_back(sticky);
      return true;
    };
    rig.soundFocus = [&](bool focused) { focus.push_back(focused); };
    // An empty case still passes a settings file, one without the sticky-focus key, so the default
    // is what gets tested.
    ASSERT_TRUE(rig.Start(c.settings[0] ? std::string_view(c.settings) : std::string_view("FPSLimit=40\r\n")));
    // The device must be opened exactly once, with the expected flag.
    EXPECT_EQ(opened, std::vector<int>{c.sticky}) << c.settings;
    // Losing focus and then regaining it must reach the sound side as 0 and then 1, in that order.
    rig.engine->ActiveChange(false);
    rig.engine->ActiveChange(true);
    EXPECT_EQ(focus, (std::vector<int>{0, 1}));
  }
}

}  // namespace
}  // namespace kel
