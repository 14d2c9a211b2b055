/*
 * Runs the memo form. The constructor drops the CRs from the CP932 text and keeps it as UTF-8 for
 * the text area, clamping the requested size to between the design size and 4096. Text converts
 * back to CP932 and turns each LF into CR LF. Text feeds the record, the copy button and the
 * caller's result, so all three see the same form of the text.
 */
#include "screens/dialogs/KelMemoDialogForm.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/MessageDialogs.h"
#include "platform/Clipboard.h"

namespace kel {

namespace {

// The largest client side a script may ask for.
constexpr int kMaxSide = 4096;

std::string WithoutCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

TKelMemoDialogForm::TKelMemoDialogForm(const MessageDialogs& names, platform::Clipboard* clipboard,
                                       std::string_view caption, std::string_view label, std::string_view text,
                                       std::string_view ok, std::string_view copy, std::string_view cancel,
                                       bool editable, int width, int height)
    : clipboard_(clipboard),
      caption_(names.FormCaption(caption)),
      label_(label),
      utf8_(DialogHost::ToUtf8(WithoutCarriageReturns(text))),
      ok_(ok),
      copy_(copy),
      cancel_(cancel),
      editable_(editable),
      width_(std::clamp(width, kDesignWidth, kMaxSide)),
      height_(std::clamp(height, kDesignHeight, kMaxSide)) {}

void TKelMemoDialogForm::ClientSize(int& width, int& height) const {
  width = width_;
  height = height_;
}

std::string TKelMemoDialogForm::Text() const {
  std::string cp932;
  DialogHost::ToCp932(utf8_, cp932);
  std::string out;
  // The extra sixteenth is room for the CRs added below.
  out.reserve(cp932.size() + cp932.size() / 16);
  for (char c : cp932) {
    // Each LF is given a CR before it, so a line "a\nb" comes out as "a\r\nb".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void TKelMemoDialogForm::Build(DialogFrame& frame) {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  frame.GroupBox(label_, 8, 8, w - 16, h - 56);
  // Read-only, the memo takes the face colour of the form; editable, a window's white.
  if (!editable_) ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
  frame.TextArea("memo", utf8_, 16, 26, w - 32, h - 56 - 26, !editable_);
  if (!editable_) ImGui::PopStyleColor();
  const float y = h - 32;
  // The button is drawn and pressed even without a clipboard; the press then does nothing.
  if (!copy_.empty() && frame.Button(copy_, "copy", 8, y, 160, 25) && clipboard_) clipboard_->SetText(Text());
  // OK sits to the left of Cancel, at 278 from the right edge against Cancel's 134.
  if (!ok_.empty() && frame.Button(ok_, "ok", w - 278, y, 136, 25, true)) frame.Close(1, "ok");
  if (!cancel_.empty() && frame.Button(cancel_, "cancel", w - 134, y, 126, 25)) frame.Close(0, "cancel");
}

}  // namespace kel
