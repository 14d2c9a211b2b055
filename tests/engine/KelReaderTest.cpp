/*
 * Tests TKelReader, which loads scripts through a ScriptSource (a lookup callback and a read
 * callback), strips comments and tabs, splices includes, records labels, cuts lines into commands,
 * rewrites them with replace rules and prefixes, and saves and restores its place. The fixture
 * plugs an in-memory Archive into the reader, sends the error log to a temporary folder, and loads
 * the regex library before each test. It frees that library and the line-replace library
 * afterwards. Tests that rewrite "t.s" call ForgetParsedScripts first, so the reader reads the new
 * bytes instead of reusing its parsed copy of the file.
 */
#include "engine/interpreter/KelReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/bindings/BRegExp.h"
#include "engine/bindings/ScriptReplaceDLL.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using namespace reader_messages;

// Scripts held in memory as the archives would hold them.
struct Archive {
  // Names are stored folded, so lookups ignore case, as the jump to "A.S" relies on.
  std::map<std::string, std::string> files;  // folded name -> bytes
  // Counts every read, including misses; it shows whether a parsed script was reused.
  int opens = 0;

  void Add(const std::string& name, const std::string& bytes) { files[CaseFold(name)] = bytes; }
  // The lookup returns the name as given when found and an empty string otherwise. Both lambdas
  // capture this, so the Archive must outlive any reader built from it.
  ScriptSource Source() {
    return {[this](std::string_view name) { return files.count(CaseFold(name)) ? std::string(name) : std::string(); },
            [this](std::string_view name, std::string& bytes) {
              ++opens;
              auto it = files.find(CaseFold(name));
              if (it == files.end()) return false;
              bytes = it->second;
              return true;
            }};
  }
};

struct KelReaderTest : ::testing::Test {
  void SetUp() override {
    // Each test gets its own log folder, an empty log and a cleared error flag, so it sees only
    // its own errors.
    SetErrorLogFolder(logDir.path());
    ClearErrorLog();
    SetErrorFlag(false);
    LoadBregExpDLL("DLL\\BREGEXP.dll");
  }
  void TearDown() override {
    // Unhooks the log folder before logDir removes it.
    SetErrorLogFolder({});
    FreeBregExpDLL();
    FreeScriptReplaceDLL();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    // The processed text lines: comments stripped, includes spliced in.
    for (int32_t i = 0; i < reader.LineCountOfText(); ++i) out.emplace_back(reader.LineText(i));
    return out;
  }
  // Every command up to the end.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    while (!reader.IsAtEnd()) out.push_back(reader.ReadCommand());
    return out;
  }
  std::vector<std::string> Log() const { return ErrorLogLines(); }
  // The exact form in which the reader's load errors appear in the log.
  static std::string Logged(const std::string& message) { return "[ERROR]:ScriptLoad:" + message; }

  test::TempDir logDir;
  Archive archive;
  // Built from archive.Source(), which relies on archive being declared, and so constructed,
  // before reader.
  TKelReader reader{archive.Source()};
};

TEST_F(KelReaderTest, StripsCommentsAndTabs) {
  const struct {
    std::string script;
    std::vector<std::string> lines;
  } cases[] = {
      {"a // b\nc", {"a ", "c"}},
      {"\\mes \"http://x\" // y", {"\\mes \"http://x\" "}},
      {"a /* b\nhidden\nc */ d\ne", {"a ", "", " d", "e"}},
      {"stray */ here", {"stray  here"}},
      {"\t\\mes \"a\tb\"", {"\\mes \"ab\""}},
      {"x /* \"*/\" y */ z", {"x  z"}},                  // a quote inside the comment hides its "*/"
      {"/* open // still\nshown */ after", {"", " after"}},  // "//" ends the line, the comment stays open
      {"a\r\nb\rc\n\nd\n", {"a", "b", "c", "", "d"}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
      {"\x95\\/ \x95/", {"\x95\\/ \x95/"}},  // trail bytes 0x5C and 0x2F are no syntax
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    archive.Add("t.s", c.script);
    reader.ForgetParsedScripts();
    ASSERT_TRUE(reader.LoadFile("t.s", true));
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(KelReaderTest, IncludesFromTheIncludersFolderFirst) {
  // part.s's own include finds sub\inner.s before the root inner.s. "@@@!" splices a file only
  // once, a plain include splices it every time, and once.s's unclosed comment does not reach into
  // main.s.
  archive.Add("main.s", "@@top\n@@@sub\\part.s\n@@@!once.s\n@@@!once.s\n@@@twice.s\n@@@twice.s\n/**/@@end");
  archive.Add("sub\\part.s", "@@@inner.s\npart");
  archive.Add("sub\\inner.s", "inner in sub");
  archive.Add("inner.s", "inner at root");
  archive.Add("once.s", "/* unclosed\n");
  archive.Add("twice.s", "@@twice\nt");
  ASSERT_TRUE(reader.LoadFile("main.s", false));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"@@top", "inner in sub", "part", "", "@@twice", "t", "@@twice", "t",
                                               "@@end"}));
  // Neither the unclosed comment nor the repeated label is logged.
  EXPECT_TRUE(Log().empty());
  // Labels keep the file that holds them and their line there.
  EXPECT_EQ(reader.GetLabelFileName("@@TWICE"), "twice.s");
  EXPECT_EQ(reader.GetLabelFileLine("@@twice"), 0);
  EXPECT_EQ(reader.GetLabelFileLine("@@end"), 6);
  EXPECT_EQ(reader.GetLabelFileName("@@end"), "main.s");
  EXPECT_EQ(reader.FindLabel("@@twice"), 1);  // the first definition wins
  EXPECT_EQ(reader.GetLabelFileLine("@@none"), -1);
}

