// Full-screen mode choice over fake screens, and the fallback to a window.

#include "graphics/DirectXPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/VirtualClock.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::DisplayMode;

// Checks how the full-screen mode is chosen and applied over a headless window that offers made-up
// display modes. FindBestModeIn and AspectFrame are tested as plain functions through tables. A
// fixture then starts a TDDDD7 over a NullWindow and drives a TDirectXPack through
// ToggleFullScreen and ApplyScreenMode. Each test reads the chosen size, the placement on the
// desktop, the global SystemConfig and the message keys the pack reports. Modes gives every fake
// mode one depth and a 60 Hz rate, so entries differ only in size. The desktop size is
// process-wide state, which one test has to skip around.
std::vector<DisplayMode> Modes(std::initializer_list<std::pair<int, int>> sizes, int depth = 32) {
  std::vector<DisplayMode> modes;
  for (auto [w, h] : sizes) modes.push_back({w, h, depth, 60});
  return modes;
}

// One row of the mode table: the inputs to FindBestModeIn in its argument order, then the width
// and height it must write, with 0 x 0 meaning no mode fits.
struct BestModeCase {
  const char* name;
  std::vector<DisplayMode> modes;
  int aspectWidth, aspectHeight, screenWidth, screenHeight;
  int width, height;
};

