/*
 * Turns each script dialog request into a form run modally on the dialog host and copies the
 * form's answer back into the caller's arguments; a RunModal result of 1 counts as confirmed. The
 * text, memo and file dialogs need the engine's message dialogs, set after construction, and
 * answer false without them. Without them the message box does nothing and the yes/no boxes answer
 * 0. The file dialog also needs the game's file system, and the font dialog reverts its live
 * changes unless OK closes it.
 */
#include "screens/dialogs/HostedScriptDialogs.h"

#include "engine/core/MessageDialogs.h"
#include "screens/dialogs/FileDialogForm.h"
#include "screens/dialogs/KelFontDialog.h"
#include "screens/dialogs/KelMemoDialogForm.h"
#include "screens/dialogs/SettingsForm.h"
#include "screens/dialogs/TextInputDialogForm.h"
#include "screens/dialogs/TextInputDlg.h"

namespace kel {

bool HostedScriptDialogs::TextDialog(std::string_view title, std::string_view prompt, std::string& text,
                                     int32_t maxLength) {
  if (!boxes_) return false;
  TTextInputDlg form(*boxes_, title, prompt, text, maxLength);
  const bool ok = host_.RunModal(form) == 1;
  // The caller's text takes the form's text whether the dialog was confirmed or not.
  text = form.Text();
  return ok;
}

bool HostedScriptDialogs::TextInput(std::string_view caption, std::string_view label, std::string& text,
                                    std::string_view ok, std::string_view cancel) {
  if (!boxes_) return false;
  TTextInputDialogForm form(*boxes_, caption, label, text, ok, cancel);
  const bool confirmed = host_.RunModal(form) == 1;
  text = form.Text();
  return confirmed;
}

bool HostedScriptDialogs::Memo(std::string_view caption, std::string_view label, std::string& text,
                               std::string_view button1, std::string_view button2, std::string_view button3,
                               bool editable, int32_t width, int32_t height) {
  if (!boxes_) return false;
  TKelMemoDialogForm form(*boxes_, clipboard_, caption, label, text, button1, button2, button3, editable, width,
                          height);
  const bool ok = host_.RunModal(form) == 1;
  // A read-only memo leaves the caller's text exactly as it was given.
  if (editable) text = form.Text();
  return ok;
}

bool HostedScriptDialogs::Font(const FontRequest& request) {
  TKelFontDialog form(host_, applyFonts_);
  // The caption passes through FormCaption only when the message dialogs exist; otherwise the form
  // keeps its own default caption.
  if (boxes_) form.SetCaption(boxes_->FormCaption(request.caption));
  if (!request.label.empty()) form.SetLabel(request.label);
  if (!request.text.empty()) form.SetText(request.text);
  // Setup also keeps a copy of the slot's settings, so it must run before RunModal for Restore to
  // have something to put back.
  form.Setup(request.slot, request.sample, request.cellWidth, request.cellHeight, request.colour1, request.colour2);
  const bool ok = host_.RunModal(form) == 1;
  // The form writes each change straight into the settings, so any close other than OK reverts
  // them here.
  if (!ok) form.Restore();
  return ok;
}

bool HostedScriptDialogs::File(FileRequest& request) {
  if (!boxes_ || !files_) return false;
  FileDialogForm form(*boxes_, *files_, request.save, request.fileName, request.caption, request.folder,
                      request.extension, request.filter);
  if (host_.RunModal(form) != 1) return false;
  // On a cancel fileName keeps what the script gave; only a confirmed choice replaces it.
  request.fileName = form.Chosen();
  return true;
}

bool HostedScriptDialogs::Colour(uint32_t& colour) {
  // Scripts give colours as 0xBBGGRR; the choice works in 0xRRGGBB.
  auto swap = [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
  // For example, a script's 0x112233 reaches the form as 0x332211. Bits above 24 are masked off
  // first, and swapping twice gives back the original.
  ColourForm form(swap(colour & 0xFFFFFF));
  if (host_.RunModal(form) != 1) return false;
  colour = swap(form.Colour());
  return true;
}

void HostedScriptDialogs::Message(std::string_view caption, std::string_view text, std::string_view button) {
  if (boxes_) boxes_->ShowMessageDialog(caption, text, button);
}

int32_t HostedScriptDialogs::YesNo(std::string_view caption, std::string_view text, std::string_view yes,
                                   std::string_view no) {
  return boxes_ ? boxes_->ShowYesNoDialog(caption, text, yes, no) : 0;
}

int32_t HostedScriptDialogs::YesNoCancel(std::string_view caption, std::string_view text, std::string_view yes,
                                         std::string_view no, std::string_view cancel) {
  return boxes_ ? boxes_->ShowYesNoCancelDialog(caption, text, yes, no, cancel) : 0;
}

}  // namespace kel
