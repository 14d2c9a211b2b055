// The settings dialog's window on the dialog host, driven by the pointer: pages, lists,
// sliders, boxes, the reset question and the colour choice, OK and Cancel, and the pictures
// it shows.

#include "screens/dialogs/SettingsForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/MessageDialogs.h"
#include "foundation/DataFileLookup.h"
#include "foundation/MessageTable.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/SystemFontCache.h"
#include "platform/GameFileSystem.h"
#include "platform/GlyphRasterizer.h"
#include "platform/headless/MemoryClipboard.h"
#include "screens/dialogs/MessageBoxForm.h"
#include "tests/screens/HostRig.h"
#include "tests/support/FontTableReset.h"
#include "tests/support/SolidBmp.h"
#include "tests/support/TempDir.h"
#include "tools/ImageWriters.h"

namespace kel {
namespace {

using test::HostRig;

// The window: 460 x 372 of client area under an 18-pixel title bar, centred in 640 x 480.
constexpr int kLeft = 90, kTop = 63;
int X(int clientX) { return kLeft + clientX; }
int Y(int clientY) { return kTop + clientY; }

// A game folder of loose data files, the dialog over it, and the host of HostRig.
struct FormRig {
  FormRig() {
    InitSystemConfig();
    dir.Write("System/Voice/VoiceData.dat",
              "show=enable\r\ngui[0]=$0000C0,Alice,???,alice,,\r\ngui[3]=0,Bob,,bob,,\r\n");
    dir.Write("system/voice/alice.bmp", test::SolidBmp(60, 40, 0xFFE08040));
    dir.Write("system/voice/bob.bmp", test::SolidBmp(30, 20, 0xFF4080E0));
    dir.Write("System/Font/fontdata.dat", "show=enable\r\n");
    dir.Write("System/etc/config.txt", "FPSLimit=60\r\n");
    GlyphCache().SetRasterizer(platform::MakePinnedFontRasterizer(platform::kPinnedFontFile));
    FontSlot(0).SetSystemFont("IPAGothic", 0, false, 2);
    SystemConfig().FontList[0] = {"IPAGothic", "IPAMincho"};
    SystemConfig().FontListKind[0] = {"0", "0"};
    SystemConfig().FontName[0] = "IPAGothic";
    rig.host.SetInputDevice(nullptr);
    dialog.Bind(nullptr, nullptr, &lookup);
  }
  ~FormRig() {
    InitSystemConfig();
    GlyphCache().SetRasterizer(nullptr);
    test::ResetFontTable();
  }
  // Writes the pictures shown to KEL_DIALOG_FRAMES (a folder) when set, to look at them.
  void Dump(const char* name) const {
    const char* folder = std::getenv("KEL_DIALOG_FRAMES");
    if (!folder) return;
    for (size_t i = 0; i < rig.shown.size(); ++i) {
      TALSGBitmap b;
      b.SetSize(rig.width, rig.height);
      for (int y = 0; y < rig.height; ++y)
        for (int x = 0; x < rig.width; ++x)
          b.Rows[static_cast<size_t>(y)][x] = rig.shown[i][static_cast<size_t>(y) * rig.width + x] | 0xFF000000u;
      std::ofstream(std::string(folder) + "/" + name + "-" + std::to_string(i) + ".png", std::ios::binary)
          << tools::EncodePng(b, tools::PngKind::Rgb);
    }
  }

