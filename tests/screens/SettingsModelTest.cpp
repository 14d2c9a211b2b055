// The settings dialog's pages without a window: the controls' mappings to the settings,
// Cancel, the voice and font pages from the game's data files, the reset buttons and the
// two previews.

#include "screens/SettingsModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/SystemFontCache.h"
#include "screens/SettingsTexts.h"
#include "tests/graphics/FakeRasterizer.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

namespace tx = settings_texts;

// The game's data files, and what the dialog asked of its services.
struct Rig {
  // The services capture this, so a Rig must stay where it was built. InitSystemConfig first
  // resets the global config to its starting values, which the expected numbers in every test rely
  // on; FPSLimit 40 is one of them.
  explicit Rig(std::map<std::string, std::string> files = {}) : files(std::move(files)) {
    InitSystemConfig();
    SettingsModel::Services s;
    // read hands back a file's bytes and answers false for any name not in the map, so each test
    // lists exactly the data files the game has.
    s.read = [this](std::string_view name, std::string& bytes) {
      auto it = this->files.find(std::string(name));
      if (it == this->files.end()) return false;
      bytes = it->second;
      return true;
    };
    // resolve answers with the same name when the file is in the map and an empty string
    // otherwise.
    s.resolve = [this](std::string_view name) {
      return this->files.count(std::string(name)) ? std::string(name) : std::string();
    };
    // Each reset question is counted and gets whatever answer the test set beforehand.
    s.confirmReset = [this] {
      ++questions;
      return answer;
    };
    // Records BGMVolume at every apply, whichever volume slider moved. The size counts the calls,
    // and the values show what was heard.
    s.applyVolumes = [this] { heardBgm.push_back(SystemConfig().BGMVolume); };
    s.applyFonts = [this] { ++fontApplies; };
    // Only the variable's presence in the map matters; the mapped value is never read here.
    s.useAlternate = [this](std::string_view variable) { return alternates.count(std::string(variable)) > 0; };
    model = std::make_unique<SettingsModel>(std::move(s));
  }
  // Resets the global config again so that the next test starts from the same values.
  ~Rig() { InitSystemConfig(); }

  std::map<std::string, std::string> files;
  std::map<std::string, int> alternates;
  bool answer = true;
  int questions = 0;
  int fontApplies = 0;
  std::vector<int32_t> heardBgm;
  std::unique_ptr<SettingsModel> model;
};

// Expected labels are a number followed by the dialog's own suffix text.
std::string Percent(int n) { return std::to_string(n) + std::string(tx::kPercent); }
std::string Ms(int n) { return std::to_string(n) + std::string(tx::kMilliseconds); }

TEST(SettingsModel, SlidersMapSettingsToPositionsAndBack) {
  Rig r;
  SettingsModel& m = *r.model;
  // Each row gives the setting written, the position and label read back, the position moved to,
  // and the value then stored. Positions past the ends (11 and -3) and a negative volume (-20) are
  // among the rows.
  struct Case {
    SettingsSlider slider;
    int32_t setting;
    int position;
    std::string label;
    int moveTo;
    int32_t stored;
  } cases[] = {
      {SettingsSlider::Bgm, 256, 10, Percent(100), 3, 76},
      {SettingsSlider::Bgm, 128, 5, Percent(50), 10, 255},
      {SettingsSlider::Se, 38, 1, Percent(15), 0, 0},
      {SettingsSlider::Voice, -20, 0, Percent(-8), 7, 178},
      {SettingsSlider::MessageAlpha, 255, 10, Percent(100), 4, 102},
      {SettingsSlider::MessageSpeed, 25, 3, Percent(25), 2, 20},
      {SettingsSlider::MessageSpeed, 900, 10, Percent(900), 11, 100},
      {SettingsSlider::AutoPlayWait, 100, 5, Ms(100), 1, 20},
      {SettingsSlider::AutoPlayClick, 2000, 4, Ms(2000), 9, 4500},
      {SettingsSlider::AutoPlayClick, 250, 1, Ms(250), -3, 0},
  };
  // Maps a slider to the field it edits, by reference, so the loop can write the setting and read
  // back what the move stored.
  auto setting = [](SettingsSlider s) -> int32_t& {
    TSystemData& c = SystemConfig();
    switch (s) {
      case SettingsSlider::Bgm: return c.BGMVolume;
      case SettingsSlider::Se: return c.SEVolume;
      case SettingsSlider::Voice: return c.VOICEVolume;
      case SettingsSlider::MessageAlpha: return c.MessageAlpha;
      case SettingsSlider::MessageSpeed: return c.MessageSpeed;
      case SettingsSlider::AutoPlayWait: return c.AutoPlayWaitTime;
      case SettingsSlider::AutoPlayClick: return c.AutoPlayClickTime;
    }
    // Reached only by a value the switch does not list.
    return c.BGMVolume;
  };
  // Rows run in order on one config. The two BGM rows, the SE row and the Voice row move a volume
  // slider four times in all, which is the count checked after the loop.
  for (const Case& c : cases) {
    setting(c.slider) = c.setting;
    EXPECT_EQ(m.SliderPosition(c.slider), c.position) << c.setting;
    EXPECT_EQ(m.SliderLabel(c.slider), c.label) << c.setting;
    // Moving a slider writes the config at once, and a volume slider also calls applyVolumes.
    m.SetSliderPosition(c.slider, c.moveTo);
    EXPECT_EQ(setting(c.slider), c.stored) << c.setting;
  }
  // Only the volumes are heard at once.
  EXPECT_EQ(r.heardBgm.size(), 4u);
}

