// The "dlg", "clip" and "dlgs" objects over a recording stand-in for the dialogs and the
// in-memory clipboard: what each command asks of the dialogs and what it answers; the text
// dialog's stream; the unique identifiers.

#include <gtest/gtest.h>

#include <set>

#include "commands/TextDialogCommands.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/KelTextDialog.h"
#include "engine/interpreter/ScriptDialogs.h"
#include "foundation/Stream.h"
#include "platform/headless/MemoryClipboard.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

// Records every call as "name|arg|arg..." and answers as told.
class RecordingDialogs : public ScriptDialogs {
 public:
  bool TextDialog(std::string_view title, std::string_view prompt, std::string& text, int32_t maxLength) override {
    // The incoming text is recorded before it is replaced, so the log shows what the dialog held
    // when it was shown.
    Note({"TextDialog", title, prompt, text, std::to_string(maxLength)});
    // The field is overwritten even when the dialog is cancelled.
    text = typed;
    return confirm;
  }
  bool TextInput(std::string_view caption, std::string_view label, std::string& text, std::string_view ok,
                 std::string_view cancel) override {
    Note({"TextInput", caption, label, text, ok, cancel});
    text = typed;
    return confirm;
  }
  bool Memo(std::string_view caption, std::string_view label, std::string& text, std::string_view b1,
            std::string_view b2, std::string_view b3, bool editable, int32_t w, int32_t h) override {
    Note({"Memo", caption, label, text, b1, b2, b3, editable ? "edit" : "view", std::to_string(w), std::to_string(h)});
    text = typed;
    return confirm;
  }
  bool Font(const FontRequest& r) override {
    Note({"Font", r.caption, r.label, r.text, std::to_string(r.slot), r.sample, std::to_string(r.cellWidth),
          std::to_string(r.cellHeight), std::to_string(r.colour1), std::to_string(r.colour2)});
    return confirm;
  }
  bool File(FileRequest& r) override {
    Note({r.save ? "Save" : "Open", r.fileName, r.caption, r.folder, r.extension, r.filter});
    // Cancelling leaves the requested name unchanged, and "\o" and "\s" then answer that name.
    if (confirm) r.fileName = typed;
    return confirm;
  }
  bool Colour(uint32_t& colour) override {
    Note({"Colour", std::to_string(colour)});
    // Confirming always returns the same colour, 0x123456.
    if (confirm) colour = 0x123456;
    return confirm;
  }
  void Message(std::string_view caption, std::string_view text, std::string_view button) override {
    Note({"Message", caption, text, button});
  }
  int32_t YesNo(std::string_view caption, std::string_view text, std::string_view yes, std::string_view no) override {
    Note({"YesNo", caption, text, yes, no});
    return answer;
  }
  int32_t YesNoCancel(std::string_view caption, std::string_view text, std::string_view yes, std::string_view no,
                      std::string_view cancel) override {
    Note({"YesNoCancel", caption, text, yes, no, cancel});
    return answer;
  }

  // Every part after the first gets a leading '|', so empty fields still show up, as in
  // "Open|a.txt||||".
  void Note(std::initializer_list<std::string_view> parts) {
    std::string line;
    for (std::string_view p : parts) {
      if (!line.empty()) line += '|';
      line.append(p);
    }
    calls.push_back(line);
  }

  std::vector<std::string> calls;
  // The defaults: every dialog confirms, the typed text is "typed", and message boxes answer 1.
  std::string typed = "typed";
  bool confirm = true;
  int32_t answer = 1;
};

struct DialogRig {
  DialogRig() {
    // Set after the rig is built; until then the harness's own services are in use.
    rig.h.services.dialogs = &dialogs;
    rig.h.services.clipboard = &clipboard;
  }
  void Exec(std::string_view variable, std::string_view lines) {
    rig.Exec(variable, lines);
    // Every Exec through this rig also requires that no error was logged.
    EXPECT_EQ(rig.h.FirstError(), "") << lines;
  }
  int32_t Int(int i) { return rig.h.Int("ResultInt[" + std::to_string(i) + "]"); }
  std::string Str(int i) { return rig.h.Str("ResultStr[" + std::to_string(i) + "]"); }
  // Gives "" when no dialog was called.
  std::string LastCall() { return dialogs.calls.empty() ? std::string() : dialogs.calls.back(); }

