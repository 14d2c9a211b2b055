#pragma once
// The engine's own menu: buttons and pictures from "System\Menu\<layout>" (else
// "System\Menu\Layout.dat") over the frozen, tinted game picture. A button's action picks a
// result code for the engine (load, save, backlog, auto play, ...), runs script commands
// ("script:") or flips a variable ("value:"); buttons whose function is not allowed now are
// locked when the menu opens. A choice reaches the engine ClickMuteTime ms after the
// click, a cancel EndMuteTime ms after it; input is ignored for BeginMuteTime ms after
// opening.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineScreens.h"
#include "screens/ScreenFrame.h"

namespace kel {

class TButtonLib;
class TImageLib;

class KelMenuScreen : public TKelMenu {
 public:
  // Result codes of the actions, by their names; "script" and "value" have none.
  static int ActionCode(std::string_view name);
  // The longest action text a button keeps.
  static constexpr size_t kMaxActionLength = 63;

  explicit KelMenuScreen(TKelScript& game);
  ~KelMenuScreen() override;

  bool LayoutExists() override;
  void Open() override;
  int Update(int elapsedMs) override;
  void Draw() override;
  void Leave() override {}
  void Reset() override;

  bool Shown() const { return shown_; }
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TButtonLib& Button(int index) { return *buttons_[static_cast<size_t>(index)]; }
  const std::string& Action(int index) const { return actions_[static_cast<size_t>(index)]; }
  int ImageCount() const { return static_cast<int>(images_.size()); }
  TImageLib& Image(int index) { return *images_[static_cast<size_t>(index)]; }
  ScreenFrame& Frame() { return frame_; }
  // How many times a layout was read (it is read again only when its name changes).
  int LayoutReads() const { return layoutReads_; }

 private:
  std::string ResolvedLayout() const;
  void Build();
  void Free();
  // The lock the function of an action has now.
  bool IsLocked(const std::string& action);
  void Cancel();
  void Dispatch(int index);

  ScreenFrame frame_;
  std::vector<std::unique_ptr<TButtonLib>> buttons_;
  std::vector<std::string> actions_;
  std::vector<std::unique_ptr<TImageLib>> images_;
  uint32_t blendColor_ = 0;
  int beginMuteTime_ = 0, endMuteTime_ = 0, clickMuteTime_ = 0;
  bool shown_ = false;
  int pendingResult_ = 0;
  int layoutReads_ = 0;
};

}  // namespace kel