TEST(SettingsModel, ListsShowTheNearestItemTheyHave) {
  Rig r;
  SettingsModel& m = *r.model;
  TSystemData& c = SystemConfig();
  // Each row sets one field through a function pointer and checks the index shown. "font absent"
  // gives -1 when no item matches, and "MINCHO" finds "Mincho" whatever the case. 50 MiB shows
  // index 2, the 80M item, though 40 MiB has its own item at index 1.
  struct Case {
    const char* what;
    void (*set)(TSystemData&);
    SettingsList list;
    int index;
  } cases[] = {
      {"window", [](TSystemData& d) { d.FullScreen = 0; }, SettingsList::ScreenMode, 0},
      {"full screen 5", [](TSystemData& d) { d.FullScreen = 5; }, SettingsList::ScreenMode, 1},
      {"colour -1", [](TSystemData& d) { d.ColorMode = -1; }, SettingsList::ColorMode, 0},
      {"interlace", [](TSystemData& d) { d.Interlace = 1; }, SettingsList::Interlace, 1},
      {"40 fps", [](TSystemData& d) { d.FPSLimit = 40; }, SettingsList::FpsLimit, 1},
      {"10 fps", [](TSystemData& d) { d.FPSLimit = 10; }, SettingsList::FpsLimit, 0},
      {"200 fps", [](TSystemData& d) { d.FPSLimit = 200; }, SettingsList::FpsLimit, 3},
      {"smallest fps", [](TSystemData& d) { d.FPSLimit = INT32_MIN; }, SettingsList::FpsLimit, 0},
      {"no cache", [](TSystemData& d) { d.CacheSize = 0; }, SettingsList::CacheSize, 0},
      {"50 MiB", [](TSystemData& d) { d.CacheSize = 50 << 20; }, SettingsList::CacheSize, 2},
      {"40 MiB", [](TSystemData& d) { d.CacheSize = 40 << 20; }, SettingsList::CacheSize, 1},
      {"512 MiB", [](TSystemData& d) { d.CacheSize = 512 << 20; }, SettingsList::CacheSize, 5},
      {"quality 3", [](TSystemData& d) { d.FontAA[0] = 3; }, SettingsList::FontQuality, 2},
      {"font absent", [](TSystemData& d) { d.FontName[0] = "Other"; }, SettingsList::FontName, -1},
      {"font by case", [](TSystemData& d) { d.FontName[0] = "MINCHO"; }, SettingsList::FontName, 1},
  };
  // The font rows match against this list, so it is filled before the loop runs.
  c.FontList[0] = {"Gothic", "Mincho"};
  for (const Case& k : cases) {
    k.set(c);
    EXPECT_EQ(m.ListIndex(k.list), k.index) << k.what;
  }
  EXPECT_EQ(m.ListItems(SettingsList::CacheSize)[2], "80M");
  EXPECT_EQ(m.ListItems(SettingsList::CacheSize)[0], tx::kNone);
  EXPECT_EQ(m.ListItems(SettingsList::FpsLimit)[3], "80 FPS");

  // FPS index 2 writes 60, and cache index 3 writes 120 MiB.
  m.SetListIndex(SettingsList::FpsLimit, 2);
  m.SetListIndex(SettingsList::CacheSize, 3);
  m.SetListIndex(SettingsList::ScreenMode, 1);
  m.SetListIndex(SettingsList::ColorMode, 0);
  m.SetListIndex(SettingsList::Interlace, 1);
  EXPECT_EQ(c.FPSLimit, 60);
  EXPECT_EQ(c.CacheSize, 120 << 20);
  EXPECT_EQ(c.FullScreen, 1);
  EXPECT_EQ(c.ColorMode, 0);
  EXPECT_EQ(c.Interlace, 1);
  // The setting keeps 60 from the last valid index.
  m.SetListIndex(SettingsList::FpsLimit, 4);  // no such item
  EXPECT_EQ(c.FPSLimit, 60);
  // None of the list changes above call applyFonts, while each of the two font ones below does.
  EXPECT_EQ(r.fontApplies, 0);
  m.SetListIndex(SettingsList::FontName, 0);
  m.SetListIndex(SettingsList::FontQuality, 2);
  EXPECT_EQ(c.FontName[0], "Gothic");
  EXPECT_EQ(c.FontAA[0], 2);
  EXPECT_EQ(r.fontApplies, 2) << "font changes are applied at once";
}

