#include "engine/core/TaskTray.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Form1.h"
#include "foundation/SystemData.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/VirtualClock.h"

namespace kel {
namespace {

// An icon that a notification area takes, or not, and whose events the test sends.
class FakeIcon : public platform::TrayIcon {
 public:
  bool Show(std::string_view tip) override {
    ++shows;
    this->tip = tip;
    shown = hostPresent;
    return shown;
  }
  void Hide() override { shown = false; }
  void SetMenu(std::vector<std::string> captions) override { menu = std::move(captions); }
  bool PollEvent(platform::TrayEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.erase(events.begin());
    return true;
  }
  bool hostPresent = true, shown = false;
  int shows = 0;
  std::string tip;
  std::vector<std::string> menu;
  std::vector<platform::TrayEvent> events;
};

struct TrayRig {
  TrayRig() {
    window.Open(320, 240);
    tray.SetMinimizeChange([this](bool m) { changes.push_back(m); });
    tray.CheckMinimized(false);  // the first look at the window
  }
  platform::NullWindow window;
  FakeIcon icon;
  TTaskTray tray{window, &icon, "game"};
  std::vector<bool> changes;
};

// For each mode, with and without a notification area: the icon and the window after the
// mode is set, after a minimise and after the restore.
TEST(TaskTray, ModeTable) {
  struct Row {
    uint8_t mode;
    bool host;
    bool iconSet, iconMin, hiddenMin, iconRestored;
  } rows[] = {
      {0, true, false, false, false, false},
      {1, true, true, true, false, true},
      {2, true, true, true, true, true},
      {3, true, false, true, true, false},
      // With no notification area, a window never leaves the desktop: it could not come back.
      {2, false, false, false, false, false},
      {3, false, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(row.mode) << (row.host ? "" : " without a host"));
    TrayRig rig;
    rig.icon.hostPresent = row.host;
    rig.tray.SetMode(row.mode);
    EXPECT_EQ(rig.icon.shown, row.iconSet);
    EXPECT_EQ(rig.tray.IconShown(), row.iconSet);
    rig.tray.CheckMinimized(true);
    EXPECT_EQ(rig.icon.shown, row.iconMin);
    EXPECT_EQ(rig.window.Hidden(), row.hiddenMin);
    rig.tray.CheckMinimized(false);
    EXPECT_EQ(rig.icon.shown, row.iconRestored);
    EXPECT_FALSE(rig.window.Hidden());
    // The form hears the change of state once each way (the first look: not minimised).
    EXPECT_EQ(rig.changes, (std::vector<bool>{false, true, false}));
  }
}

TEST(TaskTray, ClicksMenuAndRestartsOfTheHost) {
  TrayRig rig;
  int chosen = -1;
  rig.tray.SetPopupMenu({"\x95\x5C\x8E\xA6"}, [&](int item) { chosen = item; });
  EXPECT_EQ(rig.icon.menu, (std::vector<std::string>{"\x95\x5C\x8E\xA6"}));
  rig.tray.SetMode(2);
  rig.window.Push({platform::EventKind::Minimized});
  platform::Event e;
  rig.window.PollEvent(e);
  rig.tray.CheckMinimized(true);
  ASSERT_TRUE(rig.window.Hidden());
  // A click on the icon shows and restores the window.
  rig.icon.events.push_back({platform::TrayEvent::Activate, 10, 20});
  rig.tray.Poll();
  EXPECT_FALSE(rig.window.Hidden());
  EXPECT_FALSE(rig.window.IsMinimized());
  rig.icon.events.push_back({platform::TrayEvent::MenuItem, 0, 0, 0});
  rig.icon.events.push_back({platform::TrayEvent::ContextMenu, 5, 5});
  rig.tray.Poll();
  EXPECT_EQ(chosen, 0);
  // A new notification area gets the icon again; in mode 0 it gets none.
  const int shows = rig.icon.shows;
  rig.icon.shown = false;
  rig.icon.events.push_back({platform::TrayEvent::HostRestarted});
  rig.tray.Poll();
  EXPECT_TRUE(rig.icon.shown);
  EXPECT_EQ(rig.icon.shows, shows + 1);
  rig.tray.SetMode(0);
  rig.icon.events.push_back({platform::TrayEvent::HostRestarted});
  rig.tray.Poll();
  EXPECT_FALSE(rig.icon.shown);
  // A notification area that was missing when the icon was wanted takes it once it comes.
  rig.icon.hostPresent = false;
  rig.tray.SetMode(1);
  EXPECT_FALSE(rig.tray.IconShown());
  rig.icon.hostPresent = true;
  rig.icon.events.push_back({platform::TrayEvent::HostRestarted});
  rig.tray.Poll();
  EXPECT_TRUE(rig.tray.IconShown());
}

TEST(TaskTray, TipIsTheTitleCutTo127Bytes) {
  platform::NullWindow window;
  FakeIcon icon;
  TTaskTray tray(window, &icon, std::string(300, 'a'));
  tray.SetMode(1);
  EXPECT_EQ(icon.tip, std::string(127, 'a'));
}

// An engine that only counts the minimise changes it hears.
class QuietEngine : public EngineCore {
 public:
  bool StartUp() override { return true; }
  int Step() override { return 0; }
  void Repaint() override {}
  bool CloseQuery(bool) override { return true; }
  void ActiveChange(bool) override {}
  void MinimizeChange(bool m) override { changes.push_back(m); }
  std::vector<bool> changes;
};

// The form makes its tray at start-up, takes the mode from the settings on each tick, and
// passes the window's minimise events through it.
TEST(TaskTray, TheFormDrivesItsTray) {
  platform::NullWindow window;
  platform::VirtualClock clock;
  window.Open(320, 240);
  FakeIcon icon;
  auto engine = std::make_unique<QuietEngine>();
  QuietEngine& seen = *engine;
  const int32_t savedMode = SystemConfig().TaskTrayMode;
  SystemConfig().TaskTrayMode = 0x103;  // the low byte counts
  {
    TForm1 form(window, clock, std::move(engine));
    form.SetTrayIcon(&icon);
    EXPECT_EQ(form.TaskTray(), nullptr);
    form.EngineTick();
    ASSERT_NE(form.TaskTray(), nullptr);
    EXPECT_EQ(icon.menu, (std::vector<std::string>{"\x95\x5C\x8E\xA6"}));
    form.EngineTick();
    EXPECT_EQ(form.TaskTray()->Mode(), 3);
    form.Dispatch({platform::EventKind::Minimized});
    EXPECT_TRUE(icon.shown);
    EXPECT_TRUE(window.Hidden());
    // The menu's item brings the window back.
    icon.events.push_back({platform::TrayEvent::MenuItem, 0, 0, 0});
    form.TaskTray()->Poll();
    EXPECT_FALSE(window.Hidden());
    form.Dispatch({platform::EventKind::Restored});
    EXPECT_FALSE(icon.shown);
    EXPECT_EQ(seen.changes, (std::vector<bool>{true, false}));
  }
  EXPECT_FALSE(icon.shown);
  SystemConfig().TaskTrayMode = savedMode;
}

}  // namespace
}  // namespace kel
