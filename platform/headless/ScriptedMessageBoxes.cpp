/*
 * Parses comma-separated answer lists and plays the answers against message boxes. ParseAnswers
 * splits the list on unescaped commas and trims each item. ParseOne then picks each item's kind
 * from its lower-cased word. Show pops answers from the queue's front until one closes the box,
 * and records every box with the chosen button's role name, or "close".
 */
#include "platform/headless/ScriptedMessageBoxes.h"

namespace kel::platform {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<ScriptedAnswer> ParseOne(std::string_view item) {
  // The word decides the kind in any letter case, but a text, a wait's digits and a key are taken
  // from the item as written.
  std::string word = Lower(item);
  ScriptedAnswer answer;
  if (word == "close") return answer;
  if (word == "input") {
    answer.kind = ScriptedAnswer::Kind::Input;
    return answer;
  }
  if (word.starts_with("wait:")) {
    // A whole number of milliseconds, up to an hour.
    const std::string_view digits = Trim(item.substr(5));
    uint32_t ms = 0;
    // More than seven digits is refused before the loop, so ms stays below 10,000,000 and cannot
    // overflow; "wait:3600000" passes, while "wait:3600001" and "wait:" do not.
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      ms = ms * 10 + static_cast<uint32_t>(c - '0');
    }
    if (ms > 3600000) return std::nullopt;
    answer.kind = ScriptedAnswer::Kind::Wait;
    answer.ms = ms;
    return answer;
  }
  if (word.starts_with("text:")) {
    answer.kind = ScriptedAnswer::Kind::Text;
    answer.text = std::string(item.substr(5));
    return answer;
  }
  answer.kind = ScriptedAnswer::Kind::Button;
  for (ButtonRole role : {ButtonRole::Ok, ButtonRole::Yes, ButtonRole::No, ButtonRole::Cancel}) {
    if (word == ButtonRoleName(role)) {
      answer.role = role;
      return answer;
    }
  }
  // Exactly one character must follow "key:": "key:Y" gives the key 'Y' with its case kept, while
  // "key:" and "key:ab" fall through to failure.
  if (word.size() == 5 && word.starts_with("key:")) {
    answer.kind = ScriptedAnswer::Kind::Key;
    answer.key = item[4];
    return answer;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<ScriptedAnswer>> ScriptedMessageBoxes::ParseAnswers(std::string_view list,
                                                                              std::string* error) {
  std::vector<ScriptedAnswer> answers;
  if (Trim(list).empty()) return answers;
  // Items end at a comma; a backslash takes the next character as it is.
  std::vector<std::string> items(1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\\' && i + 1 < list.size() && (list[i + 1] == ',' || list[i + 1] == '\\')) {
      items.back() += list[++i];
    } else if (list[i] == ',') {
      items.emplace_back();
    } else {
      items.back() += list[i];
    }
  }
  for (const std::string& raw : items) {
    // A text keeps its blanks; other items lose those around them.
    std::string_view item = raw;
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    // Only the first five characters are lower-cased, and only for this test, so "TEXT: hi " keeps
    // " hi " as its text.
    if (!Lower(item.substr(0, 5)).starts_with("text:")) item = Trim(item);
    auto answer = ParseOne(item);
    if (!answer) {
      if (error) *error = std::string(item);
      return std::nullopt;
    }
    answers.push_back(std::move(*answer));
  }
  return answers;
}

void ScriptedMessageBoxes::Queue(const std::vector<ScriptedAnswer>& answers) {
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& box) {
  MessageBoxRecord record;
  record.kind = box.kind;
  record.caption = box.caption;
  record.text = box.text;
  // This stays "close" unless a button is chosen, which includes an answer naming a role the box
  // lacks.
  record.answer = "close";
  for (const MessageBoxButton& button : box.buttons) record.buttons.push_back(button.caption);

  auto findRole = [&](ButtonRole role) {
    for (size_t i = 0; i < box.buttons.size(); ++i)
      if (box.buttons[i].role == role) return static_cast<int>(i);
    return -1;
  };

  int chosen = -1;
  bool closed = false;
  // Example: with the answers "text:x", "key:Q", "yes" and a box whose accelerators do not match
  // 'Q', the text is used up and the key leaves the box open. Then "yes" closes it with the Yes
  // button's index, or -1 if the box has none.
  while (!closed) {
    // An empty queue ends the loop with the default button if its index is in range, otherwise -1.
    if (answers_.empty()) {
      if (box.defaultButton >= 0 && static_cast<size_t>(box.defaultButton) < box.buttons.size())
        chosen = box.defaultButton;
      break;
    }
    ScriptedAnswer answer = answers_.front();
    answers_.pop_front();
    switch (answer.kind) {
      case ScriptedAnswer::Kind::Close:
        closed = true;
        break;
      case ScriptedAnswer::Kind::Button:
        chosen = findRole(answer.role);
        closed = true;
        break;
      case ScriptedAnswer::Kind::Key:
        chosen = AcceleratedButton(box, answer.key);
        closed = chosen >= 0;
        break;
      case ScriptedAnswer::Kind::Text: break;  // a box has no text field
      case ScriptedAnswer::Kind::Wait: break;  // nor frames to be held open for
      case ScriptedAnswer::Kind::Input:
        // No input reaches a box here: it takes its default.
        if (box.defaultButton >= 0 && static_cast<size_t>(box.defaultButton) < box.buttons.size())
          chosen = box.defaultButton;
        closed = true;
        break;
    }
  }
  if (chosen >= 0) record.answer = ButtonRoleName(box.buttons[static_cast<size_t>(chosen)].role);
  transcript_.push_back(std::move(record));
  return chosen;
}

}  // namespace kel::platform
