/*
 * Tests the helpers that write, make folders, remove and append below a base folder, each given
 * the path as separate parts. LinkedFolder plants links from the inside folder to a second folder.
 * Each refusal is checked against a FolderTree snapshot of that outside folder, so a write through
 * any link would show up as a changed tree.
 */
#include "platform/ConfinedWrites.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace kel::platform {
namespace {

namespace fs = std::filesystem;

// A folder holding links out of it, beside a folder that must never change.
struct LinkedFolder {
  // The links are: out and Sub/out, both to the outside folder; Sub/victim.txt, to a file there;
  // and Sub/dangling.txt, to a file that does not exist.
  LinkedFolder() {
    inside.Write("Sub/kept.txt", "kept");
    outside.Write("victim.txt", "theirs");
    fs::create_directory_symlink(outside.path(), inside / "out");
    fs::create_directory_symlink(outside.path(), inside / "Sub" / "out");
    fs::create_symlink(outside / "victim.txt", inside / "Sub" / "victim.txt");
    fs::create_symlink(outside / "made.txt", inside / "Sub" / "dangling.txt");
  }
  test::TempDir inside, outside;
};

TEST(ConfinedWrites, NoLinkOnTheWayIsFollowed) {
  LinkedFolder f;
  const auto before = test::FolderTree(f.outside.path());
  // The refusals cover a link as a middle part, a link or dangling link as the last part, "..",
  // ".", an empty part, and no parts at all.
  const std::vector<std::string> refused[] = {
      {"out", "x.txt"},      {"Sub", "out", "x.txt"}, {"Sub", "out", "new", "x.txt"}, {"Sub", "victim.txt"},
      {"Sub", "dangling.txt"}, {"..", "x.txt"},       {"Sub", ".", "x.txt"},          {"", "x.txt"},
      {},
  };
  for (const auto& parts : refused) {
    // The tree is compared after every attempt, so a change is tied to the one that made it.
    EXPECT_EQ(WriteFileBelow(f.inside.path(), parts, "mine"), WriteOutcome::kRefused) << parts.size();
    EXPECT_EQ(test::FolderTree(f.outside.path()), before);
  }
  EXPECT_EQ(MakeFoldersBelow(f.inside.path(), {"out", "new"}), WriteOutcome::kRefused);
  EXPECT_EQ(RemoveBelow(f.inside.path(), {"out", "victim.txt"}), WriteOutcome::kRefused);
  EXPECT_EQ(RemoveBelow(f.inside.path(), {"Sub", "out", "victim.txt"}), WriteOutcome::kRefused);
  EXPECT_EQ(test::FolderTree(f.outside.path()), before);
  // A link as the last part of a removal goes itself; what it names stays.
  EXPECT_EQ(RemoveBelow(f.inside.path(), {"Sub", "victim.txt"}), WriteOutcome::kDone);
  EXPECT_FALSE(fs::is_symlink(f.inside / "Sub" / "victim.txt"));
  EXPECT_EQ(test::FolderTree(f.outside.path()), before);
}

TEST(ConfinedWrites, WritesMakeFoldersAndReplaceWhole) {
  LinkedFolder f;
  // An existing file is replaced, and folders that are missing, such as A/B, are created on the
  // way.
  EXPECT_EQ(WriteFileBelow(f.inside.path(), {"Sub", "kept.txt"}, "new"), WriteOutcome::kDone);
  EXPECT_EQ(f.inside.Read("Sub/kept.txt"), "new");
  EXPECT_EQ(WriteFileBelow(f.inside.path(), {"A", "B", "c.txt"}, "abc"), WriteOutcome::kDone);
  EXPECT_EQ(f.inside.Read("A/B/c.txt"), "abc");
  EXPECT_EQ(MakeFoldersBelow(f.inside.path(), {"D", "E"}), WriteOutcome::kDone);
  EXPECT_TRUE(fs::is_directory(f.inside / "D" / "E"));
  EXPECT_EQ(RemoveBelow(f.inside.path(), {"D", "E"}), WriteOutcome::kDone);
  EXPECT_FALSE(fs::exists(f.inside / "D" / "E"));
  // A missing target fails with kFailed rather than kRefused: nothing was unsafe, there was simply
  // nothing to remove.
  EXPECT_EQ(RemoveBelow(f.inside.path(), {"D", "none"}), WriteOutcome::kFailed);
  // A file where a folder must be, and a folder where the file must be, fail plainly.
  EXPECT_EQ(WriteFileBelow(f.inside.path(), {"Sub", "kept.txt", "x"}, "x"), WriteOutcome::kFailed);
  EXPECT_EQ(WriteFileBelow(f.inside.path(), {"Sub"}, "x"), WriteOutcome::kFailed);
  // A link planted under the temporary's name is replaced, not written through.
  fs::create_symlink(f.outside / "victim.txt", f.inside / ("t.txt.tmp" + std::to_string(::getpid())));
  EXPECT_EQ(WriteFileBelow(f.inside.path(), {"t.txt"}, "t"), WriteOutcome::kDone);
  EXPECT_EQ(f.outside.Read("victim.txt"), "theirs");
  EXPECT_EQ(f.inside.Read("t.txt"), "t");
  for (const auto& [name, bytes] : test::FolderTree(f.inside.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(ConfinedWrites, AppendsNeverThroughALink) {
  LinkedFolder f;
  // True starts the file afresh and false appends, so the third call leaves only "c\n".
  EXPECT_TRUE(AppendFileIn(f.inside.path(), "log.txt", "a\n", true));
  EXPECT_TRUE(AppendFileIn(f.inside.path(), "log.txt", "b\n", false));
  EXPECT_EQ(f.inside.Read("log.txt"), "a\nb\n");
  EXPECT_TRUE(AppendFileIn(f.inside.path(), "log.txt", "c\n", true));
  EXPECT_EQ(f.inside.Read("log.txt"), "c\n");
  fs::create_symlink(f.outside / "victim.txt", f.inside / "linked.txt");
  EXPECT_FALSE(AppendFileIn(f.inside.path(), "linked.txt", "x\n", false));
  EXPECT_EQ(f.outside.Read("victim.txt"), "theirs");
  // A pipe with no reader under the name holds nothing up.
  ASSERT_EQ(::mkfifo((f.inside / "pipe.txt").c_str(), 0600), 0);
  // The call returns false instead of blocking on the open.
  EXPECT_FALSE(AppendFileIn(f.inside.path(), "pipe.txt", "x\n", false));
}

}  // namespace
}  // namespace kel::platform