  test::TempDir dir;
  platform::GameFileSystem files{dir.path()};
  DataFileLookup lookup{files};
  HostRig rig;
  HostedMessageBoxes boxes{rig.host};
  MessageDialogs dialogs{boxes};
  SettingsDialog dialog{std::make_unique<HostedSettingsView>(rig.host, rig.clock), &dialogs,
                        [] { return ReportFacts{"2024/05/06", "Demo", "/games/demo", "1.0"}; },
                        [](std::string_view key) { return key == "OS,Name" ? std::string("Linux") : std::string(); }};
};

// Screen points of the controls (client coordinates plus the window's place).
constexpr int kTabY = 78;
constexpr int kVolumeTab = 177, kVoiceTab = 220, kFontTab = 349, kInfoTab = 400;
const int kOkX = X(305), kCancelX = X(405), kButtonsY = Y(352);

TEST(SettingsForm, PointerDrivesTheControlsAndOkKeepsThem) {
  FormRig f;
  HostRig& r = f.rig;
  r.Click(2, X(270), Y(152));          // the frame-rate list opens
  r.Click(5, X(210), 260);             // "60 FPS"
  r.Click(8, kVolumeTab, kTabY);
  r.Click(11, X(270), Y(50));          // the middle of the BGM slider
  r.Click(14, kVoiceTab, kTabY);
  r.Click(17, 438, 139);               // the first panel's mute box
  r.Click(20, kFontTab, kTabY);
  r.Click(23, 337, 111);               // bold
  r.Click(26, X(16 + 8), Y(40 + 8 + 16));  // the second font of the list
  r.Click(29, kOkX, kButtonsY);
  f.dialog.ShowModal();
  f.Dump("controls");
  const TSystemData& c = SystemConfig();
  EXPECT_EQ(c.FPSLimit, 60);
  EXPECT_EQ(c.BGMVolume, 127);
  EXPECT_EQ(c.ActorMute[0], 1);
  EXPECT_EQ(c.ActorMute[3], 0);
  EXPECT_EQ(c.FontStyle[0], 1);
  EXPECT_EQ(c.FontName[0], "IPAMincho");
  EXPECT_EQ(FontSlot(0).Name(), "IPAMincho") << "font changes are applied at once";
  ASSERT_FALSE(f.rig.host.Transcript().empty());
  EXPECT_EQ(f.rig.host.Transcript().back().kind, "settings");
  EXPECT_EQ(f.rig.host.Transcript().back().answer, "ok");
  EXPECT_EQ(f.dialog.Model().Page(), kSettingsFont) << "the page shown last comes first next time";
  // Golden pictures: the system page as it opens, the voice page with its panels and the
  // font page with its preview.
  ASSERT_GE(r.shown.size(), 28u);
  EXPECT_EQ(test::PictureDigest(r.shown[0]), "45B21FE2A439F1B61F129DA9AD889C1F020A4E546C52C19020DD87F353C00B2E");
  EXPECT_EQ(test::PictureDigest(r.shown[18]), "0D09C03AB09C681034165DD9AA09273C5A003F66E436F1E68E931915A678F9AC");
  EXPECT_EQ(test::PictureDigest(r.shown[28]), "2485C407D411754D6866AD4FF06B043F18A01D044E9308D7EC623F852FBD8F0F");
}

TEST(SettingsForm, CancelAndTheCloseBoxPutTheSettingsBack) {
  for (const bool closeBox : {false, true}) {
    FormRig f;
    SystemConfig().BGMVolume = 200;
    f.rig.Click(2, kVolumeTab, kTabY);
    f.rig.Click(5, X(190), Y(50));  // the slider's left end
    f.rig.Click(8, closeBox ? X(452) : kCancelX, closeBox ? 54 : kButtonsY);
    f.dialog.ShowModal();
    EXPECT_EQ(SystemConfig().BGMVolume, 200) << closeBox;
    EXPECT_EQ(f.rig.host.Transcript().back().answer, closeBox ? "close" : "cancel");
  }
}

// An open list is drawn over the controls below it and holds its items whole inside its
// frame: the list "画面モード" over the list "カラーモード" 34 pixels below it.
TEST(SettingsForm, AnOpenListCoversTheControlsBelowIt) {
  FormRig f;
  f.rig.Click(2, X(270), Y(50));
  f.rig.Click(10, kCancelX, kButtonsY);  // closes the list
  f.rig.Click(12, kCancelX, kButtonsY);
  f.dialog.ShowModal();
  ASSERT_GE(f.rig.shown.size(), 9u);
  const std::vector<uint32_t>& p = f.rig.shown[8];
  auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] & 0xFFFFFF; };
  // The list hangs below the list box (40 + 18), over the next one's frame and its arrow.
  const int inside = X(190 + 160 - 4), top = Y(40 + 18);
  int bottom = top + 1;
  while (bottom < 480 && at(inside, bottom) != 0x7A7A7A) ++bottom;
  ASSERT_GT(bottom, Y(74) + 12) << "the list hangs over the next list's text";
  for (int y = top + 1; y < bottom; ++y) {
    const uint32_t c = at(inside, y);
    EXPECT_TRUE(c == 0xFFFFFF || c == 0xCCE8FF) << "row " << y << ": " << std::hex << c;
  }
  // Nothing but the list's face in the rows above its bottom edge: no item reaches under it.
  for (int x = X(190) + 1; x < X(190 + 160) - 1; ++x) EXPECT_EQ(at(x, bottom - 1), 0xFFFFFFu) << x;
}