TEST_F(KelReaderTest, MissingAndSelfIncludesAreReportedAndLoadingGoesOn) {
  archive.Add("main.s", "a\n@@@nothere.s\n@@@MAIN.s\nb");
  ASSERT_TRUE(reader.LoadFile("main.s", false));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "b"}));
  // Both bad includes are logged in order and dropped, and the self-include is caught despite the
  // different case.
  EXPECT_EQ(Log(), (std::vector<std::string>{Logged(kFileNotFound + std::string("nothere.s")),
                                             Logged(kSelfInclude + std::string("MAIN.s"))}));
  EXPECT_TRUE(ErrorFlag());
  // A load that reported errors reports them again next time.
  ClearErrorLog();
  // The forced reload reports the same two errors again.
  ASSERT_TRUE(reader.LoadFile("main.s", true));
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(KelReaderTest, IncludeCycleFailsAndKeepsTheCurrentScript) {
  archive.Add("start.s", "@@top\n\\a\n\\b");
  archive.Add("a.s", "@@x\n@@@b.s");
  archive.Add("b.s", "@@@a.s");
  // Puts the reader on start.s at "\a" before the include loop is met.
  ASSERT_TRUE(reader.Jump("start.s", "@@top"));
  reader.ReadCommand();
  reader.ReadCommand();
  // a.s includes b.s, which includes a.s again. The load fails and the reader is left exactly
  // where it was.
  EXPECT_FALSE(reader.LoadFile("a.s", true));
  EXPECT_EQ(Log().back(), Logged(kIncludeLoop));
  EXPECT_EQ(reader.GetFileName(), "start.s");
  EXPECT_EQ(reader.GetCurrentText(), "\\a");
  EXPECT_EQ(reader.ReadCommand(), "\\b");
}

TEST_F(KelReaderTest, MainFileFailures) {
  // A name the lookup cannot find fails without logging anything.
  EXPECT_FALSE(reader.LoadFile("absent.s", true));
  EXPECT_TRUE(Log().empty());
  // Found by the lookup but unreadable.
  ScriptSource broken{[](std::string_view name) { return std::string(name); },
                      [](std::string_view, std::string&) { return false; }};
  TKelReader other(broken);
  EXPECT_FALSE(other.LoadFile("x.s", true));
  // When the lookup finds the name but the read fails, both messages are logged, in this order.
  EXPECT_EQ(Log(), (std::vector<std::string>{Logged(kFileNotFound + std::string("x.s")), Logged(kLoadFailed)}));
}

TEST_F(KelReaderTest, RefusesFileNamesThatASaveCannotHold) {
  // A name of 126 + 2 = 128 characters is refused, while one of 127 characters loads.
  const std::string longName = std::string(126, 'a') + ".s";
  archive.Add(longName, "@@top");
  archive.Add(std::string(125, 'a') + ".s", "@@top");
  EXPECT_FALSE(reader.LoadFile(longName, true));
  EXPECT_EQ(Log(), (std::vector<std::string>{Logged(kFileNameTooLong + longName)}));
  EXPECT_TRUE(reader.Jump(std::string(125, 'a') + ".s", "@@top"));
}

