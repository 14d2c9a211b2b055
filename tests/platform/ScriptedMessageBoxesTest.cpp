/*
 * Checks scripted message boxes. ParseAnswers turns a comma-separated list into typed answers, and
 * Queue loads them. Each Show consumes answers until one decides the box, then records caption,
 * text, buttons and the answer in the transcript. AcceleratedButton resolves a key by walking the
 * request's acceleratorOrder. The tests fix the list grammar, the fall-back to the focused button
 * when answers run out, and that one box never takes the next box's answers.
 */
#include "platform/headless/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace kel::platform {
namespace {

// Cancel, Yes, No with accelerators C, Y, N; Yes focused; keys tried No, Yes, Cancel.
MessageBoxRequest ThreeButtons() {
  // The fields are caption, text, the buttons as label, role and accelerator, the focused index 1
  // (Yes), and the accelerator order trying No, then Yes, then Cancel.
  return {"Title",
          "Text",
          {{"Cancel(C)", ButtonRole::Cancel, 'C'}, {"Yes(Y)", ButtonRole::Yes, 'Y'}, {"No(n)", ButtonRole::No, 'n'}},
          1,
          {2, 1, 0}};
}

TEST(ScriptedMessageBoxesTest, ParsesAnswerLists) {
  // Items are trimmed and matched ignoring letter case, while key: keeps the exact character
  // given.
  auto answers = ScriptedMessageBoxes::ParseAnswers(" yes, NO ,cancel,Close,ok, key:Y ");
  ASSERT_TRUE(answers);
  ASSERT_EQ(answers->size(), 6u);
  EXPECT_EQ((*answers)[0].role, ButtonRole::Yes);
  EXPECT_EQ((*answers)[1].role, ButtonRole::No);
  EXPECT_EQ((*answers)[2].role, ButtonRole::Cancel);
  EXPECT_EQ((*answers)[3].kind, ScriptedAnswer::Kind::Close);
  EXPECT_EQ((*answers)[4].role, ButtonRole::Ok);
  EXPECT_EQ((*answers)[5].kind, ScriptedAnswer::Kind::Key);
  EXPECT_EQ((*answers)[5].key, 'Y');
  // An empty list parses to no answers, not to an error.
  EXPECT_TRUE(ScriptedMessageBoxes::ParseAnswers("")->empty());

  // Texts keep their blanks and letter case; a backslash escapes a comma or a backslash.
  struct TextCase {
    const char* list;
    std::vector<std::string> texts;  // the text items in order
  };
  // The text: prefix ignores case but the text after it is kept as written; a backslash before any
  // other character stays literal, and bytes above 127 pass through unchanged.
  const TextCase texts[] = {
      {"text:Ann", {"Ann"}},
      {"TEXT: Two  words ,ok", {" Two  words "}},
      {"text:a\\,b,text:c\\\\d", {"a,b", "c\\d"}},
      {"text:,text:\\x", {"", "\\x"}},
      {"text:\xE5\x90\x8D", {"\xE5\x90\x8D"}},
  };
  for (const TextCase& c : texts) {
    auto parsed = ScriptedMessageBoxes::ParseAnswers(c.list);
    ASSERT_TRUE(parsed) << c.list;
    std::vector<std::string> got;
    for (const ScriptedAnswer& a : *parsed)
      if (a.kind == ScriptedAnswer::Kind::Text) got.push_back(a.text);
    EXPECT_EQ(got, c.texts) << c.list;
  }
  auto input = ScriptedMessageBoxes::ParseAnswers("Input,yes");
  ASSERT_TRUE(input);
  EXPECT_EQ((*input)[0].kind, ScriptedAnswer::Kind::Input);
  // Wait values are milliseconds, blanks around them are allowed, and 3600000 is the largest one
  // accepted.
  auto waits = ScriptedMessageBoxes::ParseAnswers("wait:0, WAIT: 2500 ,wait:3600000,ok");
  ASSERT_TRUE(waits);
  ASSERT_EQ(waits->size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*waits)[i].kind, ScriptedAnswer::Kind::Wait) << i;
  EXPECT_EQ((*waits)[1].ms, 2500u);
  EXPECT_EQ((*waits)[2].ms, 3600000u);

