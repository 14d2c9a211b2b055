/*
 * Shows a label, a one-line field and one or two buttons, and keeps the field's text in UTF-8
 * while it is edited, converting it to CP932 when it is read. OK defers its check until after the
 * frame: text that converts closes the form with 1. Text that does not convert shows a message box
 * and sets refused_, so the next Build returns the focus to the field. Measure sets the extra
 * height for a long label before ClientSize and Build use it.
 */
#include "screens/dialogs/TextInputDialogForm.h"

#include "engine/core/MessageDialogs.h"

namespace kel {

namespace {

// "シフトJISで表せない文字が含まれています。"
constexpr std::string_view kNotCp932 =
    "\x83\x56\x83\x74\x83\x67\x4A\x49\x53\x82\xC5\x95\x5C\x82\xB9\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82"
    "\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";

constexpr int kWidth = 320, kHeight = 96;
// The label's place: one line, wrapped at this width.
constexpr float kLabelHeight = 20, kLabelWidth = 304;

}  // namespace

TTextInputDialogForm::TTextInputDialogForm(MessageDialogs& boxes, std::string_view caption, std::string_view label,
                                           std::string_view text, std::string_view ok, std::string_view cancel)
    : boxes_(boxes),
      caption_(boxes.FormCaption(caption)),
      label_(label),
      utf8_(DialogHost::ToUtf8(text)),
      ok_(ok.empty() ? std::string_view("OK") : ok),
      cancel_(cancel) {}

void TTextInputDialogForm::ClientSize(int& width, int& height) const {
  width = kWidth;
  // The height grows by the label's extra height; for example, 20 more pixels of label gives 96 +
  // 20 = 116.
  height = kHeight + static_cast<int>(grown_);
}

void TTextInputDialogForm::Measure(DialogFrame& frame) {
  grown_ = frame.Growth(label_, kLabelWidth, kLabelHeight, static_cast<float>(kHeight));
}

std::string TTextInputDialogForm::Text() const {
  std::string cp932;
  DialogHost::ToCp932(utf8_, cp932);
  return cp932;
}

void TTextInputDialogForm::Build(DialogFrame& frame) {
  const float g = grown_;
  frame.Label(label_, 8, 8, kLabelWidth, kLabelHeight + g);
  // refused_ is used for one Build only, so the focus is taken back once.
  if (refused_) frame.FocusNext();
  refused_ = false;
  frame.TextField("edit", utf8_, 8, 28 + g, 304, 22, true);
  const bool two = !cancel_.empty();
  // A lone OK takes Cancel's place at x = 232; with Cancel present, OK moves left to 144.
  if (frame.Button(ok_, "ok", two ? 144 : 232, 62 + g, 80, 25)) {
    frame.After([this, &frame] {
      std::string cp932;
      if (DialogHost::ToCp932(utf8_, cp932)) {
        frame.Close(1, "ok");
      } else {
        boxes_.ShowMessageDialog("", kNotCp932, "OK");
        refused_ = true;
      }
    });
  }
  if (two && frame.Button(cancel_, "cancel", 232, 62 + g, 80, 25)) frame.Close(0, "cancel");
}

void TTextInputDialogForm::Describe(platform::MessageBoxRecord& record) const { record.input = Text(); }

}  // namespace kel
