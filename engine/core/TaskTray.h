#pragma once
// The notification-area icon of the main form and what its mode does to the window:
//   mode 0: no icon;  1: icon always;  2: icon always, a minimised window leaves the desktop;
//   3: icon only while minimised, and the window leaves the desktop then.
// The window's minimise and restore events stand for a poll of its state. A window leaves
// the desktop only while its icon shows, so that it can always be brought back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/TrayIcon.h"
#include "platform/Window.h"

namespace kel {

class TTaskTray {
 public:
  // `icon` may be null (no notification area): the modes then never hide the window.
  TTaskTray(platform::Window& window, platform::TrayIcon* icon, std::string cp932Title);
  ~TTaskTray();
  TTaskTray(const TTaskTray&) = delete;
  TTaskTray& operator=(const TTaskTray&) = delete;

  // Acts only on a change of mode.
  void SetMode(uint8_t mode);
  uint8_t Mode() const { return mode_; }
  // The icon's menu: its captions and what a choice does (the item's index).
  void SetPopupMenu(std::vector<std::string> cp932Captions, std::function<void(int)> onChoice);
  void SetMinimizeChange(std::function<void(bool)> onChange) { minimizeChange_ = std::move(onChange); }

  // The window's minimised state now; acts when it changed.
  void CheckMinimized(bool iconic);
  // Handles the icon's pending clicks, menu choices and the desktop's restarts.
  void Poll();
  // Shows the window and restores it (a click on the icon).
  void RestoreApplication();

  bool IconShown() const { return iconShown_; }
  bool WindowHidden() const { return windowHidden_; }

 private:
  void ShowIcon();
  void HideIcon();
  void ShowApplication();
  void HideApplication();
  // Whether the mode wants the icon in the present minimised state.
  bool WantsIcon() const;

  platform::Window& window_;
  platform::TrayIcon* icon_;
  std::string title_;
  bool iconic_ = true;
  bool iconShown_ = false;
  bool windowHidden_ = false;
  bool hasMenu_ = false;
  uint8_t mode_ = 0;
  std::function<void(int)> menuChoice_;
  std::function<void(bool)> minimizeChange_;
};

}  // namespace kel