TEST(SettingsModel, FontStyleBoxesAndColour) {
  Rig r;
  SettingsModel& m = *r.model;
  SystemConfig().FontStyle[0] = 8;  // the thick outline has no box and stays
  // With 8 kept, Bold and Outline together make 13, so Bold adds 1 and Outline 4. Clearing Bold
  // then gives 12.
  m.SetFontStyleChecked(FontStyleBox::Bold, true);
  m.SetFontStyleChecked(FontStyleBox::Outline, true);
  EXPECT_EQ(SystemConfig().FontStyle[0], 13);
  EXPECT_TRUE(m.FontStyleChecked(FontStyleBox::Outline));
  EXPECT_FALSE(m.FontStyleChecked(FontStyleBox::Shadow));
  m.SetFontStyleChecked(FontStyleBox::Bold, false);
  EXPECT_EQ(SystemConfig().FontStyle[0], 12);
  // The alpha byte is dropped when the colour is stored.
  m.SetFontStyleColor(0xFF123456);
  EXPECT_EQ(SystemConfig().FontStyleColor[0], 0x123456) << "kept without alpha";
  EXPECT_EQ(m.FontStyleColor(), 0x123456u);
  // Three box changes and one colour change, each applied at once.
  EXPECT_EQ(r.fontApplies, 4);
}

// Cancel after moving the BGM slider: the volume was heard as it moved, and the copy taken
// at opening comes back. OK keeps the change.
TEST(SettingsModel, CancelPutsBackTheSettingsOfTheOpening) {
  Rig r;
  SettingsModel& m = *r.model;
  // These are the values at Open, which Close(false) brings back.
  SystemConfig().BGMVolume = 200;
  SystemConfig().MinimizeOverrideTitle = "none";
  m.Open();
  // Position 2 stores 51 and is heard once. The FPS change calls no volume apply, hence the single
  // entry.
  m.SetSliderPosition(SettingsSlider::Bgm, 2);
  m.SetListIndex(SettingsList::FpsLimit, 3);
  EXPECT_EQ(r.heardBgm, std::vector<int32_t>{51});
  // Both changes are undone: BGM returns to 200 and FPSLimit to 40, the value the config had at
  // Open.
  m.Close(false);
  EXPECT_EQ(SystemConfig().BGMVolume, 200);
  EXPECT_EQ(SystemConfig().FPSLimit, 40);
  EXPECT_FALSE(m.IsOpen());

  // Reopening takes a fresh copy, so Close(true) keeps 51.
  m.Open();
  m.SetSliderPosition(SettingsSlider::Bgm, 2);
  m.Close(true);
  EXPECT_EQ(SystemConfig().BGMVolume, 51);
}

// Builds voice data with CRLF line ends: the show line, then entries by actor index. gui[2] has an
// empty second field, and gui[5] names its picture with the extension and leaves its last fields
// empty.
std::string VoiceData(std::string_view show) {
  return "show=" + std::string(show) +
         "\r\ngui[0]=$0000FF,Alice,???,alice,alice2,met\r\n"
         "gui[2]=$00FF00,,Nameless,x,y,z\r\n"
         "gui[5]=0,Bob,Robert,bob.bmp,,\r\n";
}

