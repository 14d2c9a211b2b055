#pragma once
// The settings dialog the engine opens from the menu, from a script and on its own
// request: the pages of SettingsModel shown by a view, the settings applied when it closes.
// Opening takes a copy of the settings; Cancel puts it back, and the apply that follows
// makes the old volumes heard again.

#include <functional>
#include <memory>

#include "engine/core/KelConfig.h"
#include "screens/EnvironmentReport.h"
#include "screens/SettingsModel.h"

namespace kel {

class MessageDialogs;
class SettingsDialog;

// What shows the pages and takes the player's input.
class SettingsView {
 public:
  virtual ~SettingsView() = default;
  // Shows the dialog's pages (dialog.Model()) until OK (true) or Cancel or closing (false).
  virtual bool Run(SettingsDialog& dialog) = 0;
};

class SettingsDialog : public TKelConfig {
 public:
  // The facts of the environment report that the dialog cannot know itself.
  using FactsSource = std::function<ReportFacts()>;
  using InfoSource = std::function<std::string(std::string_view key)>;

  // dialogs asks the reset question; facts and info feed the environment report.
  SettingsDialog(std::unique_ptr<SettingsView> view, MessageDialogs* dialogs, FactsSource facts, InfoSource info);
  ~SettingsDialog() override;

  void SetStartPage(int page) override;
  // Opens, runs the view, closes (Cancel restores) and applies the settings.
  void ShowModal() override;

  SettingsModel& Model() { return model_; }
  // The "情報" page's text, built afresh.
  std::string EnvironmentReport() const;

 private:
  bool UseAlternate(std::string_view variable);

  std::unique_ptr<SettingsView> view_;
  MessageDialogs* dialogs_;
  FactsSource facts_;
  InfoSource info_;
  SettingsModel model_;
};

}  // namespace kel
