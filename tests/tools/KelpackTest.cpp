// Runs the real kelpack program and reads its archives back through the player's reader.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/HashFilePack.h"
#include "foundation/IdArchive.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ProgramResult.h"

namespace kel {
namespace {

using Result = test::ProgramResult;

// Wraps arg in single quotes for the shell and replaces each quote with '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      q.append("'\\''");
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

// Like the other tool tests, but every piece, paths included, goes through Quote. The code is -1
// when the shell did not exit normally.
Result Kelpack(const test::TempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quote(KELPACK_PATH);
  for (const std::string& a : args) command.append(" ").append(Quote(a));
  command.append(" > ").append(Quote((dir / "stdout").string()));
  command.append(" 2> ").append(Quote((dir / "stderr").string()));
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("stdout"), dir.Read("stderr")};
}

// Two temporary folders, one for source files and one for archives and captured output.
class KelpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A CRLF script, a config in a mixed-case subfolder, a 100000-byte file under a non-ASCII
    // folder and name, and an empty file: cases for line ends, case folding, CP932 names and zero
    // length.
    src_.Write("StartUp.s", "@@top\r\n\\mes hello\r\n");
    src_.Write("System/etc/Config.TXT", "key=value");
    src_.Write("\xE8\xA1\xA8\xE7\xA4\xBA/\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt", std::string(100000, 'z'));  // 表示/ソース.txt
    src_.Write("empty.bin", "");
  }
  std::string Pack(const std::string& name = "data0.pack") const { return (out_ / name).string(); }

  test::TempDir src_, out_;
};

TEST_F(KelpackTest, CreateListExtract) {
  // Default options, each archive version, compression, each cipher mode, and --hash for the
  // companion file.
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--format", "1"}, {"--format", "2", "--compress"}, {"--format", "3", "--cipher", "2", "--hash"},
      {"--format", "1", "--compress", "--cipher", "3", "--hash"}, {"--cipher", "1"}};
  for (const auto& flags : variants) {
    std::vector<std::string> args = {"create"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(Pack());
    args.push_back(src_.path().string());
    Result created = Kelpack(out_, args);
    ASSERT_EQ(created.code, 0) << created.err;

    Result listed = Kelpack(out_, {"list", Pack()});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // Version 1.0 stores folded names.
    bool v1 = flags.size() >= 2 && flags[0] == "--format" && flags[1] == "1";
    // Each list line is the stored name with backslashes, a tab and the original size ("key=value"
    // is 9 bytes).
    EXPECT_NE(listed.out.find(v1 ? "system\\etc\\config.txt\t9\n" : "System\\etc\\Config.TXT\t9\n"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\xE8\xA1\xA8\xE7\xA4\xBA\\\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.txt\t100000\n"),
              std::string::npos);

    // The lookup ignores case, so "system\\ETC\\config.txt" finds the entry. With no output path
    // the data goes to standard output.
    Result extracted = Kelpack(out_, {"extract", Pack(), "system\\ETC\\config.txt"});
    EXPECT_EQ(extracted.code, 0) << extracted.err;
    EXPECT_EQ(extracted.out, "key=value");
    ASSERT_EQ(Kelpack(out_, {"extract", Pack(), "\xE8\xA1\xA8\xE7\xA4\xBA\\\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.TXT",
                             (out_ / "so.txt").string()})
                  .code,
              0);
    EXPECT_EQ(out_.Read("so.txt"), std::string(100000, 'z'));
    // A zero-length entry extracts to empty output rather than failing.
    EXPECT_EQ(Kelpack(out_, {"extract", Pack(), "empty.bin"}).out, "");

    // The player's own reader, with the companion when there is one.
    THashFilePack pack(Pack(), true);
    ASSERT_FALSE(pack.Failed());
    auto s = pack.OpenEntry("STARTUP.S");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Bytes(), "@@top\r\n\\mes hello\r\n");
    // Deleted so that a later variant built without --hash is not read with this variant's
    // companion.
    std::filesystem::remove(out_ / "data0.hash");
  }
}

// Names fold as the game folds them. "Ａ" (full-width) is a capital only to the code page's
// own lower-casing ("ansi"); with "OldFilePackMBCSMode" off the game lowers ASCII alone.
TEST_F(KelpackTest, NamesFoldAsTheGameFoldsThem) {
  const std::string upper = "\xEF\xBC\xA1.txt", lower = "\xEF\xBD\x81.txt";  // Ａ.txt, ａ.txt
  src_.Write(upper, "wide");
  // The game's setting file chooses the folding kelpack uses when creating.
  for (const char* mode : {"false", "true"}) {
    src_.Write("System/etc/Game.dat", std::string("OldFilePackMBCSMode=") + mode + "\r\n");
    ASSERT_EQ(Kelpack(out_, {"create", Pack(), src_.path().string()}).code, 0);
    const bool ansi = std::string(mode) == "true";
    EXPECT_EQ(Kelpack(out_, {"extract", "--fold", ansi ? "ansi" : "mbcs", Pack(), upper}).out, "wide") << mode;
    // The other mode's folding misses the entry, or finds it under its lower-case name.
    EXPECT_EQ(Kelpack(out_, {"extract", "--fold", "ansi", Pack(), lower}).code, ansi ? 0 : 1) << mode;
  }
  // --fold overrides the settings.
  ASSERT_EQ(Kelpack(out_, {"create", "--fold", "ansi", Pack(), src_.path().string()}).code, 0);
  // Creating with --fold ansi folds as in the "true" mode, whatever Game.dat says.
  EXPECT_EQ(Kelpack(out_, {"extract", "--fold", "ansi", Pack(), lower}).out, "wide");
  EXPECT_EQ(Kelpack(out_, {"extract", "--fold", "mbcs", Pack(), upper}).code, 1);
  // An unknown fold name is a usage error, status 2.
  EXPECT_EQ(Kelpack(out_, {"list", "--fold", "bogus", Pack()}).code, 2);
}

