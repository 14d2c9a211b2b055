#pragma once
// The settings dialog's window on the dialog host: "コンフィグ設定" with its six pages as
// tabs, the buttons "設定" (OK) and "キャンセル" below them, and the colour choice of the
// font page as a form of its own.
//
// The client area is 460 x 372. Pages: lists and sliders in rows 34 pixels apart from
// y = 40, their labels at x = 16, the controls at x = 190 (160 wide), a slider's value at
// x = 360; the reset button "初期設定に戻す" at (16, 300); the voice page's panels 74
// pixels apart in a scrolled area; OK at (260, 340) and Cancel at (360, 340), 90 x 25.

#include <cstdint>
#include <string>

#include "graphics/ARGB8888.h"
#include "screens/SettingsDialog.h"
#include "screens/dialogs/DialogHost.h"

namespace kel {

namespace platform {
class Clock;
}  // namespace platform

class SettingsForm : public DialogForm {
 public:
  SettingsForm(SettingsDialog& dialog, platform::Clock& clock);

  std::string_view Kind() const override { return "settings"; }
  std::string Caption() const override;
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  std::string_view DefaultRole() const override { return "ok"; }
  // Closing the window is a Cancel.
  int CloseResult() const override { return 0; }

  static constexpr int kClientWidth = 460, kClientHeight = 372;

 private:
  void BuildPage(DialogFrame& frame, int page);
  void SystemPage(DialogFrame& frame);
  void VolumePage(DialogFrame& frame);
  void VoicePage(DialogFrame& frame);
  void MessagePage(DialogFrame& frame);
  void FontPage(DialogFrame& frame);
  void InfoPage(DialogFrame& frame);
  void ResetButton(DialogFrame& frame, int page);
  void ListRow(DialogFrame& frame, float y, std::string_view label, SettingsList list);
  void SliderRow(DialogFrame& frame, float y, std::string_view label, SettingsSlider slider);
  // The auto-play preview's 50 ms ticks that passed on the clock while its page shows.
  void TickPreview(bool shown);

  SettingsDialog& dialog_;
  platform::Clock& clock_;
  uint32_t previewClock_ = 0;
  bool previewRunning_ = false;
  TARGB8888 fontPreview_;
  uint64_t fontPreviewChanges_ = ~uint64_t{0};
  std::string report_;  // UTF-8
};

// The font page's colour choice: a colour picker with OK and Cancel.
class ColourForm : public DialogForm {
 public:
  explicit ColourForm(uint32_t rgb);
  std::string_view Kind() const override { return "colour"; }
  std::string Caption() const override;
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }
  // 0xRRGGBB.
  uint32_t Colour() const;

 private:
  float rgb_[3];
};

// The settings dialog's view on the host.
class HostedSettingsView : public SettingsView {
 public:
  HostedSettingsView(DialogHost& host, platform::Clock& clock) : host_(host), clock_(clock) {}
  bool Run(SettingsDialog& dialog) override;

 private:
  DialogHost& host_;
  platform::Clock& clock_;
};

}  // namespace kel