  RecordingDialogs dialogs;
  platform::MemoryClipboard clipboard;
  // Besides the three objects under test, "list" and "int" serve as a list target and as a name
  // that is no list, and "inp" is used to read the key state.
  test::CommandRig rig{{{"dlg", "d"}, {"clip", "c"}, {"dlgs", "g"}, {"list", "l"}, {"int", "n"}, {"inp", "i"}}};
};

// "テキスト入力ダイアログ" and "入力してください。"
constexpr const char* kDefaultTitle =
    "\x83\x65\x83\x4C\x83\x58\x83\x67\x93\xFC\x97\xCD\x83\x5F\x83\x43\x83\x41\x83\x8D\x83\x4F";
constexpr const char* kDefaultPrompt = "\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42";

TEST(TextDialogCommands, SetsTheDialogUpAndAnswersItsResult) {
  struct Case {
    const char* lines;
    bool confirm;
    const char* call;
    int32_t result;
    const char* text;
  };
  // The defaults are the default title and prompt, an empty text and a maximum length of -1.
  const std::string defaults = std::string("TextDialog|") + kDefaultTitle + "|" + kDefaultPrompt + "||-1";
  // A length of 0 or -5 is shown as -1. "\i" restores every field, including the title. A cancel
  // answers 0 and an empty text.
  const Case cases[] = {
      {"\\e", true, defaults.c_str(), 1, "typed"},
      {"\\t,\"Name\"\\c,\"Who?\"\\p,\"Ann\"\\l,16\\e", true, "TextDialog|Name|Who?|Ann|16", 1, "typed"},
      {"\\l,0\\e", true, defaults.c_str(), 1, "typed"},
      {"\\l,-5\\e", false, defaults.c_str(), 0, ""},
      {"\\t,\"Name\"\\p,\"Ann\"\\l,8\\i\\e", true, defaults.c_str(), 1, "typed"},
  };
  for (const Case& c : cases) {
    DialogRig r;
    r.dialogs.confirm = c.confirm;
    r.Exec("d", c.lines);
    EXPECT_EQ(r.LastCall(), c.call) << c.lines;
    EXPECT_EQ(r.Int(0), c.result) << c.lines;
    EXPECT_EQ(r.Str(0), c.text) << c.lines;
  }
  // The field's text stays with the dialog, also after a Cancel, for the next showing.
  DialogRig r;
  r.dialogs.confirm = false;
  // The first "\e" leaves "typed" in the field even though it was cancelled, and the second
  // showing starts from that text.
  r.Exec("d", "\\p,\"Ann\"\\e\\e");
  EXPECT_EQ(r.LastCall(), std::string("TextDialog|") + kDefaultTitle + "|" + kDefaultPrompt + "|typed|-1");
  // Without dialogs it answers as cancelled.
  DialogRig none;
  // Set after construction, so the commands see no dialogs service at all.
  none.rig.h.services.dialogs = nullptr;
  none.Exec("d", "\\e");
  EXPECT_EQ(none.Int(0), 0);
}