TEST_F(KelReaderTest, LabelsKeepTheirWholeLine) {
  // A label is its whole line, with case folded: leading spaces and a trailing comment are
  // dropped, but other words stay part of the name. "@@!" marks an event label.
  archive.Add("main.s", "@@Top trailing words\n\\a\n  @@next // c\n\\b\n@@!Event\n\\c");
  ASSERT_TRUE(reader.LoadFile("main.s", false));
  EXPECT_EQ(reader.FindLabel("@@top"), -1);
  EXPECT_EQ(reader.FindLabel("@@TOP TRAILING WORDS"), 0);
  EXPECT_EQ(reader.FindLabel("@@next"), 1);
  ASSERT_EQ(reader.Labels().size(), 3u);
  EXPECT_EQ(reader.Labels()[1].Name, "@@next");
  EXPECT_EQ(reader.Labels()[2].IsEvent, 1);
  EXPECT_EQ(reader.Labels()[1].IsEvent, 0);
  // Reading a label line makes it the current label.
  reader.GotoLine(2, 0);
  EXPECT_EQ(reader.ReadCommand(), "@@next");
  EXPECT_EQ(reader.GetCurrentLabel(), "@@next");
  EXPECT_EQ(reader.ReadCommand(), "\\b");
  EXPECT_EQ(reader.GetLineInLabel(), 1);
}

TEST_F(KelReaderTest, CutsCommands) {
  const std::string hyou = "\x95\\";  // 表: its trail byte is a backslash
  const struct {
    std::string script;
    bool braces;
    std::vector<std::string> commands;
  } cases[] = {
      {"\\a 1\\b 2 \\c", false, {"\\a 1", "\\b 2", "\\c"}},
      {"\\mes \"x\\y\"\\wait", false, {"\\mes \"x\\y\"", "\\wait"}},
      {"\\mes " + hyou + "\\wait", false, {"\\mes " + hyou, "\\wait"}},
      {"Hello\\wait\\next", false, {"Hello\\wait", "\\next"}},
      {"\\set {a\\b}\\c", true, {"\\set {a\\b}", "\\c"}},
      {"\\set {a\\b}\\c", false, {"\\set {a", "\\b}", "\\c"}},
      {"\\set \"{\"\\c", true, {"\\set \"{\"\\c"}},  // braces count inside quotes too
      {"\\a\n\n\\b", false, {"\\a", "", "\\b"}},
      {"  \\a  ", false, {"\\a"}},
      {"\\a \x95", false, {"\\a \x95"}},  // a lead byte at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    archive.Add("t.s", c.script);
    reader.ForgetParsedScripts();
    reader.OldStringWordEnable = c.braces;
    ASSERT_TRUE(reader.LoadFile("t.s", true));
    // Leaves the line, clears the reader and loads again, so Commands reads the file from its
    // start with the brace setting in force.
    reader.GotoLine(-1, 0);
    reader.Clear();
    ASSERT_TRUE(reader.LoadFile("t.s", true));
    EXPECT_EQ(Commands(), c.commands);
  }
}

TEST_F(KelReaderTest, ALineReadAgainIsCutAsItsBraceSettingSays) {
  archive.Add("t.s", "\\set {a\\b}\\c\n@@x\n\\a 1\\b 2 \\c\n@@y\n");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  const std::vector<std::string> plain = {"\\set {a", "\\b}", "\\c", "@@x", "\\a 1", "\\b 2", "\\c", "@@y"};
  const std::vector<std::string> braces = {"\\set {a\\b}", "\\c", "@@x", "\\a 1", "\\b 2", "\\c", "@@y"};
  // The same loaded line is cut differently each round, so commands are cut when a line is read,
  // not when the file is loaded.
  for (bool on : {false, true, false, true}) {
    SCOPED_TRACE(on);
    reader.OldStringWordEnable = on;
    ASSERT_TRUE(reader.GotoLine(0, 0));
    EXPECT_EQ(Commands(), on ? braces : plain);
    EXPECT_EQ(reader.CurrentLabelName(), "@@y");
  }
  // A label line read again names its label again, with the count of lines under it.
  ASSERT_TRUE(reader.GotoLine(1, 0));
  // A label line read again resets the count of lines under its label.
  EXPECT_EQ(reader.ReadCommand(), "@@x");
  EXPECT_EQ(reader.CurrentLabelName(), "@@x");
  EXPECT_EQ(reader.ReadCommand(), "\\a 1");
  EXPECT_EQ(reader.GetLineInLabel(), 1);
}

