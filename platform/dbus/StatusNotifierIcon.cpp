/*
 * Exposes a notification-area icon on the user's D-Bus session bus through the StatusNotifierItem
 * and dbusmenu interfaces. The constructor opens the bus, serves both objects with this instance
 * as callback data, and watches NameOwnerChanged. Show claims a per-process bus name and registers
 * it with the watcher; Hide releases the name, which the watcher takes as removal. Incoming calls
 * are only dispatched while PollEvent processes the bus; their handlers push TrayEvents into a
 * bounded queue that PollEvent then hands out one at a time. Once the connection fails or is
 * dropped, bus_ is null and every method returns false or does nothing.
 */
#include "platform/dbus/StatusNotifierIcon.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "platform/Cp932.h"

namespace kel::platform {
namespace {

// Serves as both the bus name and the interface name of the registration call in Show.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// How long the watcher may take to answer a registration: a desktop that hangs must not
// freeze the game for long.
constexpr uint64_t kRegisterTimeoutUs = 1000 * 1000;
// Messages taken per poll, so a flooding peer cannot keep the game from its frame.
constexpr int kMessagesPerPoll = 64;
// Push drops events beyond this many until PollEvent drains the queue, so a 65th click arriving
// before the game polls is lost.
constexpr size_t kMaxPendingEvents = 64;

class StatusNotifierIcon : public TrayIcon {
 public:
  // When any set-up step fails, bus_ ends up null and the icon stays inert: Show returns false,
  // and SetMenu only records the captions.
  explicit StatusNotifierIcon(std::string iconName) : iconName_(std::move(iconName)) {
    if (sd_bus_open_user(&bus_) < 0) {
      bus_ = nullptr;
      return;
    }
    // Every item is ours alone: the pid keeps two copies of a program apart.
    name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // `this` is the userdata of both vtables and the signal match, so the object must not move
    // while the bus lives; copying is deleted and the factory keeps it on the heap.
    if (sd_bus_add_object_vtable(bus_, nullptr, kItemPath, kItemInterface, kItemTable, this) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, kMenuPath, kMenuInterface, kMenuTable, this) < 0 ||
        sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, this) < 0) {
      Drop();
    }
  }
  // Hide runs before Drop so the name release is flushed while the connection is still open.
  ~StatusNotifierIcon() override {
    Hide();
    Drop();
  }
  StatusNotifierIcon(const StatusNotifierIcon&) = delete;
  StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

