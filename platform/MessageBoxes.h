#pragma once
// Modal message boxes: a caption, a text and a row of buttons. The engine decides texts,
// layout order and what each button means; a device only shows the box and reports the
// button chosen.

#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

// What a button stands for; the headless answerer names buttons by it.
enum class ButtonRole { Ok, Yes, No, Cancel };

struct MessageBoxButton {
  std::string caption;   // CP932
  ButtonRole role = ButtonRole::Ok;
  char accelerator = 0;  // key that presses the button, compared without regard to case; 0 for none
};

struct MessageBoxRequest {
  std::string caption;  // CP932
  std::string text;     // CP932, lines separated by CR LF
  std::vector<MessageBoxButton> buttons;  // left to right
  int defaultButton = 0;                  // focused when the box opens; Return presses it
  std::vector<int> acceleratorOrder;      // buttons whose accelerators are tried, in this order
  // The form: its name in a run's transcript, its client width and the message's width
  // (from x = 8), and whether its window has a close box.
  std::string kind = "box";
  int width = 540;
  int labelWidth = 529;
  bool closeBox = false;
};

// The button a key press acts on: the first button of acceleratorOrder whose accelerator
// equals the key without regard to case; -1 when none does.
int AcceleratedButton(const MessageBoxRequest& box, char key);

// Lower-case name of a role ("ok", "yes", "no", "cancel").
std::string_view ButtonRoleName(ButtonRole role);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box modally; the index of the button chosen, or -1 when the box was closed
  // without one (or could not be shown).
  virtual int Show(const MessageBoxRequest& box) = 0;
};

}  // namespace kel::platform