TEST_F(KelReaderTest, RulesApplyLongestFirst) {
  reader.AddReplaceRule("ab", "[2]", 0);
  reader.AddReplaceRule("abc", "[3]", 0);
  reader.AddReplaceRule("a", "[1]", 0);
  std::vector<std::string> order;
  for (const auto& r : reader.ReplaceRules()) order.push_back(r.Pattern);
  // Rules are kept longest pattern first, so "abc" claims its letters before "ab" or "a" can.
  // Plain matching ignores case, which is why "\ABC" gives "\[3]".
  EXPECT_EQ(order, (std::vector<std::string>{"abc", "ab", "a"}));
  archive.Add("t.s", "\\ABC ab a");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  ASSERT_TRUE(reader.GotoLine(0, 0));
  EXPECT_EQ(reader.GetCurrentText(), "\\[3] [2] [1]");
  // Same pattern (any case) overwrites in place; deletion.
  reader.AddReplaceRule("AB", "<2>", 0);
  // "AB" replaces the "ab" rule at its place, index 1, rather than adding a rule.
  EXPECT_EQ(reader.ReplaceRules()[1].Replacement, "<2>");
  EXPECT_TRUE(reader.DeleteReplaceRule("abc"));
  EXPECT_FALSE(reader.DeleteReplaceRule("zzz"));
  EXPECT_EQ(reader.ReplaceRules().size(), 2u);
}

TEST_F(KelReaderTest, SortKeepsTheRuleInPlaceAmongEquals) {
  for (const char* p : {"aa", "bb", "c", "dd", "eee"}) reader.AddReplaceRule(p, "", 0);
  std::vector<std::string> order;
  for (const auto& r : reader.ReplaceRules()) order.push_back(r.Pattern);
  // Adding aa, bb, c, dd and eee in that order must give exactly this order: longest first, with
  // rules of equal length in the arrangement the sort leaves them.
  EXPECT_EQ(order, (std::vector<std::string>{"eee", "bb", "dd", "aa", "c"}));
}

TEST_F(KelReaderTest, RuleModesAndPrefixes) {
  const struct {
    std::string pattern, replacement;
    uint32_t mode;
    std::string line, expected;
  } cases[] = {
      {"\x82\x60", "X", 0, "\\a\x82\x81\x82\x60", "\\aXX"},  // full-width Ａ folds to ａ
      {"b", "X", 0, "\\\x82" "b", "\\\x82" "b"},            // "b" as a trail byte is no match
      {"m/^\\\\mes/", "\\cls", 1, "\\mes 1", "\\cls\\mes 1"},
      {"m/^\\\\x/", "\\cls", 1, "\\mes 1", "\\mes 1"},
      {"s/(\\d+)/<$1>/g", "", 2, "\\a 1 22", "\\a <1> <22>"},
      {"/,/", "\\p ", 3, "a,b", "\\p a\\p b"},
      {"tr/a-z/A-Z/", "", 4, "\\abc", "\\ABC"},
      {"m/(/", "x", 1, "\\a", "\\a"},  // a bad pattern changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Leaves one rule per case.
    reader.ResetReplace();
    reader.AddReplaceRule(c.pattern, c.replacement, c.mode);
    archive.Add("t.s", c.line);
    reader.ForgetParsedScripts();
    ASSERT_TRUE(reader.LoadFile("t.s", true));
    ASSERT_TRUE(reader.GotoLine(0, 0));
    EXPECT_EQ(reader.GetCurrentText(), c.expected);
  }
}

TEST_F(KelReaderTest, PrefixesEventLabelsAndTheLabelLineEvent) {
  archive.Add("t.s", "@@top\nHello\n\n\\cmd\n@@!ev\nHello\n\n");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  std::vector<std::pair<std::string, int32_t>> events;
  reader.OnLabelLine = [&](std::string_view key, int32_t line) { events.emplace_back(key, line); };
  reader.SetTextLinePrefix("\\mes ");
  reader.SetEmptyLinePrefix("\\br");
  reader.AddReplaceRule("Hello", "Bye", 0);
  reader.SetReplaceEnabled(false);  // the prefixes still apply
  ASSERT_TRUE(reader.GotoLabel("@@top", 0, 0));
  // Lines under the event label get no prefixes; under @@top, text lines get the text prefix,
  // empty lines the empty-line prefix, and command lines neither.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"@@top", "\\mes Hello", "\\br", "\\cmd", "@@!ev", "Hello", ""}));
  EXPECT_EQ(events, (std::vector<std::pair<std::string, int32_t>>{
                        {"t.s@@top", 0}, {"t.s@@top", 1}, {"t.s@@top", 2}, {"t.s@@top", 3}, {"t.s@@top", 4}}));
  reader.SetReplaceEnabled(true);
  ASSERT_TRUE(reader.GotoLabel("@@top", 1, 0));
  // Offset 1 lands on the "Hello" line, and replacement runs before the prefix, giving "\mes Bye".
  EXPECT_EQ(reader.GetCurrentText(), "\\mes Bye");
}