// The reset button asks in a box of its own over the dialog; Yes takes the defaults.
TEST(SettingsForm, ResetAsksInItsOwnBox) {
  FormRig f;
  f.dialogs.SetMessageTable([](std::string_view key) {
    return key == "CONFIGRESET_Text" ? std::string("Reset?") : key == "CONFIGRESET_Yes" ? "Yes" : "No";
  });
  DefaultConfig().FPSLimit = 60;
  SystemConfig().FPSLimit = 20;
  f.rig.Click(2, X(80), Y(312));  // "初期設定に戻す"
  f.rig.Click(6, 378, 282);       // Yes in the box
  f.rig.Click(10, kOkX, kButtonsY);
  f.dialog.ShowModal();
  EXPECT_EQ(SystemConfig().FPSLimit, 60);
  const auto& transcript = f.rig.host.Transcript();
  ASSERT_EQ(transcript.size(), 2u);
  EXPECT_EQ(transcript[0].text, "Reset?");
  EXPECT_EQ(transcript[0].answer, "yes");
  EXPECT_EQ(transcript[1].kind, "settings");
}

// The information page's "クリップボードにコピー" puts the environment report on the clipboard.
TEST(SettingsForm, TheInfoPageCopiesItsReportToTheClipboard) {
  FormRig f;
  platform::MemoryClipboard clipboard;
  f.rig.host.SetClipboard(&clipboard);
  f.rig.Click(2, kInfoTab, kTabY);
  f.rig.Click(5, X(108 + 80), Y(302 + 12));
  f.rig.Click(8, kOkX, kButtonsY);
  f.dialog.ShowModal();
  f.rig.host.SetClipboard(nullptr);
  ASSERT_TRUE(clipboard.HasText());
  EXPECT_EQ(clipboard.Text(), f.dialog.EnvironmentReport());
  EXPECT_NE(clipboard.Text().find("Linux"), std::string::npos);
}

// The auto-play preview runs on the clock, 50 ms a step, only while its page shows.
TEST(SettingsForm, TheAutoPlayPreviewRunsWhileItsPageShows) {
  FormRig f;
  f.rig.Click(2, 283, kTabY);            // "メッセージ"
  f.rig.Click(40, kVolumeTab, kTabY);    // away again
  f.rig.Click(70, kOkX, kButtonsY);
  f.dialog.ShowModal();
  // A tab turns as the button is let go: frames 3 to 40 (16 ms apart) show the page, 592 ms
  // after the first of them, 11 steps.
  EXPECT_EQ(f.dialog.Model().PreviewCounter(), 11 * kPreviewTickMs);
}

// "色変更" opens the colour choice over the dialog; its OK stores the colour picked.
TEST(SettingsForm, TheColourChoice) {
  FormRig f;
  f.rig.Click(2, kFontTab, kTabY);
  f.rig.Click(5, X(335), Y(130));  // "色変更"
  f.rig.Click(9, 200 + 150, 124 + 40);  // inside the picker's square
  f.rig.Click(12, 200 + 85, 124 + 227);  // its OK
  f.rig.Click(16, kOkX, kButtonsY);
  f.dialog.ShowModal();
  f.Dump("colour");
  const auto& transcript = f.rig.host.Transcript();
  ASSERT_EQ(transcript.size(), 2u);
  EXPECT_EQ(transcript[0].kind, "colour");
  EXPECT_EQ(transcript[0].answer, "ok");
  EXPECT_NE(SystemConfig().FontStyleColor[0], 0);
  EXPECT_EQ(SystemConfig().FontStyleColor[0] & ~0xFFFFFF, 0);
}

}  // namespace
}  // namespace kel