TEST(TextDialogCommands, TheDialogStreamsItsFields) {
  TKelTextDialog dialog;
  dialog.SetTitle("T\x83\x5C");
  dialog.SetPrompt("");
  dialog.SetText("text");
  dialog.SetMaxLength(-7);
  MemoryStream stream;
  ASSERT_TRUE(dialog.SaveToStream(stream));
  // Each string is a two-byte little-endian length followed by its bytes, and the maximum length
  // is four little-endian bytes: 2+3 + 2+0 + 2+4 + 4 = 17 bytes, with -7 written as F9 FF FF FF.
  const std::string expected = std::string("\x03\x00T\x83\x5C\x00\x00\x04\x00text\xF9\xFF\xFF\xFF", 17);
  EXPECT_EQ(stream.Bytes(), expected);

  TKelTextDialog loaded;
  stream.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(loaded.LoadFromStream(stream));
  EXPECT_EQ(loaded.Title(), dialog.Title());
  EXPECT_EQ(loaded.Prompt(), "");
  EXPECT_EQ(loaded.Text(), "text");
  EXPECT_EQ(loaded.MaxLength(), -7);
  // A stream cut anywhere is refused and changes nothing.
  for (size_t cut = 0; cut < expected.size(); ++cut) {
    MemoryStream part(expected.substr(0, cut));
    TKelTextDialog fresh;
    EXPECT_FALSE(fresh.LoadFromStream(part)) << cut;
    EXPECT_EQ(fresh.Title(), kDefaultTitle) << cut;
    EXPECT_EQ(fresh.MaxLength(), -1) << cut;
  }
}

TEST(TextDialogCommands, UniqueIdentifiersAre32HexDigitsAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = MakeUniqueId();
    ASSERT_EQ(id.size(), 32u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id;
    seen.insert(id);
  }
  // All 2000 identifiers must differ.
  EXPECT_EQ(seen.size(), 2000u);
  // Every digit position takes every value: no bit stuck, as a weak mixer would leave it.
  for (size_t position = 0; position < 32; ++position) {
    std::set<char> digits;
    for (const std::string& id : seen) digits.insert(id[position]);
    // Across the 2000 identifiers, each of the 32 positions must show all 16 hexadecimal digits.
    EXPECT_EQ(digits.size(), 16u) << position;
  }
}

// A clipboard that holds a text and a picture at once, as another program may leave it.
class BothClipboard : public platform::MemoryClipboard {
 public:
  // Reports a picture while the text set below is still held.
  bool HasPicture() override { return true; }
};

TEST(ClipboardCommands, TextListsAndPictures) {
  DialogRig r;
  r.Exec("c", "\\gt");
  // An empty clipboard answers 0, text answers 1 and a picture answers 2.
  EXPECT_EQ(r.Int(0), 0);
  r.Exec("c", "\\ct,\"one\x83\x5C\"\\pt");
  EXPECT_EQ(r.Str(0), "one\x83\x5C");
  EXPECT_EQ(r.clipboard.Text(), "one\x83\x5C");
  r.Exec("c", "\\gt");
  EXPECT_EQ(r.Int(0), 1);

  // Lists go over as their whole text, lines ended by CR LF, and come back split.
  auto* list = dynamic_cast<TKelObjectDataStringList*>(r.rig.Object("l"));
  ASSERT_NE(list, nullptr);
  list->Lines = {"a", "", "b"};
  r.Exec("c", "\\cl,l");
  // Every line ends in CR LF, the last included, and an empty line is kept.
  EXPECT_EQ(r.clipboard.Text(), "a\r\n\r\nb\r\n");
  // "pl" splits on CR LF and on a bare LF alike.
  r.clipboard.SetText("x\r\ny\nz");
  r.Exec("c", "\\pl,l");
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"x", "y", "z"}));
  // A name that is no list changes nothing.
  r.Exec("c", "\\cl,n\\pl,n\\cl,\"nothing\"");
  EXPECT_EQ(r.clipboard.Text(), "x\r\ny\nz");
  // "pl" needs text on the clipboard.
  const uint32_t pixel = 0xFF102030u;
  // With the picture set, "gt" answers 2 and "pl" leaves the list unchanged.
  r.clipboard.SetPicture(&pixel, 1, 1);
  r.Exec("c", "\\pl,l\\gt");
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(r.Int(0), 2);
  r.Exec("c", "\\ci");

  BothClipboard both;
  both.SetText("t");
  // The service can be swapped mid-test; the next commands use the new clipboard.
  r.rig.h.services.clipboard = &both;
  r.Exec("c", "\\gt");
  // When a picture and a text are both present, "gt" answers 2.
  EXPECT_EQ(r.Int(0), 2);
}

