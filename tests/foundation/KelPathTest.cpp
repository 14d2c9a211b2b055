/*
 * Tests the search-path list, path repair, file lookup and the line-based file reader. TKelPath
 * keeps folder names with a trailing backslash, compares them without case, and treats double-byte
 * characters as whole units. NormalizePath repairs separators and ".." steps, logging repairs to
 * the error log. FindFile runs that repair, then asks hooks whether a candidate exists, reports
 * hits and supplies a base folder. The fixture points the error log at a temporary folder so each
 * test can count its own reports, then restores it. TFileIOLib loads text through an injected
 * reader and resolver, splitting it into lines and key=value pairs.
 */
#include "foundation/KelPath.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/ErrorLog.h"
#include "foundation/FileIOLib.h"
#include "foundation/StreamString.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

class KelPathTest : public ::testing::Test {
 protected:
  // A fresh folder and an empty log make Reports count only this test's lines.
  void SetUp() override {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
  }
  // The global error flag is reset too, so later tests do not inherit it.
  void TearDown() override {
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }
  size_t Reports() const { return ErrorLogLines().size(); }

  test::TempDir dir_;
};

TEST_F(KelPathTest, AddKeepsFolderNamesOnceWithAFinalSeparator) {
  TKelPath path;
  path.Add("img");
  // "IMG\" matches "img\" without regard to case, so it is not added again and the first spelling
  // is kept.
  path.Add("IMG\\");
  path.Add("Img");
  path.Add("\x83\x5C");  // ソ: its trail byte is no separator
  ASSERT_EQ(path.Count(), 2);
  EXPECT_EQ(path[0], "img\\");
  EXPECT_EQ(path[1], "\x83\x5C\\");
  EXPECT_EQ(path.IndexOf("IMG\\"), 0);
  path.Remove("Img\\");
  EXPECT_EQ(path.Count(), 1);
  // Clear resets the flag along with the entries.
  path.SetFlag(3);
  path.Clear();
  EXPECT_EQ(path.Count(), 0);
  EXPECT_EQ(path.Flag(), 0);
}