TEST(SettingsModel, VoicePageFromTheVoiceData) {
  // Pictures live under system\voice\. alice.bmp is 4 × 3 and bob.bmp 80 × 50, so the 60 × 40
  // panel gets one smaller and one larger picture.
  Rig r({{std::string(kVoiceDataFile), VoiceData("Enable")},
         {"system\\voice\\alice.bmp", test::SolidBmp(4, 3, 0xFF0000FF)},
         {"system\\voice\\bob.bmp", test::SolidBmp(80, 50, 0xFF00FF00)}});
  // Makes useAlternate true for "met", the last field of Alice's entry.
  r.alternates["met"] = 1;
  SettingsModel& m = *r.model;
  EXPECT_TRUE(m.PageVisible(kSettingsVoice));
  EXPECT_TRUE(m.VoiceVolumeVisible());
  // A reference to the model's vector, so the captions and pictures read after Open come from
  // these same panels.
  const std::vector<VoicePanel>& panels = m.VoicePanels();
  ASSERT_EQ(panels.size(), 2u) << "entries without a name make no panel";
  EXPECT_EQ(panels[0].actor, 0);
  EXPECT_EQ(panels[0].colour, 0xFFu);
  EXPECT_EQ(panels[1].actor, 5);
  EXPECT_EQ(panels[1].Caption(), "Bob");
  // The caption changes only after Open; before it, panel 1 already reads "Bob".
  m.Open();
  EXPECT_EQ(panels[0].Caption(), "???") << "its variable is set and not 1";
  EXPECT_EQ(panels[1].Caption(), "Bob") << "no variable";
  // Pictures are 60 x 40 over white; a picture without an extension is found with one.
  const TARGB8888& alice = panels[0].Picture();
  EXPECT_EQ(alice.GetWidth(), 60);
  // Picture() gives the alternate "alice2", which has no file, so it is all white. The plain
  // picture field still holds alice.bmp at its top-left corner with white around it.
  EXPECT_EQ(alice.GetPixel(0, 0), 0xFFFFFFFFu) << "no picture under the alternate name";
  EXPECT_EQ(panels[0].picture->GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(panels[0].picture->GetPixel(59, 39), 0xFFFFFFFFu);
  const TARGB8888& bob = panels[1].Picture();
  // Bob's 80 × 50 picture covers the panel from corner to corner.
  EXPECT_EQ(bob.GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(bob.GetPixel(59, 39), 0xFF00FF00u);
  m.Close(true);

  // The panel edits its actor's settings.
  m.SetVoicePosition(1, 4);
  // Panel 1 is actor 5, and position 4 stores 102 there.
  EXPECT_EQ(SystemConfig().ActorVolume[5], 102);
  EXPECT_EQ(m.VoiceLabel(1), Percent(40));
  m.SetVoiceMuted(1, true);
  EXPECT_EQ(SystemConfig().ActorMute[5], 1);
  EXPECT_TRUE(m.VoiceMuted(1));
  // Actor 0 keeps its starting volume of 256, which shows at position 10.
  EXPECT_EQ(m.VoicePosition(0), 10) << "256 is the top";
  m.SetVoicePosition(7, 4);  // no such panel
}

TEST(SettingsModel, PagesShowAsTheGamesFilesSay) {
  // Each row builds its own Rig from these files. The voice page needs show=enable in any case,
  // and "disable" also hides the voice volume slider, which stays when there is no file. The font
  // page needs both a list entry and show=enable. The reset buttons need only the defaults file.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    bool voice, voiceVolume, font, reset;
  } cases[] = {
      {"no files", {}, false, true, false, false},
      {"voice shown", {{std::string(kVoiceDataFile), VoiceData("ENABLE")}}, true, true, false, false},
      {"voice hidden", {{std::string(kVoiceDataFile), VoiceData("disable")}}, false, false, false, false},
      {"font page", {{std::string(kFontListFile), "font[0].list[0]=system\r\nshow=enable\r\n"}}, false, true, true,
       false},
      {"font list only", {{std::string(kFontListFile), "font[0].list[0]=system\r\n"}}, false, true, false, false},
      {"defaults", {{std::string(kDefaultsFile), "FPSLimit=60\r\n"}}, false, true, false, true},
  };
  for (const Case& c : cases) {
    Rig r(c.files);
    SettingsModel& m = *r.model;
    EXPECT_EQ(m.PageVisible(kSettingsVoice), c.voice) << c.what;
    EXPECT_EQ(m.VoiceVolumeVisible(), c.voiceVolume) << c.what;
    EXPECT_EQ(m.PageVisible(kSettingsFont), c.font) << c.what;
    EXPECT_EQ(m.ResetButtonsVisible(), c.reset) << c.what;
    EXPECT_TRUE(m.PageVisible(kSettingsInfo));
    // Page 6 is past the last page.
    EXPECT_FALSE(m.PageVisible(6));
    // A hidden start page falls back to the system page.
    m.SetStartPage(kSettingsVoice);
    EXPECT_EQ(m.Page(), c.voice ? kSettingsVoice : kSettingsSystem) << c.what;
    // Without reset buttons a reset neither asks nor changes anything.
    SystemConfig().FPSLimit = 80;
    // With the buttons, there is one question, and the yes answer changes FPSLimit from 80.
    m.ResetPage(kSettingsSystem);
    EXPECT_EQ(r.questions, c.reset ? 1 : 0) << c.what;
    EXPECT_EQ(SystemConfig().FPSLimit, c.reset ? 0 : 80) << c.what;
  }
}

TEST(SettingsModel, ResetButtonsTakeTheDefaultsAfterYes) {
  // The defaults file only has to exist, so "x" is enough to show the buttons. The voice file,
  // with show enabled, makes the voice page visible.
  Rig r({{std::string(kDefaultsFile), "x"}, {std::string(kVoiceDataFile), VoiceData("enable")}});
  SettingsModel& m = *r.model;
  TSystemData& c = SystemConfig();
  // The defaults are set off the slider steps, so the checks below show each one landing on a
  // position.
  TSystemData& d = DefaultConfig();
  d.FullScreen = 1;
  d.ColorMode = 0;
  d.Interlace = 1;
  d.FPSLimit = 60;
  d.CacheSize = 50 << 20;
  d.BGMVolume = 100;
  d.SEVolume = 256;
  d.VOICEVolume = 0;
  d.ActorVolume[5] = 128;
  d.ActorMute[5] = 1;
  d.MessageAlpha = 200;
  d.MessageSpeed = 33;
  d.AutoPlayWaitTime = 50;
  d.AutoPlayClickTime = 1234;
  d.FontName[0] = "Mincho";
  d.FontAA[0] = 0;
  d.FontStyle[0] = 6;
  d.FontStyleColor[0] = 0x112233;

  // With No, every page still asks once and nothing changes: FPSLimit keeps its starting 40.
  r.answer = false;
  for (int page = 0; page < kSettingsPageCount; ++page) m.ResetPage(page);
  EXPECT_EQ(r.questions, kSettingsPageCount);
  EXPECT_EQ(c.FPSLimit, 40) << "No changes nothing";

  r.answer = true;
  for (int page = 0; page < kSettingsPageCount; ++page) m.ResetPage(page);
  EXPECT_EQ(c.FullScreen, 1);
  EXPECT_EQ(c.ColorMode, 0);
  EXPECT_EQ(c.Interlace, 1);
  EXPECT_EQ(c.FPSLimit, 60);
  EXPECT_EQ(c.CacheSize, 50 << 20);
  // 50 MiB shows at index 2, as in the list test.
  EXPECT_EQ(m.ListIndex(SettingsList::CacheSize), 2);
  // Sliders take the default through their positions.
  EXPECT_EQ(c.BGMVolume, 102);
  EXPECT_EQ(c.SEVolume, 255);
  EXPECT_EQ(c.VOICEVolume, 0);
  EXPECT_EQ(c.ActorVolume[5], 127);
  EXPECT_EQ(c.ActorMute[5], 1);
  EXPECT_EQ(c.ActorVolume[0], 0) << "defaults of a record without the file";
  // Alpha 200 becomes 204, speed 33 becomes 30, wait 50 becomes 60 and click 1234 becomes 1000,
  // each through its slider's position.
  EXPECT_EQ(c.MessageAlpha, 204);
  EXPECT_EQ(c.MessageSpeed, 30);
  EXPECT_EQ(c.AutoPlayWaitTime, 60);
  EXPECT_EQ(c.AutoPlayClickTime, 1000);
  EXPECT_EQ(c.FontName[0], "Mincho");
  EXPECT_EQ(c.FontAA[0], 0);
  EXPECT_EQ(c.FontStyle[0], 6);
  EXPECT_EQ(c.FontStyleColor[0], 0x112233);
  // The font page's reset applies fonts once for all its fields.
  EXPECT_EQ(r.fontApplies, 1);
  EXPECT_FALSE(r.heardBgm.empty());
}

// The preview runs through the dots of a page: ">" per character at the message speed,
// then the click wait blinking "_" (or "." while the page is full).
TEST(SettingsModel, AutoPlayPreview) {
  Rig r;
  SettingsModel& m = *r.model;
  TSystemData& c = SystemConfig();
  // Going by the expected texts: tick 1 gives five ">", tick 2 ten and tick 3 fifteen. Tick 26
  // starts a cycle over with empty text, and tick 27 matches tick 1.
  c.MessageSpeed = 10;
  c.AutoPlayWaitTime = 20;
  c.AutoPlayClickTime = 1000;  // a cycle of 20 x 15 + 1000 = 1300 ms
  std::vector<std::string> seen;
  // The text is recorded only after the listed ticks, which span two cycles and one tick.
  for (int tick = 1; tick <= 27; ++tick) {
    m.AdvancePreview();
    for (int shown : {1, 2, 3, 5, 7, 12, 16, 26, 27})
      if (tick == shown) seen.push_back(m.PreviewText());
  }
  const std::string page(15, '>');
  EXPECT_EQ(seen, (std::vector<std::string>{">>>>>", std::string(10, '>'), page + ".", page, page + "_", page,
                                            page + "_", "", ">>>>>"}));
  // Settings that leave no cycle hold the preview still instead of failing.
  c.MessageSpeed = -5;
  c.AutoPlayWaitTime = 0;
  c.AutoPlayClickTime = -100;
  for (int tick = 0; tick < 3; ++tick) m.AdvancePreview();
  // With no cycle, the counter stays at 0 through three ticks.
  EXPECT_EQ(m.PreviewCounter(), 0);
  // With the largest values, one tick still gives empty text.
  c.MessageSpeed = INT32_MAX;
  c.AutoPlayClickTime = INT32_MAX;
  m.AdvancePreview();
  EXPECT_EQ(m.PreviewText(), "");
}

TEST(SettingsModel, FontPreviewDrawsTheTextBlackToWhite) {
  // The fake rasterizer inks only the box from 4 to 12 on each axis of a glyph.
  auto rasterizer = std::make_unique<test::FakeRasterizer>();
  rasterizer->inkLeft = 4;
  rasterizer->inkRight = 12;
  rasterizer->inkTop = 4;
  rasterizer->inkBottom = 12;
  // GlyphCache and FontSlot(0) are global, so both are set back at the end.
  GlyphCache().SetRasterizer(std::move(rasterizer));
  FontSlot(0).SetSystemFont("face", 0, false, 1);
  TARGB8888 image;
  DrawFontPreview(image);
  EXPECT_EQ(image.GetWidth(), kFontPreviewWidth);
  EXPECT_EQ(image.GetHeight(), kFontPreviewHeight);
  EXPECT_EQ(image.GetPixel(0, 0), 0xFF000000u) << "frame";
  EXPECT_EQ(image.GetPixel(kFontPreviewWidth - 1, 20), 0xFF000000u);
  // (5, 5) lies inside the frame but outside every cell.
  EXPECT_EQ(image.GetPixel(5, 5), 0xFF888888u) << "background";
  // The middle of each cell is inked in its grey: black first, white last.
  EXPECT_EQ(image.GetPixel(10 + 16, 24), 0xFF000000u);
  // Cells are 32 pixels wide from x 10 and are checked at their middle, +16. Cell 5 of cells 0 to
  // 10 is halfway, at 0x7F.
  EXPECT_EQ(image.GetPixel(10 + 32 * 5 + 16, 24), 0xFF7F7F7Fu);
  EXPECT_EQ(image.GetPixel(10 + 32 * 10 + 16, 24), 0xFFFFFFFFu);
  // Removing the fake and clearing slot 0 keeps later tests from drawing with them.
  GlyphCache().SetRasterizer(nullptr);
  FontSlot(0).SetSystemFont("", 0, false, 2);
}

}  // namespace
}  // namespace kel
