#pragma once
// The memo of "dlgs sl": a group box with a multi-line text, read-only unless editable,
// and the buttons OK, "copy to the clipboard" and Cancel along the bottom. Lines are
// CR LF in and out.

#include <string>
#include <string_view>

#include "screens/dialogs/DialogHost.h"

namespace kel {

namespace platform {
class Clipboard;
}

class MessageDialogs;

class TKelMemoDialogForm : public DialogForm {
 public:
  // Texts CP932; an empty button text hides that button. The client area is at least
  // width x height.
  TKelMemoDialogForm(const MessageDialogs& names, platform::Clipboard* clipboard, std::string_view caption,
                     std::string_view label, std::string_view text, std::string_view ok, std::string_view copy,
                     std::string_view cancel, bool editable, int width, int height);

  std::string_view Kind() const override { return "memo"; }
  std::string Caption() const override { return caption_; }
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }
  void Describe(platform::MessageBoxRecord& record) const override { record.input = Text(); }

  // The memo's text in CP932, lines ended by CR LF.
  std::string Text() const;

  static constexpr int kDesignWidth = 480, kDesignHeight = 300;

 private:
  platform::Clipboard* clipboard_;
  std::string caption_, label_, utf8_, ok_, copy_, cancel_;
  bool editable_;
  int width_, height_;
};

}  // namespace kel