TEST_F(KelPathTest, NormalizePathRepairsAndReports) {
  struct Case {
    const char* in;
    const char* out;
    size_t reports;
  } cases[] = {
      {"a\\b\\..\\c", "a\\c", 0},
      {"a\\b\\c\\..\\..\\d", "a\\d", 0},
      {"..\\x", "..\\x", 0},
      {"a\\..", "", 0},
      {"\\..\\x", "x", 0},
      {"\\img\\x.png", "img\\x.png", 1},
      {"img/x.png", "img\\x.png", 1},
      {"a/../b", "a\\..\\b", 1},  // "/" is not split for ".." steps
      {"a\\\\b", "a\\b", 1},
      {"x\\\\\\y", "x\\\\y", 1},
      {"\\a\\\\b/c", "a\\b\\c", 3},
      {"\x83\x5C\\x", "\x83\x5C\\x", 0},  // ソ\x holds no doubled separator
      {"", "", 0},
  };
  TKelPath path;
  // Reports go by kind of repair: "\a\\b/c" needs three, for the leading separator, the doubled
  // one and the slash.
  for (const Case& c : cases) {
    size_t before = Reports();
    EXPECT_EQ(path.NormalizePath(c.in, true), c.out) << c.in;
    EXPECT_EQ(Reports() - before, c.reports) << c.in;
  }
  size_t before = Reports();
  // Passing false suppresses the report, and SetQuiet(true) suppresses it even when reporting is
  // asked for.
  EXPECT_EQ(path.NormalizePath("\\img\\x.png", false), "img\\x.png");
  path.SetQuiet(true);
  EXPECT_EQ(path.NormalizePath("\\img\\x.png", true), "img\\x.png");
  EXPECT_EQ(Reports(), before);
  // "FileIO：パスの最初に\を付けないでください：" and the path as given.
  path.SetQuiet(false);
  path.NormalizePath("\\q", true);
  EXPECT_EQ(ErrorLogLines().back(),
            "[ERROR]:FileIO\x81" "F\x83p\x83X\x82\xCC\x8D\xC5\x8F\x89\x82\xC9\\\x82\xF0\x95t\x82\xAF\x82\xC8\x82\xA2"
            "\x82\xC5\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "F\\q");

  // A long path after a leading separator keeps at most 256 bytes, never half a character.
  std::string longPath = "\\" + std::string(255, 'a') + "\x83\x41" + "tail";
  // Dropping the leading "\" leaves 255 'a' bytes plus a two-byte character, 257 in all, so the
  // character is dropped whole.
  EXPECT_EQ(path.NormalizePath(longPath, false), std::string(255, 'a'));
}

TEST_F(KelPathTest, FindFileTriesTheScriptFolderThenTheNameThenEachPath) {
  std::set<std::string> files = {"scripts\\a.txt", "a.txt", "b.txt", "img\\c.png", "more\\c.png", "more\\d.png"};
  std::vector<std::string> found;
  TKelPath path;
  EXPECT_EQ(path.FindFile("a.txt", false, true), "");  // no existence hook: nothing resolves
  path.SetExistsHook([&](std::string_view name) { return files.count(std::string(name)) > 0; });
  path.SetFoundHook([&](std::string_view name) { found.emplace_back(name); });
  // The base folder "scripts\" is tried before the bare name.
  path.SetBasePathHook([] { return std::string("scripts\\"); });
  path.Add("img");
  path.Add("more");
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {{"a.txt", "scripts\\a.txt"}, {"b.txt", "b.txt"}, {"c.png", "img\\c.png"},
               {"d.png", "more\\d.png"},    {"x\\..\\b.txt", "b.txt"},
               {"/b.txt", ""}};  // the "/" becomes a leading "\" only after that repair step
  // "c.png" exists under both folders; "img" wins because it was added first.
  for (const Case& c : cases) EXPECT_EQ(path.FindFile(c.name, false, false), c.result) << c.name;
  // The found hook fires only when the second argument is true.
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(path.FindFile("c.png", true, false), "img\\c.png");
  EXPECT_EQ(found, std::vector<std::string>{"img\\c.png"});

  size_t before = Reports();
  // With the third argument true, the miss is logged once and names the file.
  EXPECT_EQ(path.FindFile("none.png", true, true), "");
  ASSERT_EQ(Reports(), before + 1);
  EXPECT_NE(ErrorLogLines().back().find("none.png"), std::string::npos);
  EXPECT_EQ(found.size(), 1u);
  // An empty name returns "" and logs nothing.
  EXPECT_EQ(path.FindFile("", true, true), "");
  EXPECT_EQ(Reports(), before + 1);
}

TEST_F(KelPathTest, ListStreamsRoundTripAndRejectHostileCounts) {
  MemoryStream saved;
  // The list stream is a 32-bit count, each entry as a stream string, then one flag byte.
  saved.WriteU32(2);
  WriteStreamString(&saved, "a\\");
  WriteStreamString(&saved, "A");  // Add would have refused it
  saved.WriteU8(5);
  saved.Seek(0, SeekOrigin::Begin);
  TKelPath path;
  ASSERT_TRUE(path.LoadFromStream(saved));
  EXPECT_EQ(path.Items(), (std::vector<std::string>{"a\\", "A"}));
  EXPECT_EQ(path.Flag(), 5);
  MemoryStream again;
  ASSERT_TRUE(path.SaveToStream(again));
  // Saving reproduces the bytes exactly, including an entry Add would have refused.
  EXPECT_EQ(again.Bytes(), saved.Bytes());

  const std::string hostile[] = {
      std::string("\xFF\xFF\xFF\xFF\x01\x00x", 7),  // a count the bytes left cannot hold
      std::string("\x01\x00\x00\x00\x05\x00" "ab", 8),  // a string cut short
      std::string("\x01\x00\x00\x00\x01\x00x", 7),  // the flag byte missing
      std::string("\x01\x00", 2),
  };
  // Each hostile stream fails without touching the list or flag already loaded.
  for (const std::string& bytes : hostile) {
    MemoryStream s(bytes);
    EXPECT_FALSE(path.LoadFromStream(s));
    EXPECT_EQ(path.Count(), 2);  // unchanged
    EXPECT_EQ(path.Flag(), 5);
  }
  TKelStringList plain;
  // The count says three, but only two empty strings with two-byte length prefixes follow.
  MemoryStream tooMuch(std::string("\x03\x00\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_FALSE(plain.LoadFromStream(tooMuch));

  TKelPath longEntry;
  // 70000 bytes exceed what a 16-bit length prefix can hold (65535), so saving fails.
  longEntry.Add(std::string(70000, 'x'));
  MemoryStream sink;
  EXPECT_FALSE(longEntry.SaveToStream(sink));
}

TEST(FileIOLibTest, LinesValuesAndReload) {
  std::map<std::string, std::string, std::less<>> data = {
      {"text\\a.txt", "Name=Alice\r\nname=second\rAge=7\nlast"},
      {"text\\b.txt", "x=1"},
  };
  // The reader looks names up exactly as resolved; "\r\n", "\r" and "\n" each end a line, giving
  // four lines in "a.txt".
  DataFileReader read = [&](std::string_view name, std::string& bytes) {
    auto it = data.find(name);
    if (it == data.end()) return false;
    bytes = it->second;
    return true;
  };
  // Turns "/" into "\" and returns an empty name for files it does not know.
  DataNameResolver resolve = [&](std::string_view name) {
    std::string n(name);
    for (char& c : n) c = c == '/' ? '\\' : c;
    return data.count(n) ? n : std::string();
  };
  TFileIOLib file(read, resolve);
  ASSERT_TRUE(file.LoadFromFile("text/a.txt"));
  EXPECT_EQ(file.FileName(), "text\\a.txt");
  EXPECT_EQ(file.Count(), 4);
  // Keys match without case and the first line wins, so "NAME" finds "Alice" rather than "second".
  EXPECT_EQ(file.GetValue("NAME"), "Alice");
  EXPECT_EQ(file.GetValue("age"), "7");
  // "last" has no "=", so it yields an empty value.
  EXPECT_EQ(file.GetValue("last"), "");
  EXPECT_EQ(file.GetLine(3), "last");
  EXPECT_EQ(file.GetLine(-1), "");
  EXPECT_EQ(file.GetLine(4), "");
  // A failed load keeps the previous name and lines.
  EXPECT_FALSE(file.LoadFromFile("missing.txt"));
  EXPECT_EQ(file.FileName(), "text\\a.txt");
  EXPECT_EQ(file.Count(), 4);

  MemoryStream saved;
  ASSERT_TRUE(file.SaveToStream(saved));
  saved.Seek(0, SeekOrigin::Begin);
  TFileIOLib restored(read, resolve);
  ASSERT_TRUE(restored.LoadFromStream(saved));
  EXPECT_EQ(restored.GetValue("name"), "Alice");

  MemoryStream empty;
  WriteStreamString(&empty, "");
  empty.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(restored.LoadFromStream(empty));
  EXPECT_EQ(restored.Count(), 4);  // an empty name keeps the lines
  // The length prefix says 9 but only two bytes follow.
  MemoryStream cut(std::string("\x09\x00te", 4));
  EXPECT_FALSE(restored.LoadFromStream(cut));
  restored.Clear();
  EXPECT_EQ(restored.Count(), 0);
  EXPECT_EQ(restored.FileName(), "");
}

}  // namespace
}  // namespace kel