TEST_F(KelReaderTest, ReturnCodeSettingShowsRegexRulesTheLineEnd) {
  archive.Add("t.s", "\\a");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  // Without the flag, regex rules see the line with no "\r\n", so this pattern fails; with it, the
  // pattern matches and the result carries no line end.
  reader.AddReplaceRule("s/a\\r\\n/b/", "", 2);
  reader.GotoLine(0, 0);
  EXPECT_EQ(reader.GetCurrentText(), "\\a");
  reader.OldScriptReplaceAddReturnCode = true;
  reader.GotoLine(0, 0);
  EXPECT_EQ(reader.GetCurrentText(), "\\b");
}

TEST_F(KelReaderTest, LineReplaceLibraryRewritesWhenEnabled) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "DLL");
  // The library is placed under dir/DLL and loaded by its Windows-style name through a file system
  // rooted at dir.
  std::filesystem::copy_file(SCRREP_TEST_LIBRARY, dir / "DLL" / "SCRREP.so");
  ASSERT_TRUE(LoadScriptReplaceDLL("DLL\\SCRREP.dll", platform::GameFileSystem(dir.path())));
  archive.Add("t.s", "\\mes banana\n@@!e\n\\mes banana");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  // The library's rewrite applies to ordinary lines but not to lines under the event label.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"\\mes bAnAnA", "@@!e", "\\mes banana"}));
  reader.SetReplaceEnabled(false);
  reader.GotoLine(0, 0);
  EXPECT_EQ(reader.GetCurrentText(), "\\mes banana");
}

TEST_F(KelReaderTest, JumpsReuseParsedScriptsAndFailedJumpsStayPut) {
  archive.Add("a.s", "@@top\n\\a1\n\\a2");
  archive.Add("b.s", "@@top\n\\b1");
  ASSERT_TRUE(reader.Jump("a.s", "@@top"));
  EXPECT_EQ(reader.ReadCommand(), "@@top");
  EXPECT_EQ(reader.ReadCommand(), "\\a1");
  ASSERT_TRUE(reader.Jump("b.s", "@@top"));
  // A differently cased name and "self" (the current file) both reuse parsed scripts, so only a.s
  // and b.s are ever read.
  ASSERT_TRUE(reader.Jump("A.S", "@@top"));
  ASSERT_TRUE(reader.Jump("self", "@@top"));
  EXPECT_EQ(archive.opens, 2);  // each file read once

  reader.ReadCommand();
  reader.ReadCommand();
  // Failed jumps, whether for a missing label, a missing file, or "self" with a missing label, all
  // leave the file, label and position untouched.
  EXPECT_FALSE(reader.Jump("b.s", "@@missing"));
  EXPECT_FALSE(reader.Jump("none.s", "@@top"));
  EXPECT_FALSE(reader.Jump("self", "@@missing"));
  EXPECT_EQ(reader.GetFileName(), "A.S");
  EXPECT_EQ(reader.GetCurrentLabel(), "@@top");
  EXPECT_EQ(reader.ReadCommand(), "\\a2");
  EXPECT_TRUE(reader.IsAtEnd());
  // Reading past the end returns an empty command.
  EXPECT_EQ(reader.ReadCommand(), "");
}

TEST_F(KelReaderTest, GotoLineOutsideTheTextFails) {
  EXPECT_TRUE(reader.IsAtEnd());
  EXPECT_EQ(reader.ReadCommand(), "");
  EXPECT_FALSE(reader.GotoLine(0, 0));
  archive.Add("t.s", "\\a");
  ASSERT_TRUE(reader.LoadFile("t.s", true));
  EXPECT_FALSE(reader.GotoLine(1, 0));
  // Both 1 (one past the only line) and -1 fail, and a failed GotoLine leaves no current text.
  EXPECT_FALSE(reader.GotoLine(-1, 0));
  EXPECT_EQ(reader.GetCurrentText(), "");
  // LoadFile without force keeps the current file.
  archive.files.clear();
  EXPECT_TRUE(reader.LoadFile("T.S", false));
}

