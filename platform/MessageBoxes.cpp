/*
 * Resolves an accelerator key to a button and gives each button role its name, both from the
 * request data alone.
 */
#include "platform/MessageBoxes.h"

namespace kel::platform {

namespace {

char AcceleratorLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int AcceleratedButton(const MessageBoxRequest& box, char key) {
  for (int index : box.acceleratorOrder) {
    // Indices outside the button list and buttons without an accelerator are passed over; only
    // ASCII A to Z fold, so any other byte must match exactly.
    if (index < 0 || static_cast<size_t>(index) >= box.buttons.size()) continue;
    char accelerator = box.buttons[static_cast<size_t>(index)].accelerator;
    if (accelerator != 0 && AcceleratorLower(accelerator) == AcceleratorLower(key)) return index;
  }
  return -1;
}

std::string_view ButtonRoleName(ButtonRole role) {
  switch (role) {
    case ButtonRole::Ok: return "ok";
    case ButtonRole::Yes: return "yes";
    case ButtonRole::No: return "no";
    case ButtonRole::Cancel: return "cancel";
  }
  return "ok";
}

}  // namespace kel::platform
