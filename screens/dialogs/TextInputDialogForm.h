#pragma once
// The plain one-line text input of "dlgs t": a label, the field, and one or two buttons.
// Enter in the field acts as OK. A character without a CP932 form is refused with a box.

#include <string>
#include <string_view>

#include "screens/dialogs/DialogHost.h"

namespace kel {

class MessageDialogs;

class TTextInputDialogForm : public DialogForm {
 public:
  // Texts CP932; an empty `cancel` hides the second button.
  TTextInputDialogForm(MessageDialogs& boxes, std::string_view caption, std::string_view label,
                       std::string_view text, std::string_view ok, std::string_view cancel);

  std::string_view Kind() const override { return "input"; }
  std::string Caption() const override { return caption_; }
  void ClientSize(int& width, int& height) const override;
  // A label of more than one line makes the dialog taller, as far as the picture lets it; a
  // longer one scrolls.
  void Measure(DialogFrame& frame) override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }
  void Describe(platform::MessageBoxRecord& record) const override;

  // The field's text in CP932 (characters without a form become "?").
  std::string Text() const;

 private:
  MessageDialogs& boxes_;
  std::string caption_, label_, utf8_, ok_, cancel_;
  float grown_ = 0;  // the label's height past its one line
  bool refused_ = false;  // OK refused the text: the field takes the focus back
};

}  // namespace kel
