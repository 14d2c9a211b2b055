#pragma once
// The engine's one-, two- and three-button message boxes as forms of the dialog host, and
// the message-box device the engine is given over them.
//
// A box's client area is 540 x 104: the message at (8, 0) over 529 x 65, centred
// vertically (a longer message wraps and the box grows downward), a rule at y = 67 and
// buttons of 113 x 25 at y = 73, the last at x = 408, the one before it at 272, a third
// at 16.

#include "platform/MessageBoxes.h"
#include "screens/dialogs/DialogHost.h"

namespace kel {

class MessageBoxForm : public DialogForm {
 public:
  explicit MessageBoxForm(const platform::MessageBoxRequest& box) : box_(box) {}

  std::string_view Kind() const override { return box_.kind; }
  std::string Caption() const override { return box_.caption; }
  void ClientSize(int& width, int& height) const override;
  void Measure(DialogFrame& frame) override;
  void Build(DialogFrame& frame) override;
  std::string_view DefaultRole() const override;
  // The index of the button chosen; -1 for a close.
  int CloseResult() const override { return -1; }
  bool HasCloseBox() const override { return box_.closeBox; }
  void Describe(platform::MessageBoxRecord& record) const override;

 private:
  // The message's height once wrapped to the label's width; 0 before the first frame.
  float TextHeight() const;

  const platform::MessageBoxRequest& box_;
  float textHeight_ = 0;
};

// Message boxes shown through the host.
class HostedMessageBoxes : public platform::MessageBoxes {
 public:
  explicit HostedMessageBoxes(DialogHost& host) : host_(host) {}
  int Show(const platform::MessageBoxRequest& box) override;

 private:
  DialogHost& host_;
};

}  // namespace kel
