/*
 * Drives MessageDialogs and ShowExitDialog against scripted headless message boxes, checking what
 * each box shows and what each answer returns. The fixture points the error log at a temporary
 * folder, sets the title to "Game" and serves keyed texts from table_, so each test controls the
 * title, the texts and the answers. Answers are queued before a box is shown and are used in
 * order. The transcript records each box's kind, caption, text, buttons and the answer taken, and
 * Last() reads the newest entry.
 */
#include "engine/core/MessageDialogs.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/ExitDialog.h"
#include "foundation/ErrorLog.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::ScriptedMessageBoxes;

class MessageDialogsTest : public ::testing::Test {
 protected:
  // The folder is set before the log is cleared, so the clear acts on the temporary log; the error
  // flag starts false because several tests read it.
  void SetUp() override {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
    SetErrorFlag(false);
    dialogs_.SetApplicationTitle("Game");
    // A key absent from table_ yields an empty string, and the dialogs then show their built-in
    // fallback text, as the missing-text test shows.
    dialogs_.SetMessageTable([this](std::string_view key) {
      auto it = table_.find(std::string(key));
      return it == table_.end() ? std::string() : it->second;
    });
  }
  // TearDown runs before dir_ is destroyed, so the log is pointed back at the working folder while
  // the temporary one still exists.
  void TearDown() override {
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }
  void Answer(const char* list) { boxes_.Queue(*ScriptedMessageBoxes::ParseAnswers(list)); }
  // Requires a non-empty transcript, since back() needs at least one entry.
  const platform::MessageBoxRecord& Last() const { return boxes_.Transcript().back(); }

  test::TempDir dir_;
  ScriptedMessageBoxes boxes_;
  // Members are built in declaration order, so boxes_ already exists when dialogs_ is given a
  // reference to it.
  MessageDialogs dialogs_{boxes_};
  std::map<std::string, std::string> table_;
};

TEST_F(MessageDialogsTest, FillsCaptionAndMessage) {
  struct Case {
    const char* caption;
    const char* message;
    const char* shownCaption;
    const char* shownText;
  };
  // %%%app, in any letter case, becomes the title only in the caption, and %%%n or %%%N becomes CR
  // LF only in the message. For example, "one%%%Ntwo%%%n" shows as "one\r\ntwo\r\n", while "%%n"
  // and a lone "%%%" stay as typed.
  const Case cases[] = {
      {"", "a", "Game", "a"},
      {"%%%app - setup", "a", "Game - setup", "a"},
      {"%%%APP/%%%App", "a", "Game/Game", "a"},
      {"Plain", "one%%%ntwo", "Plain", "one\r\ntwo"},
      {"x", "one%%%Ntwo%%%n", "x", "one\r\ntwo\r\n"},
      {"x", "%%%app stays", "x", "%%%app stays"},
      {"x", "%%n %%%", "x", "%%n %%%"},
      // Double-byte text around the placeholders passes intact.
      {"\x83\x6E%%%app", "%%%\x83n", "\x83\x6EGame", "%%%\x83n"},
  };
  for (const Case& c : cases) {
    dialogs_.ShowMessageDialog(c.caption, c.message, "");
    EXPECT_EQ(Last().caption, c.shownCaption) << c.caption;
    EXPECT_EQ(Last().text, c.shownText) << c.message;
  }
  // With an empty title the caption stays empty; no other default stands behind it.
  dialogs_.SetApplicationTitle("");
  dialogs_.ShowMessageDialog("", "a", "");
  EXPECT_EQ(Last().caption, "");
}

TEST_F(MessageDialogsTest, ButtonsLayoutAndDefaults) {
  dialogs_.ShowMessageDialog("", "m", "");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"OK"}));
  dialogs_.ShowMessageDialog("", "m", "Close it");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Close it"}));
  dialogs_.ShowYesNoDialog("", "m", "", "");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Yes", "No"}));
  dialogs_.ShowYesNoCancelDialog("", "m", "", "", "");
  // The three-button box lists Cancel first, so captions A, B and C for yes, no and cancel come
  // out as C, A, B.
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Cancel", "Yes", "No"}));
  dialogs_.ShowYesNoCancelDialog("", "m", "A", "B", "C");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(MessageDialogsTest, YesNoAnswers) {
  struct Case {
    const char* yes;
    const char* no;
    const char* answers;
    int32_t result;
  };
  // Yes answers 1; No, closing the box, or Return on the focused No answers 0. A key press picks
  // the button whose caption holds that letter in parentheses, matched without regard to case.
  const Case cases[] = {
      {"", "", "yes", 1},
      {"", "", "no", 0},
      {"", "", "close", 0},
      {"", "", "", 0},  // Return presses the focused button, No
      {"\x82\xCD\x82\xA2(Y)", "\x82\xA2\x82\xA2\x82\xA6(N)", "key:y", 1},  // はい(Y) いいえ(N)
      {"\x82\xCD\x82\xA2(Y)", "\x82\xA2\x82\xA2\x82\xA6(N)", "key:N", 0},
      {"Yes", "No(Y)", "key:y", 0},  // No's accelerator is tried first
      {"Yes(", "No", "key:x,yes", 1},  // "(" at the end gives no accelerator
  };
  for (const Case& c : cases) {
    Answer(c.answers);
    EXPECT_EQ(dialogs_.ShowYesNoDialog("", "Sure?", c.yes, c.no), c.result) << c.yes << " " << c.answers;
    // Every queued answer must be used up, so a key that matches no button leaves the box waiting
    // for the next answer, as "key:x,yes" shows.
    EXPECT_EQ(boxes_.PendingAnswers(), 0u);
  }
}

