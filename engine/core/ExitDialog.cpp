#include "engine/core/ExitDialog.h"

#include <string>

#include "engine/core/MessageDialogs.h"

namespace kel {

namespace {

platform::MessageBoxButton ExitButton(std::string_view text, std::string_view fallback, platform::ButtonRole role) {
  platform::MessageBoxButton button;
  button.caption = std::string(text.empty() ? fallback : text);
  button.role = role;
  button.accelerator = MessageDialogs::CaptionAccelerator(button.caption);
  return button;
}

}  // namespace

int32_t ShowExitDialog(MessageDialogs& dialogs, std::string_view caption, std::string_view message,
                       std::string_view yes, std::string_view no, std::string_view cancel) {
  if (message.empty()) return kExitDialogExit;
  using platform::ButtonRole;
  // Layout: Exit, Reset, Cancel; Cancel has the focus.
  const platform::MessageBoxRequest box{dialogs.FormCaption(caption),
                                        MessageDialogs::FormMessage(message),
                                        {ExitButton(yes, "Yes", ButtonRole::Yes), ExitButton(no, "No", ButtonRole::No),
                                         ExitButton(cancel, "Cancel", ButtonRole::Cancel)},
                                        2,
                                        {2, 0, 1}};
  const int pressed = dialogs.Device().Show(box);
  if (pressed < 0 || static_cast<size_t>(pressed) >= box.buttons.size()) return kExitDialogCancel;
  switch (box.buttons[static_cast<size_t>(pressed)].role) {
    case ButtonRole::Yes: return kExitDialogExit;
    case ButtonRole::No: return kExitDialogReset;
    default: return kExitDialogCancel;
  }
}

}  // namespace kel
