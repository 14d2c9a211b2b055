#pragma once
// The script's text-input dialog ("dlg"): its title, prompt, initial text and byte limit,
// kept with the game state, and shown through the script dialogs.
//
// Stream form: title, prompt and text as stream strings, then the limit as u32.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class ScriptDialogs;

class TKelTextDialog {
 public:
  TKelTextDialog() { Reset(); }

  // Title "テキスト入力ダイアログ", prompt "入力してください。", no text, no limit.
  void Reset();
  void SetTitle(std::string_view title) { title_ = title; }
  void SetPrompt(std::string_view prompt) { prompt_ = prompt; }
  void SetText(std::string_view text) { text_ = text; }
  // Bytes; 0 or less means no limit.
  void SetMaxLength(int32_t length) { maxLength_ = length; }

  // Shows the dialog: true when confirmed. The text becomes the field's (also after a
  // Cancel). Without dialogs it answers as cancelled.
  bool Execute(ScriptDialogs* dialogs);

  // Texts longer than a stream string holds are cut.
  bool SaveToStream(Stream& stream) const;
  // False, leaving the dialog as it was, when the stream ends early.
  bool LoadFromStream(Stream& stream);

  const std::string& Title() const { return title_; }
  const std::string& Prompt() const { return prompt_; }
  const std::string& Text() const { return text_; }
  int32_t MaxLength() const { return maxLength_; }

 private:
  std::string title_, prompt_, text_;
  int32_t maxLength_ = -1;
};

}  // namespace kel
