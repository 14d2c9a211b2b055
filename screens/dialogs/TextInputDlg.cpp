/*
 * Shows a text input with a group box, a prompt, the field, notes on the refused characters and,
 * when there is a limit, a length line. CheckInputText tests the text in order: conversion to
 * CP932, then byte length, then refused characters, returning the first fault found. OK defers
 * Confirm until after the frame; a fault shows a message box and sets refused_, so the next Build
 * returns the focus to the field. Measure sets the extra height for a long prompt before
 * ClientSize and Build use it.
 */
#include "screens/dialogs/TextInputDlg.h"

#include <cstdio>

#include "engine/core/MessageDialogs.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// "最大%d文字(２バイト文字は%d文字)までです。"
constexpr std::string_view kLimitLine =
    "\x8D\xC5\x91\xE5\x25\x64\x95\xB6\x8E\x9A\x28\x82\x51\x83\x6F\x83\x43\x83\x67\x95\xB6\x8E\x9A\x82"
    "\xCD\x25\x64\x95\xB6\x8E\x9A\x29\x82\xDC\x82\xC5\x82\xC5\x82\xB7\x81\x42";
// "最大%d文字(2バイト文字は%d文字)までです。"
constexpr std::string_view kTooLong =
    "\x8D\xC5\x91\xE5\x25\x64\x95\xB6\x8E\x9A\x28\x32\x83\x6F\x83\x43\x83\x67\x95\xB6\x8E\x9A\x82\xCD"
    "\x25\x64\x95\xB6\x8E\x9A\x29\x82\xDC\x82\xC5\x82\xC5\x82\xB7\x81\x42";
// "使用禁止文字が含まれています。"
constexpr std::string_view kForbidden =
    "\x8E\x67\x97\x70\x8B\xD6\x8E\x7E\x95\xB6\x8E\x9A\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2"
    "\x82\xDC\x82\xB7\x81\x42";
// "[注意] 外字、制御文字、以下の文字は使用できません。"
constexpr std::string_view kNotice =
    "\x5B\x92\x8D\x88\xD3\x5D\x20\x8A\x4F\x8E\x9A\x81\x41\x90\xA7\x8C\xE4\x95\xB6\x8E\x9A\x81\x41\x88"
    "\xC8\x89\xBA\x82\xCC\x95\xB6\x8E\x9A\x82\xCD\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82"
    "\xF1\x81\x42";
// "ＯＫ"
constexpr std::string_view kOk =
    "\x82\x6E\x82\x6A";
// "キャンセル"
constexpr std::string_view kCancel =
    "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B";
// "シフトJISで表せない文字が含まれています。"
constexpr std::string_view kNotCp932 =
    "\x83\x56\x83\x74\x83\x67\x4A\x49\x53\x82\xC5\x95\x5C\x82\xB9\x82\xC8\x82\xA2\x95\xB6\x8E\x9A\x82"
    "\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42";
// The refused characters as the notes show them.
constexpr std::string_view kRefused = "\\   \"   ,   {   }";

constexpr int kWidth = 400, kHeight = 196;
// The prompt's place: one line, wrapped at this width.
constexpr float kPromptHeight = 18, kPromptWidth = 360;

// The two numbers of the limit texts: the maximum and half of it.
std::string LimitText(std::string_view format, int32_t maxLength) {
  // The format takes two %d values, the maximum and half of it; for example, 20 fills in 20 and
  // 10. snprintf cuts off anything past the 256-byte buffer.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, std::string(format).c_str(), maxLength, maxLength / 2);
  return buffer;
}

}  // namespace

// maxLength of 0 or less means no limit. The length is counted in CP932 bytes, so a double-byte
// character counts 2; for example, 10 of them fail a limit of 19.
InputTextFault CheckInputText(std::string_view utf8, int32_t maxLength, std::string& cp932) {
  if (!DialogHost::ToCp932(utf8, cp932)) return InputTextFault::NotShiftJis;
  if (maxLength > 0 && cp932.size() > static_cast<size_t>(maxLength)) return InputTextFault::TooLong;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    // A lead byte with a byte after it skips the pair. A lead byte in the last position falls
    // through to the single-byte test.
    if (IsSJISLeadByte(cp932[i]) && i + 1 < cp932.size()) {
      ++i;  // a double-byte character: its second byte may be anything
      continue;
    }
    // Control bytes below 32 and the five listed punctuation marks are refused.
    if (c < 32 || c == '\\' || c == '"' || c == ',' || c == '{' || c == '}') return InputTextFault::Forbidden;
  }
  return InputTextFault::None;
}

TTextInputDlg::TTextInputDlg(MessageDialogs& boxes, std::string_view title, std::string_view prompt,
                             std::string_view text, int32_t maxLength)
    : boxes_(boxes),
      title_(title),
      prompt_(prompt),
      utf8_(DialogHost::ToUtf8(text)),
      maxLength_(maxLength > 0 ? maxLength : -1) {}

void TTextInputDlg::ClientSize(int& width, int& height) const {
  width = kWidth;
  height = kHeight + static_cast<int>(grown_);
}

void TTextInputDlg::Measure(DialogFrame& frame) {
  grown_ = frame.Growth(prompt_, kPromptWidth, kPromptHeight, static_cast<float>(kHeight));
}

std::string TTextInputDlg::Text() const {
  std::string cp932;
  DialogHost::ToCp932(utf8_, cp932);
  return cp932;
}

void TTextInputDlg::Build(DialogFrame& frame) {
  const float g = grown_;
  // The group box grows with the prompt's extra height, as every control below it moves down by g.
  frame.GroupBox(title_, 8, 4, 384, 150 + g);
  frame.Label(prompt_, 20, 24, kPromptWidth, kPromptHeight + g);
  if (refused_) frame.FocusNext();
  refused_ = false;
  frame.TextField("edit", utf8_, 20, 42 + g, 360, 22, true);
  frame.Label(kNotice, 20, 74 + g, 360);
  frame.Label(kRefused, 32, 92 + g);
  // The limit line is shown only when there is a positive maximum.
  if (maxLength_ > 0) frame.Label(LimitText(kLimitLine, maxLength_), 20, 118 + g, 360);
  if (frame.Button(kOk, "ok", 220, 162 + g, 80, 25)) frame.After([this, &frame] { Confirm(frame); });
  if (frame.Button(kCancel, "cancel", 308, 162 + g, 84, 25)) frame.Close(0, "cancel");
}

void TTextInputDlg::Confirm(DialogFrame& frame) {
  std::string cp932;
  const InputTextFault fault = CheckInputText(utf8_, maxLength_, cp932);
  // After the box the player goes on editing where they were.
  refused_ = fault != InputTextFault::None;
  switch (fault) {
    // Only a clean check closes the form with 1. Each fault shows its own message and leaves the
    // dialog open.
    case InputTextFault::None: frame.Close(1, "ok"); return;
    case InputTextFault::NotShiftJis: boxes_.ShowMessageDialog("", kNotCp932, "OK"); return;
    case InputTextFault::TooLong: boxes_.ShowMessageDialog("", LimitText(kTooLong, maxLength_), "OK"); return;
    case InputTextFault::Forbidden: boxes_.ShowMessageDialog("", kForbidden, "OK"); return;
  }
}

void TTextInputDlg::Describe(platform::MessageBoxRecord& record) const { record.input = Text(); }

}  // namespace kel
