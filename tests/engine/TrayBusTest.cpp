// The tray against a real session bus: a private dbus-daemon, a small watcher in a thread
// of the test, and the desktop's calls made from the test's own connection.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "engine/core/TaskTray.h"
#include "platform/dbus/StatusNotifierIcon.h"
#include "platform/headless/NullWindow.h"

namespace kel {
namespace {

// A private session bus, ended with the test.
class PrivateBus {
 public:
  PrivateBus() {
    FILE* out = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out) return;
    char line[512] = {};
    if (std::fgets(line, sizeof line, out)) address_ = line;
    if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    pclose(out);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  bool Running() const { return !address_.empty() && pid_ > 0; }
  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  int pid_ = 0;
};

sd_bus* Connect(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

// The desktop's watcher: takes registrations, in a thread of its own so that the icon's
// blocking registration call is answered.
class Watcher {
 public:
  explicit Watcher(const std::string& address) : bus_(Connect(address)) {
    if (!bus_) return;
    sd_bus_add_object_vtable(bus_, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher", kTable, this);
    if (sd_bus_request_name(bus_, "org.kde.StatusNotifierWatcher", 0) < 0) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20 * 1000);
      }
    });
  }
  ~Watcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  std::set<std::string> Items() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
  }

 private:
  static int OnRegister(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* service = nullptr;
    if (sd_bus_message_read(m, "s", &service) >= 0) {
      auto& self = *static_cast<Watcher*>(userdata);
      std::lock_guard<std::mutex> lock(self.mutex_);
      self.items_.insert(service);
    }
    return sd_bus_reply_method_return(m, "");
  }
  static const sd_bus_vtable kTable[];

  sd_bus* bus_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::set<std::string> items_;
  std::thread thread_;
};

const sd_bus_vtable Watcher::kTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The desktop's side of the calls: each is sent and the tray polled until the answer comes,
// as the game's loop would poll it.
class Desktop {
 public:
  explicit Desktop(const std::string& address) : bus_(Connect(address)) {}
  ~Desktop() {
    if (bus_) sd_bus_flush_close_unref(bus_);
  }
  // Sends the call and pumps the tray until its reply; the reply, or null.
  sd_bus_message* Call(TTaskTray& tray, sd_bus_message* call) {
    reply_ = nullptr;
    sd_bus_call_async(bus_, nullptr, call, OnReply, this, 5 * 1000 * 1000);
    sd_bus_message_unref(call);
    for (int i = 0; i < 500 && !reply_; ++i) {
      tray.Poll();
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      if (!reply_) sd_bus_wait(bus_, 10 * 1000);
    }
    return reply_;
  }
  sd_bus_message* Method(const std::string& service, const char* path, const char* interface, const char* member) {
    sd_bus_message* m = nullptr;
    sd_bus_message_new_method_call(bus_, &m, service.c_str(), path, interface, member);
    return m;
  }
  bool HasOwner(const std::string& name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", name.c_str()) >= 0) {
      sd_bus_message_read(reply, "b", &owned);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned != 0;
  }
  sd_bus* bus() { return bus_; }

 private:
  static int OnReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    static_cast<Desktop*>(userdata)->reply_ = sd_bus_message_ref(m);
    return 0;
  }
  sd_bus* bus_;
  sd_bus_message* reply_ = nullptr;
};

