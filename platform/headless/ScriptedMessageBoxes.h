#pragma once
// Message boxes answered from a queue, for the headless runner and tests. Every box shown
// is kept in a transcript with the answer it got.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageBoxes.h"

namespace kel::platform {

// One queued answer: press the button of a role, close the box, press a key (the box's
// accelerators decide; a key that matches none leaves the box open for the next answer),
// type a text into a dialog's text field (it stays open), leave the dialog to the scripted
// input until it closes, or hold it open for a time before the next answer.
struct ScriptedAnswer {
  enum class Kind { Button, Close, Key, Text, Input, Wait };
  Kind kind = Kind::Close;
  ButtonRole role = ButtonRole::Ok;
  char key = 0;
  std::string text;  // Text: UTF-8
  uint32_t ms = 0;   // Wait
};

struct MessageBoxRecord {
  std::string kind = "box";          // "box", "exit", or the kind of a dialog ("text", "memo", ...)
  std::string caption;               // CP932, as shown
  std::string text;                  // CP932, as shown
  std::vector<std::string> buttons;  // captions, left to right
  std::string answer;                // "ok", "yes", "no", "cancel" or "close"
  std::string input;                 // a text dialog's text as it closed (CP932)
};

class ScriptedMessageBoxes : public MessageBoxes {
 public:
  // A comma-separated answer list: "ok", "yes", "no", "cancel", "close", "key:X", "input",
  // "wait:MS" (MS 0..3600000; any letter case, blanks around items ignored) or "text:T" (T as
  // written, in UTF-8; "\," stands for a comma and "\\" for a backslash). nullopt, with the bad item in `error`, when
  // an item is none of these.
  static std::optional<std::vector<ScriptedAnswer>> ParseAnswers(std::string_view list, std::string* error = nullptr);

  void Queue(const std::vector<ScriptedAnswer>& answers);
  void Queue(const ScriptedAnswer& answer) { answers_.push_back(answer); }

  // Takes queued answers until one closes the box. With the queue empty, the default
  // button is pressed, as a user hitting Return would. An answer naming a button the box
  // lacks closes it; a text is typed into nothing; "input" leaves the box its default; a box
  // here has no frames to hold it open, so a wait passes.
  int Show(const MessageBoxRequest& box) override;

  const std::vector<MessageBoxRecord>& Transcript() const { return transcript_; }
  size_t PendingAnswers() const { return answers_.size(); }

 private:
  std::deque<ScriptedAnswer> answers_;
  std::vector<MessageBoxRecord> transcript_;
};

}  // namespace kel::platform