  // The tip is stored before anything can fail, so Title and ToolTip answer with it whenever they
  // are asked. The name is requested only once; a later Show while it is still owned just
  // registers again.
  bool Show(std::string_view cp932Tip) override {
    if (!bus_) return false;
    tip_ = Cp932ToUtf8(cp932Tip);
    if (!ownsName_) {
      if (sd_bus_request_name(bus_, name_.c_str(), 0) < 0) return false;
      ownsName_ = true;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus_, &call, kWatcherName, "/StatusNotifierWatcher",
                                           kWatcherName, "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_bus_message_append(call, "s", name_.c_str());
    // A session without a watcher answers at once instead of starting one.
    if (r >= 0) r = sd_bus_message_set_auto_start(call, 0);
    // Blocks the calling thread for at most kRegisterTimeoutUs while the watcher answers.
    if (r >= 0) r = sd_bus_call(bus_, call, kRegisterTimeoutUs, &error, &reply);
    // The error and both messages are released whatever r is; unreferencing a null message does
    // nothing.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    // Releasing the name here lets a later Show request it again from scratch.
    if (r < 0) {
      Hide();
      return false;
    }
    return true;
  }

  void Hide() override {
    // The watcher drops an item whose name leaves the bus.
    if (bus_ && ownsName_) {
      sd_bus_release_name(bus_, name_.c_str());
      sd_bus_flush(bus_);
    }
    ownsName_ = false;
  }

  // Raising the revision and emitting LayoutUpdated with parent 0 (the root) tells a host to fetch
  // the whole layout again through GetLayout.
  void SetMenu(std::vector<std::string> cp932Captions) override {
    menu_.clear();
    for (const std::string& caption : cp932Captions) menu_.push_back(Cp932ToUtf8(caption));
    ++revision_;
    if (bus_) sd_bus_emit_signal(bus_, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", revision_, 0);
  }

  // Processes at most kMessagesPerPoll messages and stops as soon as one of them queues an event,
  // or when sd_bus_process returns 0 because nothing more is waiting. If the queue already holds
  // events, the bus is not touched and the oldest event is returned.
  bool PollEvent(TrayEvent& event) override {
    for (int i = 0; bus_ && events_.empty() && i < kMessagesPerPoll; ++i) {
      const int r = sd_bus_process(bus_, nullptr);
      if (r < 0) {
        // The bus went away: no icon can show until the program starts again.
        ownsName_ = false;
        Drop();
      }
      if (r <= 0) break;
    }
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
  }

 private:
  // Flushes pending outgoing messages, such as a name release, before closing the connection.
  void Drop() {
    if (bus_) sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
  }
  void Push(const TrayEvent& event) {
    if (events_.size() < kMaxPendingEvents) events_.push_back(event);
  }
  static StatusNotifierIcon& Self(void* userdata) { return *static_cast<StatusNotifierIcon*>(userdata); }

  // The reply is sent even when the coordinates cannot be read, so the caller is never left
  // waiting.
  static int OnActivate(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int x = 0, y = 0;
    if (sd_bus_message_read(m, "ii", &x, &y) >= 0) Self(userdata).Push({TrayEvent::Activate, x, y});
    return sd_bus_reply_method_return(m, "");
  }
  static int OnContextMenu(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int x = 0, y = 0;
    if (sd_bus_message_read(m, "ii", &x, &y) >= 0) Self(userdata).Push({TrayEvent::ContextMenu, x, y});
    return sd_bus_reply_method_return(m, "");
  }
  static int OnIgnored(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

  // A non-empty new owner means a watcher appeared or was replaced; the new watcher knows nothing
  // of this item, so HostRestarted asks the game to Show again. Returning 0 lets other handlers
  // see the signal too.
  static int OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    if (std::strcmp(name, kWatcherName) == 0 && after[0] != '\0') {
      Self(userdata).Push({TrayEvent::HostRestarted});
    }
    return 0;
  }

  static int String(sd_bus_message* reply, const char* text) { return sd_bus_message_append(reply, "s", text); }
  // Answers each item property from the current fields; a name it does not know gives -ENOENT.
  static int GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                         void* userdata, sd_bus_error*) {
    StatusNotifierIcon& self = Self(userdata);
    const std::string_view p(property);
    if (p == "Category") return String(reply, "ApplicationStatus");
    if (p == "Id") return String(reply, "kelplayer");
    if (p == "Title") return String(reply, self.tip_.c_str());
    if (p == "Status") return String(reply, "Active");
    if (p == "IconName") return String(reply, self.iconName_.c_str());
    if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
    // With no captions the host is pointed at "/NO_DBUSMENU" rather than at the menu object.
    if (p == "Menu") return sd_bus_message_append(reply, "o", self.menu_.empty() ? "/NO_DBUSMENU" : kMenuPath);
    if (p == "IconPixmap") return sd_bus_message_append(reply, "a(iiay)", 0);
    // The tip: icon name, no pictures, title, no description.
    if (p == "ToolTip") return sd_bus_message_append(reply, "(sa(iiay)ss)", "", 0, self.tip_.c_str(), "");
    return -ENOENT;
  }

  // The menu's layout: the root (id 0) with one child per item (ids from 1).
  static int AppendItem(sd_bus_message* reply, int id, const std::string& label) {
    int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(reply, "i", id);
    if (r >= 0) {
      r = id == 0 ? sd_bus_message_append(reply, "a{sv}", 1, "children-display", "s", "submenu")
                  : sd_bus_message_append(reply, "a{sv}", 1, "label", "s", label.c_str());
    }
    return r < 0 ? r : 0;
  }
  // The requested parent, depth and property names are ignored, so the whole tree is always sent.
  // For captions {"Open", "Quit"} the reply holds the revision, root 0, and children 1 "Open" and
  // 2 "Quit", each with an empty children array.
  static int OnGetLayout(sd_bus_message* m, void* userdata, sd_bus_error*) {
    StatusNotifierIcon& self = Self(userdata);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_append(reply, "u", self.revision_);
    if (r >= 0) r = AppendItem(reply, 0, {});
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
    for (size_t i = 0; r >= 0 && i < self.menu_.size(); ++i) {
      r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
      if (r >= 0) r = AppendItem(reply, static_cast<int>(i) + 1, self.menu_[i]);
      if (r >= 0) r = sd_bus_message_append(reply, "av", 0);
      if (r >= 0) r = sd_bus_message_close_container(reply);  // the item's struct
      if (r >= 0) r = sd_bus_message_close_container(reply);  // the variant
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);  // the children
    if (r >= 0) r = sd_bus_message_close_container(reply);  // the root's struct
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  // Labels for every item are returned whatever ids were asked for.
  static int OnGetGroupProperties(sd_bus_message* m, void* userdata, sd_bus_error*) {
    StatusNotifierIcon& self = Self(userdata);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (size_t i = 0; r >= 0 && i < self.menu_.size(); ++i) {
      r = sd_bus_message_append(reply, "(ia{sv})", static_cast<int>(i) + 1, 1, "label", "s", self.menu_[i].c_str());
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }
  // Only "clicked" counts. Ids 1 .. size map to index id - 1, so id 2 of a two-item menu gives
  // item 1; the root's id 0, or an id beyond a menu that SetMenu has since shortened, is dropped.
  void MenuEvent(int id, const char* kind) {
    if (std::strcmp(kind, "clicked") == 0 && id >= 1 && static_cast<size_t>(id) <= menu_.size()) {
      Push({TrayEvent::MenuItem, 0, 0, id - 1});
    }
  }
  static int OnEvent(sd_bus_message* m, void* userdata, sd_bus_error*) {
    int id = 0;
    const char* kind = nullptr;
    if (sd_bus_message_read(m, "is", &id, &kind) >= 0) Self(userdata).MenuEvent(id, kind);
    return sd_bus_reply_method_return(m, "");
  }
  // Reads at most kMessagesPerPoll entries of the group and stops at the first malformed one; the
  // reply always carries an empty list of unknown ids.
  static int OnEventGroup(sd_bus_message* m, void* userdata, sd_bus_error*) {
    if (sd_bus_message_enter_container(m, 'a', "(isvu)") >= 0) {
      int id = 0;
      const char* kind = nullptr;
      for (int n = 0; n < kMessagesPerPoll && sd_bus_message_enter_container(m, 'r', "isvu") > 0; ++n) {
        if (sd_bus_message_read(m, "is", &id, &kind) < 0 || sd_bus_message_skip(m, "vu") < 0) break;
        Self(userdata).MenuEvent(id, kind);
        if (sd_bus_message_exit_container(m) < 0) break;
      }
    }
    return sd_bus_reply_method_return(m, "ai", 0);
  }
  // Answering false tells the host that the layout needs no refresh before the menu is shown.
  static int OnAboutToShow(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "b", 0); }
  static int OnAboutToShowGroup(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "aiai", 0, 0);
  }
  static int GetMenuProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                             void*, sd_bus_error*) {
    const std::string_view p(property);
    // Reports dbusmenu protocol version 3 along with fixed left-to-right text and normal status.
    if (p == "Version") return sd_bus_message_append(reply, "u", 3);
    if (p == "TextDirection") return String(reply, "ltr");
    if (p == "Status") return String(reply, "normal");
    if (p == "IconThemePath") return sd_bus_message_append(reply, "as", 0);
    return -ENOENT;
  }

  // These tables bind the method, property and signal names that hosts call to the handlers above.
  static const sd_bus_vtable kItemTable[];
  static const sd_bus_vtable kMenuTable[];

  sd_bus* bus_ = nullptr;
  std::string iconName_;
  std::string name_;
  std::string tip_;
  bool ownsName_ = false;
  std::vector<std::string> menu_;
  uint32_t revision_ = 1;
  std::deque<TrayEvent> events_;
};

// Title, ToolTip and Menu are marked as emitting invalidation because Show and SetMenu change
// them; the other properties are constant.
const sd_bus_vtable StatusNotifierIcon::kItemTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "ii", "", OnActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ContextMenu", "ii", "", OnContextMenu, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", OnIgnored, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Category", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("Status", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("ItemIsMenu", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable StatusNotifierIcon::kMenuTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", OnGetLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", OnGetGroupProperties, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", OnEvent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", OnEventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", OnAboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", OnAboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Version", "u", GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", GetMenuProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Construction never fails: when the session bus cannot be reached, the icon exists but Show
// returns false.
std::unique_ptr<TrayIcon> MakeStatusNotifierIcon(std::string iconName) {
  return std::make_unique<StatusNotifierIcon>(std::move(iconName));
}

}  // namespace kel::platform
