#pragma once
// An icon in the desktop's notification area, with a small menu the desktop shows on it.
// Clicks and menu choices arrive as events, taken on the main thread between ticks.

#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

struct TrayEvent {
  enum Kind {
    Activate,     // the icon was clicked (left button)
    ContextMenu,  // the desktop asks the program for its own menu at x, y (right button)
    MenuItem,     // an item of the icon's menu was chosen: `item` is its index
    HostRestarted,  // the desktop's notification area came back: icons must be added anew
  };
  Kind kind = Activate;
  int x = 0, y = 0;
  int item = -1;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Adds the icon with the tip (CP932); false when the desktop has no notification area
  // that takes it.
  virtual bool Show(std::string_view cp932Tip) = 0;
  virtual void Hide() = 0;
  // The icon's menu: one item per caption (CP932); empty for none.
  virtual void SetMenu(std::vector<std::string> cp932Captions) = 0;
  // Takes the next pending event; false when none is waiting. Never blocks.
  virtual bool PollEvent(TrayEvent& event) = 0;
};

}  // namespace kel::platform