TEST(TrayBus, IconOnASessionBus) {
  if (system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no dbus-daemon on this machine: the tray's bus test needs one (Debian: dbus-daemon)";
  }
  PrivateBus session;
  ASSERT_TRUE(session.Running()) << "dbus-daemon did not start";
  auto watcher = std::make_unique<Watcher>(session.Address());
  Desktop desktop(session.Address());
  ASSERT_NE(desktop.bus(), nullptr);

  platform::NullWindow window;
  window.Open(320, 240);
  auto icon = platform::MakeStatusNotifierIcon("applications-games");
  TTaskTray tray(window, icon.get(), "\x83\x51\x81\x5B\x83\x80");  // "ゲーム"
  int chosen = -1;
  tray.SetPopupMenu({"\x95\x5C\x8E\xA6"}, [&](int item) { chosen = item; });
  tray.CheckMinimized(false);

  // Mode 2: the icon registers with the watcher under its own name.
  tray.SetMode(2);
  ASSERT_TRUE(tray.IconShown());
  ASSERT_EQ(watcher->Items().size(), 1u);
  const std::string item = *watcher->Items().begin();
  EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item;

  // The desktop reads the title in UTF-8.
  sd_bus_message* get = desktop.Method(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
  sd_bus_message_append(get, "ss", "org.kde.StatusNotifierItem", "Title");
  sd_bus_message* reply = desktop.Call(tray, get);
  ASSERT_NE(reply, nullptr);
  const char* title = nullptr;
  ASSERT_GE(sd_bus_message_read(reply, "v", "s", &title), 0);
  EXPECT_STREQ(title, "ゲーム");
  sd_bus_message_unref(reply);

  // Minimised, the window leaves the desktop; a click on the icon brings it back.
  tray.CheckMinimized(true);
  EXPECT_TRUE(window.Hidden());
  sd_bus_message* activate = desktop.Method(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
  sd_bus_message_append(activate, "ii", 5, 6);
  sd_bus_message_unref(desktop.Call(tray, activate));
  EXPECT_FALSE(window.Hidden());
  tray.CheckMinimized(false);

  // The menu as the desktop draws it, and a click on its item.
  sd_bus_message* layout = desktop.Method(item, "/MenuBar", "com.canonical.dbusmenu", "GetLayout");
  sd_bus_message_append(layout, "iias", 0, -1, 0);
  reply = desktop.Call(tray, layout);
  ASSERT_NE(reply, nullptr);
  uint32_t revision = 0;
  int rootId = -1, childId = -1;
  const char* key = nullptr;
  const char* label = nullptr;
  ASSERT_GE(sd_bus_message_read(reply, "u", &revision), 0);
  ASSERT_GE(sd_bus_message_enter_container(reply, 'r', "ia{sv}av"), 0);
  ASSERT_GE(sd_bus_message_read(reply, "i", &rootId), 0);
  ASSERT_GE(sd_bus_message_skip(reply, "a{sv}"), 0);
  ASSERT_GE(sd_bus_message_enter_container(reply, 'a', "v"), 0);
  ASSERT_GE(sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)"), 0);
  ASSERT_GE(sd_bus_message_enter_container(reply, 'r', "ia{sv}av"), 0);
  ASSERT_GE(sd_bus_message_read(reply, "i", &childId), 0);
  ASSERT_GE(sd_bus_message_read(reply, "a{sv}", 1, &key, "s", &label), 0);
  EXPECT_EQ(rootId, 0);
  EXPECT_EQ(childId, 1);
  EXPECT_STREQ(key, "label");
  EXPECT_STREQ(label, "表示");
  sd_bus_message_unref(reply);
  sd_bus_message* event = desktop.Method(item, "/MenuBar", "com.canonical.dbusmenu", "Event");
  sd_bus_message_append(event, "isvu", childId, "clicked", "i", 0, 0u);
  sd_bus_message_unref(desktop.Call(tray, event));
  EXPECT_EQ(chosen, 0);

  // A new watcher (the desktop restarted) gets the icon again.
  watcher.reset();
  watcher = std::make_unique<Watcher>(session.Address());
  for (int i = 0; i < 500 && watcher->Items().empty(); ++i) {
    tray.Poll();
    sd_bus_wait(desktop.bus(), 10 * 1000);
  }
  EXPECT_EQ(watcher->Items(), std::set<std::string>{item});

  // Mode 0 takes the icon off the bus.
  tray.SetMode(0);
  EXPECT_FALSE(tray.IconShown());
  EXPECT_FALSE(desktop.HasOwner(item));

  // Without a watcher the icon cannot show, and a minimised window stays on the desktop.
  watcher.reset();
  tray.SetMode(2);
  EXPECT_FALSE(tray.IconShown());
  tray.CheckMinimized(true);
  EXPECT_FALSE(window.Hidden());
}

TEST(TrayBus, NoSessionBusMeansNoIcon) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kel-test-bus", 1);
  auto icon = platform::MakeStatusNotifierIcon("applications-games");
  EXPECT_FALSE(icon->Show("x"));
  platform::TrayEvent event;
  EXPECT_FALSE(icon->PollEvent(event));
}

}  // namespace
}  // namespace kel