TEST_F(MessageDialogsTest, YesNoCancelAnswers) {
  struct Case {
    const char* answers;
    int32_t result;
  };
  // Cancel answers -1, but closing the box answers 0 like No, and Return picks Yes, which holds
  // the focus here.
  const Case cases[] = {
      {"yes", 1}, {"no", 0}, {"cancel", -1}, {"close", 0}, {"", 1},  // Return: Yes has the focus
      {"key:c", -1}, {"key:Y", 1}, {"key:n", 0},
  };
  for (const Case& c : cases) {
    Answer(c.answers);
    EXPECT_EQ(dialogs_.ShowYesNoCancelDialog("", "Quit?", "Yes(Y)", "No(N)", "Cancel(C)"), c.result) << c.answers;
  }
  // The same key on every button: No, then Yes, then Cancel.
  Answer("key:k");
  EXPECT_EQ(dialogs_.ShowYesNoCancelDialog("", "Quit?", "Y(k)", "N(k)", "C(k)"), 0);
  Answer("key:k");
  EXPECT_EQ(dialogs_.ShowYesNoCancelDialog("", "Quit?", "Y(k)", "N", "C(k)"), 1);
}

// An empty message shows no box at all, and both questions answer 1, as if Yes were chosen.
TEST_F(MessageDialogsTest, EmptyMessageShowsNothing) {
  dialogs_.ShowMessageDialog("x", "", "");
  EXPECT_EQ(dialogs_.ShowYesNoDialog("x", "", "", ""), 1);
  EXPECT_EQ(dialogs_.ShowYesNoCancelDialog("x", "", "", "", ""), 1);
  EXPECT_TRUE(boxes_.Transcript().empty());
}

TEST_F(MessageDialogsTest, KeyedBoxesUseTheTable) {
  // Keyed text gets %%%n turned into CR LF but keeps %%%app, as every message text does, and key:q
  // picks "Quit(Q)" through its accelerator.
  table_ = {{"EXIT_Text", "Quit %%%app?%%%nReally?"}, {"EXIT_Yes", "Quit(Q)"}, {"EXIT_no", "Stay"}, {"OK", "Fine"}};
  Answer("key:q");
  EXPECT_EQ(dialogs_.AskYesNo("", "EXIT_Text", "EXIT_Yes", "EXIT_no"), 1);
  EXPECT_EQ(Last().text, "Quit %%%app?\r\nReally?");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Quit(Q)", "Stay"}));
  dialogs_.ShowKeyedMessage("", "EXIT_Text", "OK");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Fine"}));
  // Finding every key writes nothing to the error log.
  EXPECT_TRUE(ErrorLogLines().empty());
}

TEST_F(MessageDialogsTest, MissingMessageTextStillAsksAndIsLogged) {
  // Without a text the question must still be put, not answered "Yes" unasked.
  Answer("close");
  // RESET_Text is missing, so its built-in text is shown with the default Yes and No buttons, and
  // closing the box answers 0.
  EXPECT_EQ(dialogs_.AskYesNo("", "RESET_Text", "RESET_Yes", "RESET_no"), 0);
  EXPECT_EQ(Last().text, "Return to the title screen?");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Yes", "No"}));
  Answer("cancel");
  EXPECT_EQ(dialogs_.AskYesNoCancel("", "APPCLOSE_Text", "APPCLOSE_Exit", "APPCLOSE_Reset", "APPCLOSE_Cancel"), -1);
  // A fatal start-up failure is shown, not swallowed.
  dialogs_.ShowKeyedMessage("", "DirectDrawERROR", "OK");
  EXPECT_EQ(Last().text, "The display could not be set up.\r\nThe program will end.");
  dialogs_.ShowKeyedMessage("", "NoSuchKey", "OK");
  // An unknown key with no built-in text still shows a box, and that box names the key.
  EXPECT_EQ(Last().text, "The game's message \"NoSuchKey\" is missing.");
  EXPECT_EQ(boxes_.Transcript().size(), 4u);

  // Four boxes give four log lines, the first and last naming their text keys. The missing button
  // keys, such as RESET_Yes and OK, add no lines of their own.
  ASSERT_EQ(ErrorLogLines().size(), 4u);
  EXPECT_NE(ErrorLogLines()[0].find("\"RESET_Text\""), std::string::npos);
  EXPECT_NE(ErrorLogLines()[3].find("\"NoSuchKey\""), std::string::npos);
  // A missing dialog text is not a script error: the frame goes on.
  EXPECT_FALSE(ErrorFlag());
  // The table is empty here, so EXIT_Text is missing too; even a box whose text is missing leaves
  // an already set flag set.
  SetErrorFlag(true);
  dialogs_.ShowKeyedMessage("", "EXIT_Text", "OK");
  EXPECT_TRUE(ErrorFlag());
}