TEST(FindBestMode, Table) {
  const auto common = Modes({{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}});
  const auto noWide = Modes({{640, 480}, {800, 600}, {1024, 768}});
  // Each expectation follows from comparing aspects as truncated hundredths, then keeping the
  // smallest-area mode that holds the game. In the first row 1920:1080 gives 177. Of the common
  // modes only 1280 x 720 and 1920 x 1080 give 177 and hold 800 x 600, and the smaller area wins.
  const std::vector<BestModeCase> cases = {
      {"16:9 desktop picks the smaller wide mode", common, 1920, 1080, 800, 600, 1280, 720},
      {"4:3 picks the smallest 4:3 mode holding the game", common, 4, 3, 800, 600, 800, 600},
      {"4:3 for a 1024-wide game", common, 800, 600, 1024, 700, 1024, 768},
      {"16:9 absent from the list", noWide, 1920, 1080, 800, 600, 0, 0},
      {"16:10 never matches 16:9 (160 against 177)", common, 16, 10, 800, 600, 0, 0},
      {"16:10 modes", Modes({{1280, 800}, {1440, 900}, {1680, 1050}}), 1920, 1200, 1300, 600, 1440, 900},
      {"5:4 (125) does not match 4:3 (133)", Modes({{1280, 1024}}), 4, 3, 800, 600, 0, 0},
      {"aspect height 0 stands for 4:3", common, 0, 0, 640, 480, 640, 480},
      {"game larger than every mode", common, 4, 3, 2000, 1500, 0, 0},
      {"equal areas: the first listed stays", Modes({{1280, 960}, {1280, 960}}), 4, 3, 0, 0, 1280, 960},
      {"area not below 2^24 never wins", Modes({{4800, 3600}}), 4, 3, 0, 0, 0, 0},
      {"zero and negative modes are skipped", Modes({{0, 0}, {800, 0}, {-4, -3}, {800, 600}}), 4, 3, 0, 0, 800,
       600},
      {"huge aspect", common, 2147483647, 1, 0, 0, 0, 0},
      {"negative aspect matches nothing", common, -4, 3, 0, 0, 0, 0},
      // 23/20 in single precision is 1.14999998; times 100 truncates to 114 when the product
      // keeps its precision (rounded to single it would be 115 and miss 1149:1000).
      {"ratio just below a hundredth", Modes({{1149, 1000}}), 23, 20, 0, 0, 1149, 1000},
  };
  for (const auto& c : cases) {
    // Both outputs start at -1, so a call that leaves them untouched fails even the rows expecting
    // 0.
    int w = -1, h = -1;
    FindBestModeIn(c.modes, c.aspectWidth, c.aspectHeight, c.screenWidth, c.screenHeight, w, h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

// 511 useless 1000 x 1 modes push the 4:3 mode to index 511, one past what is searched, so nothing
// is found. Erasing one moves it to index 510, where it is chosen.
TEST(FindBestMode, OnlyTheFirst511ModesCount) {
  std::vector<DisplayMode> modes = Modes({{1024, 768}});
  modes.insert(modes.begin(), 511, DisplayMode{1000, 1, 32, 60});
  int w = 0, h = 0;
  FindBestModeIn(modes, 4, 3, 0, 0, w, h);
  EXPECT_EQ(w, 0);
  modes.erase(modes.begin());
  FindBestModeIn(modes, 4, 3, 0, 0, w, h);
  EXPECT_EQ(w, 1024);
}

TEST(DesktopSize, TakenFromTheScreenWhenTheStartRecordedNone) {
  // The desktop size is global for the process and is filled only while none is recorded, so an
  // earlier SetDesktopSize would make this check meaningless.
  if (DesktopWidth() != 0) GTEST_SKIP() << "another test of this process recorded a desktop size";
  platform::NullWindow window;
  window.SetDisplay({{1280, 1024, 32, 60}}, 1280, 1024, 60);
  platform::VirtualClock clock;
  TDDDD7 ddraw(window, clock);
  // Building the pack, here with no message callback, records the desktop size: the 1280 x 1024
  // the window reports.
  TDirectXPack pack(ddraw, nullptr);
  EXPECT_EQ(DesktopWidth(), 1280);
  EXPECT_EQ(DesktopHeight(), 1024);
}

TEST(DesktopSize, SmallSizesAreIgnored) {
  // A later call with a width of 300 does not replace the recorded 1920 x 1080, while 320 x 240
  // does. The value stays for the rest of the process, which is why the desktop test above skips
  // when one is already set.
  SetDesktopSize(1920, 1080);
  SetDesktopSize(300, 1000);
  EXPECT_EQ(DesktopWidth(), 1920);
  SetDesktopSize(320, 240);
  EXPECT_EQ(DesktopWidth(), 320);
  EXPECT_EQ(DesktopHeight(), 240);
}

// Starts each test from the same configuration: an 800 x 600 game, 4:3 asked, windowed. Members
// are built in declaration order, so window and clock exist before ddraw and ddraw before pack.
// messages also exists before the callback that pack stores, which appends each reported key to
// it.
class DirectXPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorLogFolder(logFolder.path());
    InitSystemConfig();
    TSystemData& c = SystemConfig();
    c.ScreenWidth = 800;
    c.ScreenHeight = 600;
    c.ColorMode = 1;
    c.ManualAspectMode = 0;
    c.AspectWidth = 4;
    c.AspectHeight = 3;
    c.NoChangeSizeFullScreenMode = 0;
    c.FullScreen = 0;
  }
  // The display is set before TryInitialize, so the fake modes and desktop are what the component
  // finds. The desktop size is also recorded globally.
  void Start(std::vector<DisplayMode> modes, int desktopWidth, int desktopHeight) {
    window.SetDisplay(std::move(modes), desktopWidth, desktopHeight, 60);
    window.Open(640, 480);
    SetDesktopSize(desktopWidth, desktopHeight);
    ddraw.InitialScreenWidth = 800;
    ddraw.InitialScreenHeight = 600;
    ASSERT_TRUE(ddraw.TryInitialize());
  }

  test::TempDir logFolder;
  platform::NullWindow window;
  platform::VirtualClock clock;
  TDDDD7 ddraw{window, clock};
  std::vector<std::string> messages;
  TDirectXPack pack{ddraw, [this](std::string_view key) { messages.emplace_back(key); }};
};

TEST_F(DirectXPackTest, ToggleGoesFullScreenAtTheChosenSizeAndBack) {
  // With a 16:9 desktop and no manual aspect, the 800 x 600 game gets the smallest 16:9 mode
  // holding it, 1280 x 720, scaled to fill the desktop.
  Start(Modes({{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}}), 1920, 1080);
  int before = 0, after = 0;
  pack.OnBeforeScreenChange = [&] { ++before; };
  pack.OnAfterScreenChange = [&] { EXPECT_TRUE(pack.ScreenModeApplied); ++after; };
  EXPECT_TRUE(pack.ToggleFullScreen());
  EXPECT_TRUE(window.IsFullScreen());
  EXPECT_EQ(ddraw.CurrentWidth(), 1280);
  EXPECT_EQ(ddraw.CurrentHeight(), 720);
  EXPECT_EQ(pack.AppliedFullScreen, 1);
  // The 1280 x 720 picture fills the 1920 x 1080 desktop.
  platform::Placement p = ddraw.GetPlacement();
  EXPECT_EQ(p.width, 1920);
  EXPECT_EQ(p.height, 1080);
  EXPECT_EQ(window.FrameWidth(), 1280);  // cleared and shown

  // Toggling back restores the 800 x 600 window and writes 0 into the configuration. Each toggle
  // fires each callback once and raises no message.
  EXPECT_TRUE(pack.ToggleFullScreen());
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(ddraw.CurrentWidth(), 800);
  EXPECT_EQ(window.Width(), 800);
  EXPECT_EQ(SystemConfig().FullScreen, 0);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirectXPackTest, ManualAspectUsesTheConfiguredAspect) {
  Start(Modes({{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}}), 1920, 1080);
  SystemConfig().ManualAspectMode = 1;
  SystemConfig().FullScreen = 1;
  // With ManualAspectMode set, the configured 4:3 replaces the desktop's 16:9, so the exact 800 x
  // 600 mode is taken. Height 1080 gives width 1080 * 4 / 3 = 1440, placed at (1920 - 1440) / 2 =
  // 240.
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_EQ(ddraw.CurrentWidth(), 800);
  EXPECT_EQ(ddraw.CurrentHeight(), 600);
  // Pillar-boxed: 800 x 600 scaled to 1440 x 1080, centred.
  platform::Placement p = ddraw.GetPlacement();
  EXPECT_EQ(p.x, 240);
  EXPECT_EQ(p.width, 1440);
}

TEST(AspectFrame, Table) {
  struct Case {
    const char* name;
    int aspectWidth, aspectHeight, screenWidth, screenHeight, width, height;
  };
  // The frame is the smallest one of the asked aspect that holds the screen, with a fraction
  // pushing the long side up. For 16:9 over 800 x 600, 600 * 16 / 9 = 1066.67 becomes 1067. A 0 x
  // 0 screen, counted as 1 x 1, needs 1.33 for 4:3, which becomes 2. Negative aspects and frames
  // past the largest picture give 0 x 0.
  const Case cases[] = {
      {"the game's own aspect", 800, 600, 640, 480, 640, 480},
      {"a wider frame", 16, 9, 800, 600, 1067, 600},
      {"a taller frame", 4, 3, 1280, 720, 1280, 960},
      {"5:4 around 4:3", 5, 4, 800, 600, 800, 640},
      {"aspect height 0 stands for 4:3", 0, 0, 1280, 720, 1280, 960},
      {"a screen size of 0 counts as 1", 4, 3, 0, 0, 2, 1},
      {"negative aspect", -4, 3, 800, 600, 0, 0},
      {"past the largest picture", 100000, 1, 800, 600, 0, 0},
      {"huge aspect without overflow", 2147483647, 2147483647, 4096, 4096, 4096, 4096},
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    AspectFrame(c.aspectWidth, c.aspectHeight, c.screenWidth, c.screenHeight, w, h);
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

// A screen that offers only its own mode (Xvfb, Wayland, many virtual machines): full
// screen covers it all the same, with a frame of the asked aspect scaled onto it.
TEST_F(DirectXPackTest, AScreenOfOneModeShowsAFrameOfTheAspect) {
  struct Case {
    const char* name;
    int manualAspectMode, aspectWidth, aspectHeight, screenWidth, screenHeight;
    int width, height;  // the picture
    int x, placedWidth;  // where it lands on the 1280 x 800 desktop
  };
  // With the defaults, 800:600 on the 800-high desktop makes a frame 1067 wide, placed at (1280 -
  // 1067) / 2 = 106; 5:4 gives 1000 wide at 140. With ManualAspectMode 0, the single 1280 x 800
  // mode is the picture. A 1600 x 1200 game gets the 16:10 frame 1920 x 1200, scaled down onto the
  // desktop.
  const Case cases[] = {
      {"the defaults: 4:3 around a 640 x 480 game", 1, 800, 600, 640, 480, 640, 480, 106, 1067},
      {"5:4 asked", 1, 5, 4, 800, 600, 800, 640, 140, 1000},
      {"the desktop's aspect", 0, 4, 3, 640, 480, 1280, 800, 0, 1280},
      {"a game larger than the desktop, desktop aspect", 0, 4, 3, 1600, 1200, 1920, 1200, 0, 1280},
  };
  // Started once: the cases run in order on the same pack and window, each reapplied while the
  // previous one is still full screen.
  Start(Modes({{1280, 800}}), 1280, 800);
  for (const Case& c : cases) {
    TSystemData& config = SystemConfig();
    config.ManualAspectMode = c.manualAspectMode;
    config.AspectWidth = c.aspectWidth;
    config.AspectHeight = c.aspectHeight;
    config.ScreenWidth = c.screenWidth;
    config.ScreenHeight = c.screenHeight;
    config.FullScreen = 1;
    EXPECT_TRUE(pack.ApplyScreenMode()) << c.name;
    EXPECT_TRUE(window.IsFullScreen()) << c.name;
    EXPECT_EQ(config.FullScreen, 1) << c.name;
    EXPECT_EQ(ddraw.CurrentWidth(), c.width) << c.name;
    EXPECT_EQ(ddraw.CurrentHeight(), c.height) << c.name;
    const platform::Placement p = ddraw.GetPlacement();
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.width, c.placedWidth) << c.name;
  }
  EXPECT_TRUE(messages.empty());
}

// Only a screen that truly cannot be covered keeps the message and the window.
TEST_F(DirectXPackTest, AnAspectNoPictureCanHoldFallsBackToTheWindowWithAMessage) {
  Start(Modes({{1280, 1024}}), 1280, 1024);
  SystemConfig().ManualAspectMode = 1;
  SystemConfig().AspectWidth = 100000;  // a frame past the largest picture
  SystemConfig().AspectHeight = 1;
  SystemConfig().FullScreen = 1;
  // ApplyScreenMode still returns true because the windowed fallback works. The pack reports
  // FullScreenError once and puts the configuration back to windowed.
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_EQ(messages, std::vector<std::string>{"FullScreenError"});
  EXPECT_FALSE(window.IsFullScreen());
  EXPECT_EQ(SystemConfig().FullScreen, 0);
  EXPECT_EQ(pack.AppliedFullScreen, 0);
  EXPECT_EQ(ddraw.CurrentWidth(), 800);
}

TEST_F(DirectXPackTest, NoChangeSizeModeUsesTheDesktopOrRefusesAGameTooLarge) {
  Start(Modes({{1024, 768}}), 1024, 768);
  SystemConfig().NoChangeSizeFullScreenMode = 1;
  SystemConfig().FullScreen = 5;  // any non-zero value means full screen
  EXPECT_TRUE(pack.ApplyScreenMode());
  // The value is normalised to 1. With size changes off, the picture is the desktop's 1024 x 768
  // rather than a mode chosen for 800 x 600.
  EXPECT_EQ(SystemConfig().FullScreen, 1);
  EXPECT_EQ(ddraw.CurrentWidth(), 1024);
  EXPECT_EQ(ddraw.CurrentHeight(), 768);

  SystemConfig().ScreenWidth = 1280;
  // A 1280-wide game cannot fit the 1024-wide desktop without a size change, so the pack reports
  // FullScreenSmallSizeError and opens a 1280-wide window instead.
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_EQ(messages, std::vector<std::string>{"FullScreenSmallSizeError"});
  EXPECT_EQ(ddraw.CurrentWidth(), 1280);
  EXPECT_FALSE(window.IsFullScreen());
}

TEST_F(DirectXPackTest, ColourDepthDoesNotLimitFullScreen) {
  Start(Modes({{800, 600}}, 24), 800, 600);
  SystemConfig().ColorMode = 0;  // 16 or 15 bits asked; the screen has only 24
  SystemConfig().FullScreen = 1;
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(window.IsFullScreen());
}

TEST_F(DirectXPackTest, OutOfRangeScreenSizesAreCorrectedFirst) {
  Start(Modes({{800, 600}}), 800, 600);
  // Neither 5000 nor -1 is kept: both are replaced by 800 x 600 before the mode is applied, and
  // the window follows the corrected size.
  SystemConfig().ScreenWidth = 5000;
  SystemConfig().ScreenHeight = -1;
  EXPECT_TRUE(pack.ApplyScreenMode());
  EXPECT_EQ(SystemConfig().ScreenWidth, 800);
  EXPECT_EQ(SystemConfig().ScreenHeight, 600);
  EXPECT_EQ(window.Width(), 800);
}

TEST_F(DirectXPackTest, ADeviceThatRefusesEverythingIsReportedNotHidden) {
  Start(Modes({{800, 600}}), 800, 600);
  // From here every call to the fake window fails, so the full-screen attempt and then the
  // windowed fallback both fail.
  window.SetFailing(true);
  SystemConfig().FullScreen = 1;
  EXPECT_FALSE(pack.ApplyScreenMode());
  // Full screen refused, then the window too.
  EXPECT_EQ(messages, (std::vector<std::string>{"FullScreenError", "DirectDrawERROR"}));
  EXPECT_EQ(SystemConfig().FullScreen, 0);
  // The display stays down, so Present fails until ResetDisplay succeeds once the window works
  // again.
  EXPECT_FALSE(ddraw.Present());
  window.SetFailing(false);
  EXPECT_TRUE(ddraw.ResetDisplay());
  EXPECT_TRUE(ddraw.Present());
}

}  // namespace
}  // namespace kel
