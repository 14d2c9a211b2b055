// Answer lists and box texts: the first line is the answer list, the rest caption and message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/MessageDialogs.h"
#include "platform/headless/ScriptedMessageBoxes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Without a newline, the whole text is the answer list and caption and message are empty.
  size_t line = text.find('\n');
  std::string_view answers = text.substr(0, line);
  std::string_view rest = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
  // The rest is split in half: a 5-byte rest gives a 2-byte caption and a 3-byte message.
  std::string_view caption = rest.substr(0, rest.size() / 2);
  std::string_view message = rest.substr(rest.size() / 2);

  kel::platform::ScriptedMessageBoxes boxes;
  // Answers are queued only when the first line parses.
  if (auto parsed = kel::platform::ScriptedMessageBoxes::ParseAnswers(answers)) boxes.Queue(*parsed);
  kel::MessageDialogs dialogs(boxes);
  dialogs.SetApplicationTitle(message);
  dialogs.ShowMessageDialog(caption, message, caption);
  int32_t a = dialogs.ShowYesNoDialog(caption, message, message, caption);
  int32_t b = dialogs.ShowYesNoCancelDialog(caption, message, caption, message, caption);
  // A yes/no answer must lie in 0 to 1, and a yes/no/cancel answer in -1 to 1.
  if (a < 0 || a > 1 || b < -1 || b > 1) __builtin_trap();
  return 0;
}