TEST_F(KelReaderTest, PositionStreamRoundTrip) {
  archive.Add("main.s", "@@top\n\\a\n@@scene\nText\\b\\c\n\\d");
  ASSERT_TRUE(reader.Jump("main.s", "@@scene"));
  reader.SetTextLinePrefix("\\mes ");
  reader.AddReplaceRule("Text", "Word", 0);
  reader.AddReplaceRule("tr/a-z/A-Z/", "", 4);
  reader.ReadCommand();
  // tr (the longer pattern) runs first, then the plain rule, then the prefix.
  EXPECT_EQ(reader.ReadCommand(), "\\mes Word");
  EXPECT_EQ(reader.ReadCommand(), "\\B");
  MemoryStream saved;
  ASSERT_TRUE(reader.SaveToStream(&saved));
  ASSERT_EQ(saved.Bytes().size(), 521u + 2 + 13 + 4 + (2 + 11 + 2 + 0 + 4) + (2 + 4 + 2 + 4 + 4));

  TKelReader restored(archive.Source());
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(restored.LoadFromStream(&saved));
  EXPECT_EQ(restored.GetFileName(), "main.s");
  EXPECT_EQ(restored.GetCurrentLabel(), "@@scene");
  EXPECT_EQ(restored.GetTextLinePrefix(), "\\mes ");
  EXPECT_EQ(restored.ReplaceRules().size(), 2u);
  // The restored reader carries on after "\B", and tr still uppercases "\d".
  EXPECT_EQ(restored.ReadCommand(), "\\C");
  EXPECT_EQ(restored.ReadCommand(), "\\D");

  // Saving the restored reader gives the same bytes.
  TKelReader again(archive.Source());
  saved.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(again.LoadFromStream(&saved));
  MemoryStream resaved;
  ASSERT_TRUE(again.SaveToStream(&resaved));
  // The restored state must be complete enough to save back to the same bytes.
  EXPECT_EQ(resaved.Bytes(), saved.Bytes());
}

TEST_F(KelReaderTest, PositionStreamRejectsMalformedInput) {
  archive.Add("main.s", "@@top\n\\a\n\\b");
  ASSERT_TRUE(reader.Jump("main.s", "@@top"));
  reader.AddReplaceRule("x", "y", 0);
  MemoryStream good;
  ASSERT_TRUE(reader.SaveToStream(&good));
  const std::string bytes = good.Bytes();

  // Each rejected load must leave the target as it was: its prefix still "keep" and no rules.
  auto rejected = [&](const std::string& stream) {
    TKelReader target(archive.Source());
    target.SetTextLinePrefix("keep");
    MemoryStream s(stream);
    bool ok = target.LoadFromStream(&s);
    EXPECT_EQ(target.GetTextLinePrefix(), "keep");
    EXPECT_EQ(target.ReplaceRules().size(), 0u);
    return !ok;
  };
  // Every truncation of a valid stream is refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_TRUE(rejected(bytes.substr(0, cut))) << cut;
  std::string badLength = bytes;
  // Changed bytes at fixed offsets must each make the whole load fail.
  badLength[128] = static_cast<char>(128);
  EXPECT_TRUE(rejected(badLength));
  std::string badFlag = bytes;
  badFlag[264] = 2;
  EXPECT_TRUE(rejected(badFlag));
  std::string hugeCount = bytes.substr(0, 521 + 2 + bytes[521]);
  hugeCount += std::string("\xFF\xFF\xFF\x7F", 4);
  EXPECT_TRUE(rejected(hugeCount));
  // A script that is gone fails the load.
  std::string otherFile = bytes;
  otherFile[1] = 'x';
  // The temporary stream lives until the end of the full expression, which covers the load.
  EXPECT_FALSE(TKelReader(archive.Source()).LoadFromStream(std::make_unique<MemoryStream>(otherFile).get()));
}

TEST_F(KelReaderTest, SavedPrefixesAreCutWithoutSplittingACharacter) {
  // The prefix is cut to 126 bytes, and the two-byte character after them is dropped whole rather
  // than split.
  reader.SetTextLinePrefix(std::string(126, 'a') + "\x82\xA0");
  EXPECT_EQ(reader.GetTextLinePrefix(), std::string(126, 'a'));
}

}  // namespace
}  // namespace kel
