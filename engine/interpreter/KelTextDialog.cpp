/*
 * Keeps the script's text-dialog settings, passes them to the script dialogs when the dialog is
 * shown, and writes or reads them as three stream strings followed by the limit.
 */
#include "engine/interpreter/KelTextDialog.h"

#include "engine/interpreter/ScriptDialogs.h"
#include "foundation/StreamString.h"

namespace kel {

namespace {

// "テキスト入力ダイアログ"
constexpr std::string_view kDefaultTitle =
    "\x83\x65\x83\x4C\x83\x58\x83\x67\x93\xFC\x97\xCD\x83\x5F\x83\x43\x83\x41\x83\x8D\x83\x4F";
// "入力してください。"
constexpr std::string_view kDefaultPrompt = "\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42";

}  // namespace

void TKelTextDialog::Reset() {
  title_ = kDefaultTitle;
  prompt_ = kDefaultPrompt;
  text_.clear();
  // -1 is one of several values meaning no limit: Execute turns any limit of 0 or less into -1, so
  // 0 and -5 both reach the dialog as -1, while 12 stays 12.
  maxLength_ = -1;
}

bool TKelTextDialog::Execute(ScriptDialogs* dialogs) {
  if (!dialogs) return false;
  return dialogs->TextDialog(title_, prompt_, text_, maxLength_ > 0 ? maxLength_ : -1);
}

bool TKelTextDialog::SaveToStream(Stream& stream) const {
  for (const std::string* text : {&title_, &prompt_, &text_})
    WriteStreamString(&stream, std::string_view(*text).substr(0, kMaxStreamString));
  // The limit goes out as its bit pattern, so -1 is written as 0xFFFFFFFF and LoadFromStream's
  // cast brings it back as -1.
  return stream.WriteU32(static_cast<uint32_t>(maxLength_));
}

bool TKelTextDialog::LoadFromStream(Stream& stream) {
  // The reads fill locals, and the fields are assigned only once all four reads have succeeded.
  std::string title, prompt, text;
  uint32_t length = 0;
  if (!ReadStreamString(stream, title) || !ReadStreamString(stream, prompt) || !ReadStreamString(stream, text) ||
      !stream.ReadU32(length))
    return false;
  title_ = std::move(title);
  prompt_ = std::move(prompt);
  text_ = std::move(text);
  maxLength_ = static_cast<int32_t>(length);
  return true;
}

}  // namespace kel
