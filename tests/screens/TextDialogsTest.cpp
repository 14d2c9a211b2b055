// The text-input and memo forms on the dialog host: the checks of the checked input, the
// answers and keys that drive them, and their pictures.

#include <gtest/gtest.h>

#include "engine/core/MessageDialogs.h"
#include "foundation/ErrorLog.h"
#include "platform/VirtualKeys.h"
#include "platform/headless/MemoryClipboard.h"
#include "screens/dialogs/HostedScriptDialogs.h"
#include "screens/dialogs/KelMemoDialogForm.h"
#include "screens/dialogs/MessageBoxForm.h"
#include "screens/dialogs/TextInputDialogForm.h"
#include "screens/dialogs/TextInputDlg.h"
#include "tests/screens/HostRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::ScriptedMessageBoxes;

// "使用禁止文字が含まれています。"
const std::string kForbidden =
    "\x8E\x67\x97\x70\x8B\xD6\x8E\x7E\x95\xB6\x8E\x9A\x82\xAA\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7"
    "\x81\x42";

TEST(TextInputDlg, ChecksLengthThenCharacters) {
  struct Case {
    const char* utf8;
    int32_t maxLength;
    InputTextFault fault;
    const char* cp932;
  };
  const Case cases[] = {
      {"", -1, InputTextFault::None, ""},
      {"abcdefghijklmnopqrstuvwxyz0123456789", -1, InputTextFault::None, "abcdefghijklmnopqrstuvwxyz0123456789"},
      {"abcdefghijklmnop", 16, InputTextFault::None, "abcdefghijklmnop"},
      {"abcdefghijklmnopq", 16, InputTextFault::TooLong, "abcdefghijklmnopq"},
      // Eight double-byte characters are sixteen bytes.
      {"あいうえおかきく", 16, InputTextFault::None, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD"},
      {"あいうえおかきくa", 16, InputTextFault::TooLong, nullptr},
      {"a,b", -1, InputTextFault::Forbidden, "a,b"},
      {"say \"hi\"", -1, InputTextFault::Forbidden, nullptr},
      {"{x}", -1, InputTextFault::Forbidden, nullptr},
      {"x}", -1, InputTextFault::Forbidden, nullptr},
      {"back\\slash", -1, InputTextFault::Forbidden, nullptr},
      {"tab\there", -1, InputTextFault::Forbidden, nullptr},
      // A double-byte character whose second byte is 0x5C ("ソ", "表") passes.
      {"ソ表", -1, InputTextFault::None, "\x83\x5C\x95\x5C"},
      // Too long comes before a refused character.
      {"a,bcdefghijklmnopq", 16, InputTextFault::TooLong, nullptr},
      // Characters without a CP932 form come first of all.
      {"\xE2\x82\xAC", -1, InputTextFault::NotShiftJis, nullptr},             // "€"
      {"ok\xF0\x9F\x8D\xA3,", 2, InputTextFault::NotShiftJis, nullptr},       // a sushi emoji
      {"\xE2\x91\xA0\xE3\x88\xB1", -1, InputTextFault::None, "\x87\x40\x87\x8A"},  // "①㈱": in CP932's extensions
  };
  for (const Case& c : cases) {
    std::string cp932;
    EXPECT_EQ(CheckInputText(c.utf8, c.maxLength, cp932), c.fault) << c.utf8;
    if (c.cp932) {
      EXPECT_EQ(cp932, c.cp932) << c.utf8;
    }
  }
}

class TextDialogsTest : public ::testing::Test {
 protected:
  TextDialogsTest() {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
    boxes_.SetApplicationTitle("Game");
  }
  ~TextDialogsTest() override {
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }
  void Answer(const char* list) {
    rig_.host.SetAnswered(true);
    rig_.host.QueueAnswers(*ScriptedMessageBoxes::ParseAnswers(list));
  }

  test::TempDir dir_;
  test::HostRig rig_;
  HostedMessageBoxes hosted_{rig_.host};
  MessageDialogs boxes_{hosted_};
  platform::MemoryClipboard clipboard_;
  HostedScriptDialogs dialogs_{rig_.host, &clipboard_};
};

TEST_F(TextDialogsTest, TheCheckedInputKeepsAskingUntilTheTextPasses) {
  dialogs_.SetMessageDialogs(&boxes_);
  // Too long, then a comma, then a text that passes: each refusal is a box over the form.
  Answer("text:abcdefghijklmnopq,ok,ok,text:a\\,b,ok,ok,text:\xE5\xA4\xAA\xE9\x83\x8E,ok");
  std::string text = "old";
  EXPECT_TRUE(dialogs_.TextDialog("Name", "Who?", text, 16));
  EXPECT_EQ(text, "\x91\xBE\x98\x59");  // "太郎"
  const auto& t = rig_.host.Transcript();
  ASSERT_EQ(t.size(), 3u);
  // "最大16文字(2バイト文字は8文字)までです。"
  EXPECT_EQ(t[0].text, "\x8D\xC5\x91\xE5" "16\x95\xB6\x8E\x9A(2\x83\x6F\x83\x43\x83\x67\x95\xB6\x8E\x9A\x82\xCD"
                       "8\x95\xB6\x8E\x9A)\x82\xDC\x82\xC5\x82\xC5\x82\xB7\x81\x42");
  EXPECT_EQ(t[0].caption, "Game");
  EXPECT_EQ(t[1].text, kForbidden);
  EXPECT_EQ(t[2].kind, "text");
  EXPECT_EQ(t[2].caption, "Name");
  EXPECT_EQ(t[2].answer, "ok");
  EXPECT_EQ(t[2].input, "\x91\xBE\x98\x59");

  // Cancel answers false and still hands back the field's text; Escape is a Cancel too.
  Answer("text:abc,cancel");
  text.clear();
  EXPECT_FALSE(dialogs_.TextDialog("Name", "Who?", text, -1));
  EXPECT_EQ(text, "abc");
  rig_.Key(rig_.frame + 1, vk::Escape);
  Answer("input");
  text = "kept";
  EXPECT_FALSE(dialogs_.TextDialog("Name", "Who?", text, -1));
  EXPECT_EQ(text, "kept");
}

TEST_F(TextDialogsTest, TypedTextAndEnterConfirm) {
  dialogs_.SetMessageDialogs(&boxes_);
  const int f = rig_.frame;
  rig_.Type(f + 1, "Ann");
  rig_.Type(f + 2, "\xE3\x81\x82");  // "あ", as an input method commits it
  rig_.Key(f + 5, vk::Return);
  std::string text;
  EXPECT_TRUE(dialogs_.TextDialog("Name", "Who?", text, -1));
  EXPECT_EQ(text, "Ann\x82\xA0");

  // The plain input: Enter acts as OK; with one button it has no Cancel.
  rig_.Type(rig_.frame + 2, "x");
  rig_.Key(rig_.frame + 5, vk::Return);
  text.assign(1, 'w');
  EXPECT_TRUE(dialogs_.TextInput("", "Label", text, "Go", ""));
  EXPECT_EQ(text, "wx");
  EXPECT_EQ(rig_.host.Transcript().back().kind, "input");
  EXPECT_EQ(rig_.host.Transcript().back().caption, "Game");
  Answer("cancel");
  EXPECT_FALSE(dialogs_.TextInput("Cap", "Label", text, "Go", ""));
  EXPECT_EQ(rig_.host.Transcript().back().answer, "close");
  Answer("text:\xE2\x82\xAC,ok,ok,cancel");
  EXPECT_FALSE(dialogs_.TextInput("Cap", "Label", text, "Go", "Stop"));
  EXPECT_EQ(rig_.host.Transcript().size(), 5u);  // the refusal of "€" was a box
}

// After the box that refuses a text, the field has the keyboard again, its text and its
// caret where they were: what the player types next goes where they were typing.
TEST_F(TextDialogsTest, ARefusedTextIsEditedOnWhereItWas) {
  dialogs_.SetMessageDialogs(&boxes_);
  // OK of the 400 x 196 client area centred under its title bar.
  const int okX = 120 + 220 + 40, okY = (480 - 214) / 2 + 18 + 162 + 12;
  const int f = rig_.frame;
  rig_.Type(f + 1, "ab,c");
  rig_.Key(f + 3, vk::Left);
  rig_.Key(f + 5, vk::Left);
  rig_.Click(f + 7, okX, okY);  // refused, with a box
  rig_.Type(f + 20, "X");
  // The dialog takes the input; the box "ok"; the dialog, once the input is played, "cancel".
  Answer("input,ok,cancel");
  std::string text;
  EXPECT_FALSE(dialogs_.TextDialog("Name", "Who?", text, -1));
  EXPECT_EQ(text, "abX,c");
  ASSERT_EQ(rig_.host.Transcript().size(), 2u);
  EXPECT_EQ(rig_.host.Transcript()[0].text, kForbidden);
}

TEST_F(TextDialogsTest, TheMemoShowsCopiesAndEdits) {
  dialogs_.SetMessageDialogs(&boxes_);
  // OK at (w - 278, h - 32), copy at (8, h - 32) in a 480 x 300 client area centred.
  const int left = (640 - 480) / 2, top = (480 - 318) / 2 + 18;
  rig_.Click(rig_.frame + 1, left + 8 + 80, top + 300 - 32 + 12);
  Answer("input");
  rig_.Key(rig_.frame + 4, vk::Escape);
  std::string text = "line one\r\nline two\r\n";
  EXPECT_FALSE(dialogs_.Memo("", "Label", text, "OK", "Copy", "Cancel", false, 0, 0));
  EXPECT_EQ(clipboard_.Text(), "line one\r\nline two\r\n");
  EXPECT_EQ(text, "line one\r\nline two\r\n");

  Answer("text:new\ntext,ok");
  EXPECT_TRUE(dialogs_.Memo("Cap", "Label", text, "OK", "", "", true, 600, 400));
  EXPECT_EQ(text, "new\r\ntext");
  EXPECT_EQ(rig_.host.Transcript().back().kind, "memo");
}

// Each form's first picture over the rig's picture, one after the other in one host.
TEST_F(TextDialogsTest, FormsAsDrawn) {
  dialogs_.SetMessageDialogs(&boxes_);
  struct Case {
    const char* name;
    std::function<void()> show;
    const char* digest;
  };
  const Case cases[] = {
      {"checked input",
       [&] {
         std::string text = "\x91\xBE\x98\x59";
         dialogs_.TextDialog("\x96\xBC\x91\x4F", "\x82\xA8\x96\xBC\x91\x4F\x82\xF0\x81\x42", text, 16);
       },
       "0BA28FC342C57F51A1BAFEA72292126C787BDE0389526CB280A6B3676F495F46"},
      {"plain input",
       [&] {
         std::string text = "abc";
         dialogs_.TextInput("Input", "Your name:", text, "OK", "Cancel");
       },
       "13C5C2565F8EA0BB40A53AE069B8AA95476CC326A6289AE67EB6EBA1D03CD567"},
      {"memo",
       [&] {
         std::string text = "one\r\ntwo\r\nthree\r\n";
         dialogs_.Memo("Memo", "Notes", text, "\x82\x6E\x82\x6A", "Copy", "Cancel", false, 0, 0);
       },
       "A019FBE4F13C11D5C58ACAF1D4E60A9C81035AC32A3A0CCD97CB37D45A4656CB"},
  };
  for (const Case& c : cases) {
    const size_t first = rig_.shown.size();
    Answer("close");
    c.show();
    ASSERT_GT(rig_.shown.size(), first) << c.name;
    EXPECT_EQ(test::PictureDigest(rig_.shown[first]), c.digest) << c.name;
  }
}

// A message, a prompt or a label of 100,000 characters: the form grows as far as the
// picture lets it, the text scrolls under the wheel, and the buttons still answer.
TEST_F(TextDialogsTest, TextsOfAnyLengthFitThePictureAndScroll) {
  dialogs_.SetMessageDialogs(&boxes_);
  // Numbered words (so that no two lines look alike), each with a kana: 100,000 characters.
  std::string text;
  for (int i = 0, characters = 0; characters < 100000; ++i) {
    const std::string word = std::to_string(i) + "\x82\xA0 ";
    text += word;
    characters += static_cast<int>(word.size()) - 1;
  }
  struct Case {
    const char* name;
    std::function<bool()> show;
    int wheelX, wheelY;    // over the text
    int buttonX, buttonY;  // OK's centre: the forms reach from the picture's top to its bottom
  };
  const Case cases[] = {
      {"message box",
       [&] {
         boxes_.ShowMessageDialog("", text, "OK");
         return rig_.host.Transcript().back().answer == "ok";
       },
       300, 200, 50 + 408 + 56, 18 + 73 + 358 + 12},
      {"checked input",
       [&] {
         std::string field;
         return dialogs_.TextDialog("Name", text, field, -1);
       },
       300, 150, 120 + 220 + 40, 18 + 162 + 266 + 12},
      {"plain input",
       [&] {
         // A field of as many characters is held to the fields' bound.
         std::string field = text;
         return dialogs_.TextInput("Input", text, field, "OK", "Cancel") && field.size() <= DialogHost::kMaxFieldBytes;
       },
       300, 200, 160 + 144 + 40, 18 + 62 + 366 + 12},
  };
  for (const Case& c : cases) {
    const int f = rig_.frame;
    platform::Event wheel;
    wheel.kind = platform::EventKind::MouseMove;
    wheel.x = c.wheelX;
    wheel.y = c.wheelY;
    rig_.At(f + 2, wheel);
    wheel.kind = platform::EventKind::Wheel;
    wheel.wheel = -3;
    rig_.At(f + 3, wheel);
    rig_.Click(f + 6, c.buttonX, c.buttonY);
    Answer("input");
    const size_t first = rig_.shown.size();
    EXPECT_TRUE(c.show()) << c.name;
    ASSERT_GE(rig_.shown.size(), first + 5) << c.name;
    // Rows y .. y + n - 1 of a picture.
    auto rows = [](const std::vector<uint32_t>& p, int y, int n = 1) {
      return std::vector<uint32_t>(p.begin() + y * 640, p.begin() + (y + n) * 640);
    };
    // The form reaches the picture's top and bottom rows; the text moved under the wheel.
    EXPECT_NE(rows(rig_.shown[first], 0), rows(rig_.backdrop, 0)) << c.name;
    EXPECT_NE(rows(rig_.shown[first], 479), rows(rig_.backdrop, 479)) << c.name;
    const auto lines = [&](size_t picture) { return rows(rig_.shown[picture], c.wheelY - 12, 24); };
    EXPECT_EQ(lines(first), lines(first + 1)) << c.name << ": still before the wheel";
    EXPECT_NE(lines(first + 1), lines(first + 4)) << c.name << ": scrolled by the wheel";
  }
}

}  // namespace
}  // namespace kel