TEST(ClipboardCommands, PutsAPictureFromTheDataFiles) {
  // The picture comes from the rig's data files, not from disk: a 3 by 2 solid bitmap.
  test::CommandRig rig({{"clip", "c"}}, {{"pic.bmp", test::SolidBmp(3, 2, 0xFF336699u)}});
  platform::MemoryClipboard clipboard;
  rig.h.services.clipboard = &clipboard;
  rig.Exec("c", "\\cb,\"pic.bmp\"");
  EXPECT_EQ(rig.h.FirstError(), "");
  int w = 0, h = 0;
  clipboard.PictureSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
}

TEST(DialogsCommands, EachDialogGetsItsFieldsAndAnswers) {
  struct Case {
    const char* lines;
    bool confirm;
    int32_t answer;  // of the message boxes
    const char* call;
    std::vector<int32_t> ints;
    std::vector<std::string> strs;
  };
  // The cases show these rules. A cancelled file dialog answers its given name. A colour answers
  // as "$" plus six hex digits. Empty or missing font colours send one fixed pair. A text input
  // with no cancel label answers 1 even when cancelled. "\d" picks yes/no with two labels and a
  // message box with one.
  const Case cases[] = {
      {"\\o,\"a.txt\",\"Open\",\"dir\",\"txt\",\"Text|*.txt\"", true, 0, "Open|a.txt|Open|dir|txt|Text|*.txt", {1},
       {"typed"}},
      {"\\o,\"a.txt\",\"\",\"\",\"\",\"\"", false, 0, "Open|a.txt||||", {0}, {"a.txt"}},
      {"\\s,\"b.sav\",\"Save\",\"\",\"sav\",\"\"", false, 0, "Save|b.sav|Save||sav|", {0}, {"b.sav"}},
      {"\\c,255", true, 0, "Colour|255", {1, 0x123456}, {"$123456"}},
      {"\\c,255", false, 0, "Colour|255", {0, 255}, {"$0000ff"}},
      {"\\f,2,\"Font\",\"Label\",\"Text\",\"abc\",24,30,255,0", true, 0, "Font|Font|Label|Text|2|abc|24|30|255|0", {1}, {}},
      {"\\f,9,\"\",,,\"abc\",0,0", false, 0, "Font||||9|abc|0|0|16777216|8947848", {0}, {}},
      {"\\f,1,\"F\",\"\",\"\",\"s\",1,1,\"\",\"\"", true, 0, "Font|F|||1|s|1|1|16777216|8947848", {1}, {}},
      {"\\t,\"init\",\"Cap\",\"Lab\",\"OK\",\"No\"", true, 0, "TextInput|Cap|Lab|init|OK|No", {1}, {"typed"}},
      {"\\t,\"init\",\"Cap\",\"Lab\",\"OK\",\"No\"", false, 0, "TextInput|Cap|Lab|init|OK|No", {0}, {"typed"}},
      {"\\t,\"init\",\"Cap\",\"Lab\",\"OK\"", false, 0, "TextInput|Cap|Lab|init|OK|", {1}, {"typed"}},
      {"\\d1,\"text\",\"cap\",\"Close\"", true, 0, "Message|cap|text|Close", {}, {}},
      {"\\d2,\"text\",\"cap\",\"Y\",\"N\"", true, 0, "YesNo|cap|text|Y|N", {0}, {}},
      {"\\d3,\"text\",\"\",\"Y\",\"N\",\"C\"", true, -1, "YesNoCancel||text|Y|N|C", {-1}, {}},
      {"\\d,\"text\",\"cap\",\"Y\",\"N\"", true, 0, "YesNo|cap|text|Y|N", {0}, {}},
      {"\\d,\"text\",\"cap\",\"Fine\"", true, 0, "Message|cap|text|Fine", {1}, {}},
  };
  for (const Case& c : cases) {
    DialogRig r;
    r.dialogs.confirm = c.confirm;
    r.dialogs.answer = c.answer;
    r.Exec("g", c.lines);
    EXPECT_EQ(r.LastCall(), c.call) << c.lines;
    for (size_t i = 0; i < c.ints.size(); ++i) EXPECT_EQ(r.Int(static_cast<int>(i)), c.ints[i]) << c.lines << " " << i;
    for (size_t i = 0; i < c.strs.size(); ++i) EXPECT_EQ(r.Str(static_cast<int>(i)), c.strs[i]) << c.lines << " " << i;
  }
}

