#pragma once
// The checked one-line text input of the "dlg" object: a group box captioned with the
// title, the prompt, the field, notes on the characters it refuses and the limit line,
// OK and Cancel. OK checks the text and keeps the dialog open, with a message box, while
// it is too long or holds a refused character.

#include <cstdint>
#include <string>
#include <string_view>

#include "screens/dialogs/DialogHost.h"

namespace kel {

class MessageDialogs;

// What OK finds wrong with a text, in the order it looks.
enum class InputTextFault {
  None,
  NotShiftJis,  // a character without a CP932 form (checked first: the rest counts CP932 bytes)
  TooLong,      // more bytes than the maximum
  Forbidden,    // a control byte, a backslash, a double quote, a comma or a brace
};

// Checks the field's UTF-8 text against a maximum in bytes (0 or less: none), giving its
// CP932 form in `cp932`.
InputTextFault CheckInputText(std::string_view utf8, int32_t maxLength, std::string& cp932);

class TTextInputDlg : public DialogForm {
 public:
  // `text` is CP932 in and out; maxLength in bytes, -1 for none.
  TTextInputDlg(MessageDialogs& boxes, std::string_view title, std::string_view prompt, std::string_view text,
                int32_t maxLength);

  std::string_view Kind() const override { return "text"; }
  std::string Caption() const override { return title_; }
  void ClientSize(int& width, int& height) const override;
  // A prompt of more than one line makes the dialog taller, as far as the picture lets it;
  // a longer one scrolls.
  void Measure(DialogFrame& frame) override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }
  void Describe(platform::MessageBoxRecord& record) const override;

  // The field's text in CP932 (characters without a form become "?").
  std::string Text() const;

 private:
  void Confirm(DialogFrame& frame);

  MessageDialogs& boxes_;
  std::string title_, prompt_, utf8_;
  int32_t maxLength_;
  float grown_ = 0;  // the prompt's height past its one line
  bool refused_ = false;  // OK refused the text: the field takes the focus back
};

}  // namespace kel
