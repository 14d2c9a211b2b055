/*
 * Ties the engine's configuration dialog to SettingsModel. The constructor gives the model its
 * services as lambdas on this object: data reads through Lookup(), the reset question through
 * dialogs_, the apply calls, and a script-variable test. ShowModal opens the model, runs the view,
 * closes the model with the view's answer, and then applies the settings. The lambdas capture
 * this, which holds because model_ is a member and dies with the dialog.
 */
#include "screens/SettingsDialog.h"

#include "engine/core/MessageDialogs.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ReturnValue.h"
#include "foundation/DataFileLookup.h"

namespace kel {

SettingsDialog::SettingsDialog(std::unique_ptr<SettingsView> view, MessageDialogs* dialogs, FactsSource facts,
                               InfoSource info)
    : view_(std::move(view)),
      dialogs_(dialogs),
      facts_(std::move(facts)),
      info_(std::move(info)),
      model_({
          [this](std::string_view name, std::string& bytes) { return Lookup() && Lookup()->ReadDataFile(name, bytes); },
          [this](std::string_view name) { return Lookup() ? Lookup()->ResolveDataName(name, -1) : std::string(); },
          [this] {
            // Only answer 1 counts as yes; without dialogs the reset is never confirmed.
            return dialogs_ && dialogs_->AskYesNo("%%%app", "CONFIGRESET_Text", "CONFIGRESET_Yes", "CONFIGRESET_No") == 1;
          },
          [this] { ApplyVolumes(); },
          [this] { ApplyFonts(); },
          [this](std::string_view variable) { return UseAlternate(variable); },
      }) {}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::SetStartPage(int page) {
  TKelConfig::SetStartPage(page);
  model_.SetStartPage(page);
}

void SettingsDialog::ShowModal() {
  TKelConfig::ShowModal();
  model_.Open();
  // With no view, the dialog counts as cancelled and the copy is restored.
  const bool confirmed = view_ && view_->Run(*this);
  model_.Close(confirmed);
  ApplySettings();
}

std::string SettingsDialog::EnvironmentReport() const {
  return BuildEnvironmentReport(facts_ ? facts_() : ReportFacts{}, SystemConfig(), info_);
}

bool SettingsDialog::UseAlternate(std::string_view variable) {
  TKelScript* script = Script();
  if (!script) return false;
  // The variable is looked up in the scope of the last entry on the thread stack.
  const int key = static_cast<int>(script->Thread().GetCount()) - 1;
  // A variable that is not defined keeps the panel on its primary name and picture.
  if (script->Calculation().FindVariableScope(variable, key) == TKelCalculation::kScopeNone) return false;
  const TReturnValue value = script->EvalParam(variable);
  // Any value other than the integer 1 selects the alternate.
  return !(value.Kind == kValueInt && value.Int == 1);
}

}  // namespace kel
