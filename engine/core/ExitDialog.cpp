#include "engine/core/ExitDialog.h"

#include <string>

#include "engine/core/MessageDialogs.h"

namespace kel {

namespace {

// The dialog's own placeholders, in every one of its texts: "%%%app" is the application
// title and "%%%n" a line break written line feed, carriage return.
std::string Fill(const MessageDialogs& dialogs, std::string_view text) {
  return ReplaceIgnoringCase(ReplaceIgnoringCase(text, "%%%app", dialogs.ApplicationTitle()), "%%%n", "\n\r");
}

platform::MessageBoxButton ExitButton(const MessageDialogs& dialogs, std::string_view text, std::string_view fallback,
                                      platform::ButtonRole role) {
  platform::MessageBoxButton button;
  button.caption = Fill(dialogs, text.empty() ? fallback : text);
  button.role = role;
  button.accelerator = MessageDialogs::CaptionAccelerator(button.caption);
  return button;
}

}  // namespace

int32_t ShowExitDialog(MessageDialogs& dialogs, std::string_view caption, std::string_view message,
                       std::string_view yes, std::string_view no, std::string_view cancel) {
  if (message.empty()) return kExitDialogExit;
  using platform::ButtonRole;
  // Layout: Exit, Reset, Cancel; Cancel has the focus. The message's label spans 409 x 65
  // from (8, 0) of a 425-pixel client area; the window has its close box.
  platform::MessageBoxRequest box{Fill(dialogs, caption.empty() ? std::string_view("%%%app") : caption),
                                  Fill(dialogs, message),
                                  {ExitButton(dialogs, yes, "Yes", ButtonRole::Yes),
                                   ExitButton(dialogs, no, "No", ButtonRole::No),
                                   ExitButton(dialogs, cancel, "Cancel", ButtonRole::Cancel)},
                                  2,
                                  {2, 0, 1}};
  box.kind = "exit";
  box.width = 425;
  box.labelWidth = 409;
  box.closeBox = true;
  const int pressed = dialogs.Device().Show(box);
  if (pressed < 0 || static_cast<size_t>(pressed) >= box.buttons.size()) return kExitDialogCancel;
  switch (box.buttons[static_cast<size_t>(pressed)].role) {
    case ButtonRole::Yes: return kExitDialogExit;
    case ButtonRole::No: return kExitDialogReset;
    default: return kExitDialogCancel;
  }
}

}  // namespace kel
