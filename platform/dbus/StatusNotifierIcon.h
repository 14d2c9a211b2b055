#pragma once
// The notification-area icon on a Linux desktop: a StatusNotifierItem on the session D-Bus,
// registered with the desktop's watcher, with its menu exported as a dbusmenu so that the
// desktop draws it. No toolkit is involved.

#include <memory>
#include <string>

#include "platform/TrayIcon.h"

namespace kel::platform {

// An icon on the session bus of DBUS_SESSION_BUS_ADDRESS. Without a session bus, or without
// a watcher on it, Show answers false. `iconName` is the icon theme's name of the picture.
std::unique_ptr<TrayIcon> MakeStatusNotifierIcon(std::string iconName);

}  // namespace kel::platform