  // Each list must fail and write a message: an unknown word, an empty item (a trailing comma
  // included), a key of zero or two characters, an argument on an item that takes none, and a wait
  // that is empty, negative, fractional, too large or has a unit.
  for (const char* bad : {"maybe", "yes,,no", "key:", "key:ab", "yes,", "texts:a", "input:1", "wait:", "wait:-5",
                          "wait:1.5", "wait:3600001", "wait:99999999999", "wait:5s"}) {
    std::string error = "unset";
    EXPECT_FALSE(ScriptedMessageBoxes::ParseAnswers(bad, &error)) << bad;
    EXPECT_NE(error, "unset") << bad;
  }
}

TEST(ScriptedMessageBoxesTest, AnswersFromTheQueueAndRecordsEveryBox) {
  struct Case {
    const char* answers;
    int pressed;
    const char* recorded;
  };
  // pressed is the chosen button's index, or -1 when the box was closed without a button.
  const Case cases[] = {
      {"yes", 1, "yes"},        {"no", 2, "no"},        {"cancel", 0, "cancel"},
      {"close", -1, "close"},   {"", 1, "yes"},         // empty queue: the focused button
      {"ok", -1, "close"},      // a button the box lacks closes it
      {"key:y", 1, "yes"},      {"key:N", 2, "no"},     {"key:c", 0, "cancel"},
      {"key:x,no", 2, "no"},    // an unmatched key leaves the box open for the next answer
      {"key:x", 1, "yes"},
  };
  // A fresh ScriptedMessageBoxes for each case, so no answer or transcript carries over.
  for (const Case& c : cases) {
    ScriptedMessageBoxes boxes;
    boxes.Queue(*ScriptedMessageBoxes::ParseAnswers(c.answers));
    EXPECT_EQ(boxes.Show(ThreeButtons()), c.pressed) << c.answers;
    ASSERT_EQ(boxes.Transcript().size(), 1u);
    const MessageBoxRecord& record = boxes.Transcript()[0];
    EXPECT_EQ(record.answer, c.recorded) << c.answers;
    EXPECT_EQ(record.caption, "Title");
    EXPECT_EQ(record.text, "Text");
    EXPECT_EQ(record.buttons, (std::vector<std::string>{"Cancel(C)", "Yes(Y)", "No(n)"}));
    // Every case leaves the queue empty, because Show keeps consuming until the box is decided;
    // with key:x alone, the queue runs dry and the focused Yes is pressed.
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
  }
}

TEST(ScriptedMessageBoxesTest, EachBoxTakesOnlyItsAnswers) {
  ScriptedMessageBoxes boxes;
  boxes.Queue(*ScriptedMessageBoxes::ParseAnswers("no,cancel"));
  // No decides the first box, so cancel stays queued for the second.
  EXPECT_EQ(boxes.Show(ThreeButtons()), 2);
  EXPECT_EQ(boxes.PendingAnswers(), 1u);
  EXPECT_EQ(boxes.Show(ThreeButtons()), 0);
  EXPECT_EQ(boxes.Transcript().size(), 2u);
}

TEST(ScriptedMessageBoxesTest, AcceleratorsFollowTheOrder) {
  MessageBoxRequest box = ThreeButtons();
  box.buttons[1].accelerator = 'n';  // Yes and No share a key: No is tried first
  // Accelerators match ignoring case, so 'N' fits both buttons and the order {2, 1, 0} decides.
  EXPECT_EQ(AcceleratedButton(box, 'N'), 2);
  box.acceleratorOrder = {1, 2};
  EXPECT_EQ(AcceleratedButton(box, 'N'), 1);
  EXPECT_EQ(AcceleratedButton(box, 'c'), -1);  // Cancel is not in the order
  box.acceleratorOrder = {7, -1};
  // Negative and past-end indices are skipped, and no listed button has this key.
  EXPECT_EQ(AcceleratedButton(box, 'n'), -1);  // indices past the buttons are ignored
}

}  // namespace
}  // namespace kel::platform
