#pragma once
// The engine's one-, two- and three-button message boxes. Texts are CP932; in a caption
// "%%%app" stands for the application title, in a message "%%%n" for a line break (both
// in any letter case). The device underneath shows the box; the engine decides texts,
// buttons, focus, accelerators and answers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/MessageBoxes.h"

namespace kel {

// The message table's text of a key; empty for an absent key.
using MessageTextLookup = std::function<std::string(std::string_view key)>;

// Replaces every occurrence of a lower-case ASCII pattern, compared without regard to
// case, stepping over double-byte characters whole.
std::string ReplaceIgnoringCase(std::string_view text, std::string_view pattern, std::string_view replacement);

class MessageDialogs {
 public:
  explicit MessageDialogs(platform::MessageBoxes& device) : device_(device) {}

  // The title "%%%app" stands for; empty until the game settings give one.
  void SetApplicationTitle(std::string_view title) { title_ = title; }
  const std::string& ApplicationTitle() const { return title_; }
  // Where keyed texts come from; without one every key is absent.
  void SetMessageTable(MessageTextLookup lookup) { lookup_ = std::move(lookup); }

  // One button (empty text: "OK"). An empty message shows nothing.
  void ShowMessageDialog(std::string_view caption, std::string_view message, std::string_view button);
  // 1 for Yes, 0 for No or a close. An empty message shows nothing and answers 1.
  int32_t ShowYesNoDialog(std::string_view caption, std::string_view message, std::string_view yes,
                          std::string_view no);
  // 1 Yes, 0 No or a close, -1 Cancel. An empty message shows nothing and answers 1.
  int32_t ShowYesNoCancelDialog(std::string_view caption, std::string_view message, std::string_view yes,
                                std::string_view no, std::string_view cancel);

  // The table's text of a key as it stands (button captions: empty gives the default).
  std::string TableText(std::string_view key) const;
  // The table's text of a message key. A missing text would let a box vanish and a
  // question answer itself "Yes", so it becomes a built-in text and the key is logged.
  std::string MessageText(std::string_view key) const;

  // The same boxes with message and button texts taken from the table by key.
  void ShowKeyedMessage(std::string_view caption, std::string_view messageKey, std::string_view buttonKey);
  int32_t AskYesNo(std::string_view caption, std::string_view messageKey, std::string_view yesKey,
                   std::string_view noKey);
  int32_t AskYesNoCancel(std::string_view caption, std::string_view messageKey, std::string_view yesKey,
                         std::string_view noKey, std::string_view cancelKey);

  // The device the boxes go to, for the dialogs built beside these (the exit question).
  platform::MessageBoxes& Device() { return device_; }

  // Form filling, exposed for the boxes drawn by other dialogs.
  std::string FormCaption(std::string_view caption) const;
  static std::string FormMessage(std::string_view message);
  // The character after the first "(" of a caption; 0 when there is none.
  static char CaptionAccelerator(std::string_view caption);

 private:
  platform::MessageBoxButton Button(std::string_view text, std::string_view defaultText,
                                    platform::ButtonRole role) const;

  platform::MessageBoxes& device_;
  std::string title_;
  MessageTextLookup lookup_;
};

}  // namespace kel