TEST(DialogsCommands, TheMemoShowsAListAndWritesItBackWhenEditable) {
  for (bool editable : {false, true}) {
    DialogRig r;
    auto* list = dynamic_cast<TKelObjectDataStringList*>(r.rig.Object("l"));
    ASSERT_NE(list, nullptr);
    list->Lines = {"one", "two"};
    // The trailing CR LF adds no empty line when the text is written back.
    r.dialogs.typed = "new\r\nlines\r\n";
    r.Exec("g", editable ? "\\sl,l,\"Cap\",\"Lab\",\"OK\",\"Copy\",\"\",1,600,400"
                         : "\\sl,l,\"Cap\",\"Lab\",\"OK\",\"\",\"Cancel\",0,10,10");
    EXPECT_EQ(r.LastCall(), editable ? "Memo|Cap|Lab|one\r\ntwo\r\n|OK|Copy||edit|600|400"
                                     : "Memo|Cap|Lab|one\r\ntwo\r\n|OK||Cancel|view|10|10");
    // Both the viewed and the edited memo answer 1.
    EXPECT_EQ(r.Int(0), 1);
    const std::vector<std::string> expected =
        editable ? std::vector<std::string>{"new", "lines"} : std::vector<std::string>{"one", "two"};
    // Only the editable memo writes the typed lines back; the view-only memo leaves the list as it
    // was.
    EXPECT_EQ(list->Lines, expected);
  }
  // A name that is no list shows an empty memo and writes nothing.
  DialogRig r;
  r.Exec("g", "\\sl,n,\"\",\"\",\"OK\",\"\",\"\",1,0,0");
  // "n" is an int object, so the memo shows an empty text and nothing is written back.
  EXPECT_EQ(r.LastCall(), "Memo||||OK|||edit|0|0");
}

TEST(DialogsCommands, EveryDialogLeavesTheInputReset) {
  const char* lines[] = {"\\o,\"\",\"\",\"\",\"\",\"\"", "\\c,0", "\\f,0,\"\",\"\",\"\",\"\",0,0", "\\t,\"\",\"\",\"\",\"\"",
                         "\\d1,\"x\",\"\",\"\"", "\\d2,\"x\",\"\",\"\",\"\"", "\\d3,\"x\",\"\",\"\",\"\",\"\"",
                         "\\d,\"x\",\"\",\"\",\"\"", "\\sl,l,\"\",\"\",\"\",\"\",\"\",0,0,0"};
  for (const char* line : lines) {
    DialogRig r;
    // The mouse button was held through the dialog: the game must not see it as a press.
    r.rig.h.Key(1, true);
    // Twenty steps let the held key register, so the query below reads 1 before any dialog is
    // shown.
    r.rig.h.Run(20);
    r.Exec("i", "\\k,262145");
    ASSERT_EQ(r.Int(0), 1);
    r.Exec("g", line);
    // One step after the dialog, the same key query must read 0.
    r.rig.h.Run(1);
    r.Exec("i", "\\k,262145");
    EXPECT_EQ(r.Int(0), 0) << line;
  }
}

}  // namespace
}  // namespace kel