TEST_F(MessageDialogsTest, WithoutATableEveryKeyFallsBack) {
  // A MessageDialogs never given a table finds no keyed text, yet MessageText still falls back to
  // its built-in wording.
  MessageDialogs bare(boxes_);
  EXPECT_EQ(bare.TableText("OK"), "");
  EXPECT_EQ(bare.MessageText("EXIT_Text"), "Quit the game?");
}

// The close question: Exit, Reset, Cancel, with Cancel focused, so that a close of the box
// and the runner's default both keep the game as it is.
TEST_F(MessageDialogsTest, ExitDialogAnswersAndFocus) {
  // The transcript column shows which answer the box took. A key maps to the button it names, and
  // an answer the box cannot give, such as "ok", closes it; each outcome ends as Exit, Reset or
  // Cancel.
  struct Case {
    const char* answers;  // nullptr: the default button
    int32_t result;
    const char* transcript;
  } cases[] = {
      {"yes", kExitDialogExit, "yes"},       {"no", kExitDialogReset, "no"},
      {"cancel", kExitDialogCancel, "cancel"}, {"close", kExitDialogCancel, "close"},
      {nullptr, kExitDialogCancel, "cancel"},  {"key:x", kExitDialogExit, "yes"},
      {"key:R", kExitDialogReset, "no"},     {"key:c", kExitDialogCancel, "cancel"},
      {"ok", kExitDialogCancel, "close"},  // a button the box lacks closes it
  };
  for (const Case& c : cases) {
    if (c.answers) Answer(c.answers);
    EXPECT_EQ(ShowExitDialog(dialogs_, "", "Quit?%%%nReally", "Exit(X)", "Reset(R)", "Cancel(C)"), c.result)
        << (c.answers ? c.answers : "default");
    EXPECT_EQ(Last().answer, c.transcript) << (c.answers ? c.answers : "default");
  }
  EXPECT_EQ(Last().kind, "exit");
  EXPECT_EQ(Last().caption, "Game");
  // This dialog turns %%%n into LF CR, the reverse of the CR LF the plain dialogs use, and an
  // empty caption becomes the title.
  EXPECT_EQ(Last().text, "Quit?\n\rReally");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Exit(X)", "Reset(R)", "Cancel(C)"}));
  // Both placeholders work in every text of this dialog.
  Answer("cancel");
  ShowExitDialog(dialogs_, "%%%app%%%N", "Quit %%%App?", "%%%app(X)", "R%%%n", "%%%APP");
  EXPECT_EQ(Last().caption, "Game\n\r");
  EXPECT_EQ(Last().text, "Quit Game?");
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Game(X)", "R\n\r", "Game"}));
  // Shared shortcuts go to Cancel first, then Exit, then Reset.
  Answer("key:a");
  EXPECT_EQ(ShowExitDialog(dialogs_, "T", "Quit?", "(A)Exit", "(A)Reset", "(A)Cancel"), kExitDialogCancel);
  Answer("key:a");
  EXPECT_EQ(ShowExitDialog(dialogs_, "T", "Quit?", "(A)Exit", "(A)Reset", "Cancel"), kExitDialogExit);
  // Missing captions take the defaults; an empty message asks nothing and answers Exit.
  Answer("no");
  EXPECT_EQ(ShowExitDialog(dialogs_, "", "Quit?", "", "", ""), kExitDialogReset);
  EXPECT_EQ(Last().buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
  // Comparing transcript sizes proves that the empty-message call shows no box.
  const size_t shown = boxes_.Transcript().size();
  EXPECT_EQ(ShowExitDialog(dialogs_, "", "", "Exit", "Reset", "Cancel"), kExitDialogExit);
  EXPECT_EQ(boxes_.Transcript().size(), shown);
}

}  // namespace
}  // namespace kel