// Built with and without compression. The entry is then looked up under a name differing in case
// from the file on disk.
TEST_F(KelpackTest, IdentifierArchive) {
  for (const char* compress : {"", "--compress"}) {
    std::vector<std::string> args = {"create-id"};
    if (*compress) args.push_back(compress);
    args.push_back(Pack("pics.qda"));
    args.push_back(src_.path().string());
    ASSERT_EQ(Kelpack(out_, args).code, 0);
    auto s = LoadIdArchiveEntry(Pack("pics.qda"), "SYSTEM\\etc\\config.txt");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Bytes(), "key=value");
  }
}

// Warnings for what the player would not read as the author meant; the archive is written
// all the same.
TEST_F(KelpackTest, WarnsAboutScriptsAndNamesThePlayerWillNotRead) {
  // Names such as data0..data15 are accepted, data16 and game.pack draw a warning, and the script
  // checks report line and column, both counted from 1.
  const struct {
    const char* archive;
    std::string script;
    const char* warning;  // empty: none
  } cases[] = {
      {"data0.pack", "@@top\r\n\\mes,\"\x82\xa0\xb1\"\r\n", ""},  // "あ" and a half-width "ｱ" in CP932
      {"DATA15.PACK", "@@top\r\n", ""},
      {"data16.pack", "@@top\r\n", "it will not mount"},
      {"game.pack", "@@top\r\n", "it will not mount"},
      {"data1.pack", "@@top\r\n\\mes,\"\xE3\x81\x82\"\r\n",
       "StartUp.s: line 2, column 7: 0xE3 0x81 0x82 (\"\xE3\x81\x82\" in UTF-8): the file looks like UTF-8"},
      {"data1.pack", "\xEF\xBB\xBF@@top\r\n", "StartUp.s: line 1, column 1: 0xEF 0xBB 0xBF"},
      {"data1.pack", "@@top\r\n\x85\x40\r\n", "StartUp.s: line 2, column 1: 0x85 0x40 is not a CP932 character"},
      {"data1.pack", "@@top\r\n\x82", "StartUp.s: line 2, column 1: 0x82 is not a CP932 character"},
      {"data1.pack", "@@top\r\n\xFD\r\n", "StartUp.s: line 2, column 1: 0xFD is not a CP932 character"},
  };
  for (const auto& c : cases) {
    src_.Write("StartUp.s", c.script);
    Result r = Kelpack(out_, {"create", Pack(c.archive), src_.path().string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out_ / c.archive));
    // When no warning is expected, standard error must be completely empty, not merely free of the
    // warning text.
    if (*c.warning) {
      EXPECT_NE(r.err.find(std::string("kelpack: warning: ")), std::string::npos) << c.archive;
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.archive << "\n" << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.archive;
    }
  }
}

// Runtime failures (a missing entry, a file that is not an archive, a missing archive) give status
// 1. Bad usage (format 4, an unknown command, no arguments) gives 2.
TEST_F(KelpackTest, Failures) {
  ASSERT_EQ(Kelpack(out_, {"create", Pack(), src_.path().string()}).code, 0);
  EXPECT_EQ(Kelpack(out_, {"extract", Pack(), "missing.txt"}).code, 1);
  EXPECT_EQ(Kelpack(out_, {"list", src_.path().string() + "/StartUp.s"}).code, 1);
  EXPECT_EQ(Kelpack(out_, {"list", Pack("none.pack")}).code, 1);
  EXPECT_EQ(Kelpack(out_, {"create", "--format", "4", Pack(), src_.path().string()}).code, 2);
  EXPECT_EQ(Kelpack(out_, {"bogus"}).code, 2);
  EXPECT_EQ(Kelpack(out_, {}).code, 2);

  // Added after data0.pack was built, this folds to the same name as StartUp.s, so the second
  // build is refused and leaves no file.
  src_.Write("startup.S", "a second script differing only in case");
  Result clash = Kelpack(out_, {"create", Pack("clash.pack"), src_.path().string()});
  EXPECT_EQ(clash.code, 1);
  EXPECT_NE(clash.err.find("fold to the same name"), std::string::npos) << clash.err;
  EXPECT_FALSE(std::filesystem::exists(out_ / "clash.pack"));

  // A flipped byte under the checksum of the first entry (entries are sorted by name):
  // reported, nothing extracted, the other entries still readable.
  std::string bytes = out_.Read("data0.pack");
  // BuildArchive writes entry data from offset 0, so flipping the low bit of byte 3 changes the
  // first entry's stored bytes.
  bytes[3] ^= 1;
  out_.Write("data0.pack", bytes);
  Result broken = Kelpack(out_, {"extract", Pack(), "StartUp.s"});
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("checksum mismatch in StartUp.s"), std::string::npos) << broken.err;
  // Only the damaged entry fails. The others' checksums still match, so they still extract.
  EXPECT_EQ(Kelpack(out_, {"extract", Pack(), "system\\etc\\config.txt"}).out, "key=value");
}

}  // namespace
}  // namespace kel
