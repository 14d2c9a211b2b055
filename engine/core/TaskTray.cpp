#include "engine/core/TaskTray.h"

#include <utility>

namespace kel {
namespace {
// The tip takes at most 127 characters' bytes, as the desktop icon's tip always did.
constexpr size_t kMaxTip = 127;
}  // namespace

TTaskTray::TTaskTray(platform::Window& window, platform::TrayIcon* icon, std::string cp932Title)
    : window_(window), icon_(icon), title_(std::move(cp932Title)) {
  if (title_.size() > kMaxTip) title_.resize(kMaxTip);
}

TTaskTray::~TTaskTray() { HideIcon(); }

void TTaskTray::SetMode(uint8_t mode) {
  if (mode == mode_) return;
  mode_ = mode;
  ShowApplication();
  if (mode == 1 || mode == 2) {
    ShowIcon();
  } else {
    HideIcon();
  }
}

void TTaskTray::SetPopupMenu(std::vector<std::string> cp932Captions, std::function<void(int)> onChoice) {
  hasMenu_ = !cp932Captions.empty();
  menuChoice_ = std::move(onChoice);
  if (icon_) icon_->SetMenu(std::move(cp932Captions));
}

void TTaskTray::CheckMinimized(bool iconic) {
  if (iconic == iconic_) return;
  iconic_ = iconic;
  if (minimizeChange_) minimizeChange_(iconic);
  if (iconic) {
    if (mode_ == 1 || mode_ == 2 || mode_ == 3) ShowIcon();
    else HideIcon();
    if ((mode_ == 2 || mode_ == 3) && iconShown_) HideApplication();
  } else {
    ShowApplication();
    if (mode_ == 1 || mode_ == 2) ShowIcon();
    else HideIcon();
  }
}

bool TTaskTray::WantsIcon() const { return mode_ == 1 || mode_ == 2 || (mode_ == 3 && iconic_); }

void TTaskTray::Poll() {
  if (!icon_) return;
  platform::TrayEvent event;
  while (icon_->PollEvent(event)) {
    switch (event.kind) {
      case platform::TrayEvent::Activate: RestoreApplication(); break;
      case platform::TrayEvent::ContextMenu:
        // The desktop draws the icon's menu itself; a desktop that asks the program for one
        // gets none, as nothing can be drawn outside the game's window.
        break;
      case platform::TrayEvent::MenuItem:
        if (hasMenu_ && menuChoice_) menuChoice_(event.item);
        break;
      case platform::TrayEvent::HostRestarted:
        // The new notification area knows no icons: add ours again where it belongs.
        iconShown_ = false;
        if (WantsIcon()) ShowIcon();
        break;
    }
  }
}

void TTaskTray::RestoreApplication() {
  ShowApplication();
  window_.Restore();
}

void TTaskTray::ShowIcon() {
  if (iconShown_ || !icon_) return;
  iconShown_ = icon_->Show(title_);
}

void TTaskTray::HideIcon() {
  if (!iconShown_) return;
  icon_->Hide();
  iconShown_ = false;
}

void TTaskTray::ShowApplication() {
  if (!windowHidden_) return;
  window_.SetHidden(false);
  windowHidden_ = false;
}

void TTaskTray::HideApplication() {
  if (windowHidden_) return;
  window_.SetHidden(true);
  windowHidden_ = true;
}

}  // namespace kel
