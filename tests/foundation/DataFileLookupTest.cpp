#include "foundation/DataFileLookup.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

using tools::ArchiveEntry;

// A game folder with archives in the given slots and loose files.
class DataFilesTest : public ::testing::Test {
 protected:
  // Packs the entries into data<slot>.pack, compressed and of the given archive version. The game
  // file system is refreshed after the GameData folder is created and before the archive is
  // written.
  void Pack(int slot, const std::vector<ArchiveEntry>& entries, int version = 3) {
    tools::ArchiveOptions options;
    options.version = version;
    options.compress = true;
    std::filesystem::create_directories(dir_ / "GameData");
    files_.Refresh();
    tools::WriteArchiveFiles(dir_ / "GameData" / ("data" + std::to_string(slot) + ".pack"), entries, options);
  }
  // A slot of -1 lets any mounted slot answer; a given slot restricts the search to that archive.
  std::string Read(std::string_view name, int slot = -1) {
    auto s = lookup_.OpenDataFile(name, slot);
    return s ? s->Bytes() : "<none>";
  }

  test::TempDir dir_;
  platform::GameFileSystem files_{dir_.path()};
  DataFileLookup lookup_{files_};
};

TEST(NormaliseDataPathTest, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/b.txt", "a\\b.txt"},
      {"/a\\b", "a\\b"},
      {"\\\\a", "a"},
      {"a\\\\b", "a\\b"},
      {"a\\/b", "a\\\\b"},  // only a doubled "\" is dropped, not a following "/"
      {"x\\y\\..\\..\\f.png", "f.png"},
      {"../a/b", "..\\a\\b"},
      {"a\\..\\..\\b", "..\\b"},
      {"\x83\x5C\\b", "\x83\x5C\\b"},  // a 0x5C trail byte is no separator
  };
  // Cases: "/" becomes "\", leading separators and doubled "\" are dropped, "x\y\..\..\" cancels
  // out, and a ".." with nothing before it is kept. The 0x5C after the lead byte 0x83 stays a
  // character byte.
  for (const auto& c : cases) EXPECT_EQ(NormaliseDataPath(c.in), c.out) << c.in;
}

TEST_F(DataFilesTest, MountsPresentSlotsAndHigherSlotsWin) {
  Pack(0, {{"a.txt", "slot0"}, {"only0.txt", "zero"}});
  Pack(3, {{"A.TXT", "slot3"}, {"StartUp.s", "script"}});
  ASSERT_TRUE(lookup_.MountPacks(nullptr, "GameData\\"));
  EXPECT_TRUE(lookup_.IsPackSlotMounted(0));
  EXPECT_FALSE(lookup_.IsPackSlotMounted(1));
  EXPECT_TRUE(lookup_.IsPackSlotMounted(3));
  EXPECT_FALSE(lookup_.IsPackSlotMounted(16));
  // Both slots hold "a.txt" in different case; without a slot, slot 3 answers before slot 0.
  EXPECT_EQ(Read("a.txt"), "slot3");
  EXPECT_EQ(Read("a.txt", 0), "slot0");
  EXPECT_EQ(Read("only0.txt", 3), "<none>");
  // A leading "/" and a different case still find slot 0's entry.
  EXPECT_EQ(Read("/Only0.TXT"), "zero");
}

TEST_F(DataFilesTest, LookupOrder) {
  Pack(0, {{"both.txt", "archive"}, {"StartUp.s", "archived script"}, {"both.s", "archived"},
           {"\x83\x5C\\x.txt", "sjis"}});
  dir_.Write("both.txt", "loose");
  dir_.Write("Both.s", "loose script");
  dir_.Write("sub/Loose.TXT", "loose only");
  dir_.Write("only.s", "loose script only");
  ASSERT_TRUE(lookup_.MountPacks(nullptr, "GameData\\"));
  // The hook claims only names starting with "$$$" and builds its own stream for them.
  lookup_.SetHook([](std::string_view n) { return n.rfind("$$$", 0) == 0; },
                  [](std::string_view n) { return std::make_unique<MemoryStream>("hook:" + std::string(n)); });
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"both.txt", "loose"},                 // a loose file comes first
      {"SUB/loose.txt", "loose only"},       // loose names resolve without regard to case, "/" or "\"
      {"sub\\x\\..\\loose.txt", "loose only"},
      {"StartUp.s", "archived script"},      // scripts only from archives
      {"both.S", "<none>"},                  // a loose ".s" hides the archived one
      {"only.s", "<none>"},
      {"$$$thumb", "hook:$$$thumb"},         // the hook serves its own names
      {"\x83\x5C/X.TXT", "sjis"},
      {"..\\outside.txt", "<none>"},
      {"missing.txt", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.expected) << c.name;
  // A name hidden by a loose ".s" resolves to an empty string, while a loose file resolves to its
  // normalised relative path.
  EXPECT_EQ(lookup_.ResolveDataName("both.s"), "");
  EXPECT_EQ(lookup_.ResolveDataName("/sub\\\\loose.txt"), "sub\\loose.txt");
}

TEST_F(DataFilesTest, MountingStopsAtTheFirstBrokenArchive) {
  Pack(0, {{"a.txt", "0"}});
  dir_.Write("GameData/data1.pack", "this is no archive at all, just thirty-odd bytes");
  Pack(2, {{"b.txt", "2"}});
  // data1.pack is unreadable, so mounting reports failure and leaves slot 2 unmounted even though
  // its archive is valid; slot 0, mounted before it, stays.
  EXPECT_FALSE(lookup_.MountPacks(nullptr, "GameData\\"));
  EXPECT_TRUE(lookup_.IsPackSlotMounted(0));
  EXPECT_FALSE(lookup_.IsPackSlotMounted(1));
  EXPECT_FALSE(lookup_.IsPackSlotMounted(2));
  DataFileLookup empty(files_);
  test::TempDir none;
  platform::GameFileSystem noFiles(none.path());
  DataFileLookup nothing(noFiles);
  // A folder with no archives at all also makes MountPacks fail.
  EXPECT_FALSE(nothing.MountPacks(nullptr, "GameData\\"));
}

TEST_F(DataFilesTest, SmallEntriesAreCachedWithinTheBound) {
  // One byte over kFileCacheEntryLimit, so this entry must never enter the cache, whatever the
  // bound.
  std::string big(kFileCacheEntryLimit + 1, 'b');
  Pack(0, {{"small.txt", "small"}, {"big.bin", big}});
  ASSERT_TRUE(lookup_.MountPacks(nullptr, "GameData\\"));
  ASSERT_NE(lookup_.FileCache(), nullptr);
  EXPECT_EQ(Read("small.txt"), "small");
  EXPECT_EQ(lookup_.FileCache()->IndexOf("small.txt"), -1);  // bound 0: nothing stays
  lookup_.FileCache()->SetMaxSize(64 << 20);
  EXPECT_EQ(Read("small.txt"), "small");
  // The cache index folds case, since the upper-case name finds the entry stored as "small.txt".
  EXPECT_GE(lookup_.FileCache()->IndexOf("SMALL.TXT"), 0);
  EXPECT_EQ(Read("small.txt"), "small");  // served from the cache
  EXPECT_EQ(Read("big.bin").size(), big.size());
  EXPECT_EQ(lookup_.FileCache()->IndexOf("big.bin"), -1);  // over 4 MB: never cached
  lookup_.ClearFileCache();
  EXPECT_EQ(lookup_.FileCache()->IndexOf("small.txt"), -1);
  // Unmounting drops the cache object and every archived name.
  lookup_.UnmountPacks();
  EXPECT_EQ(lookup_.FileCache(), nullptr);
  EXPECT_EQ(Read("small.txt"), "<none>");
}

TEST_F(DataFilesTest, ChecksumErrorsReachTheHandler) {
  Pack(0, {{"a.txt", std::string(64, 'a')}});
  // Flip a byte inside the entry data (it starts the file).
  std::string bytes = dir_.Read("GameData/data0.pack");
  // Offset 3 lies inside a.txt's stored bytes, so the archive still mounts and only reading the
  // entry fails its checksum.
  bytes[3] ^= 0x55;
  dir_.Write("GameData/data0.pack", bytes);
  ASSERT_TRUE(lookup_.MountPacks(nullptr, "GameData\\"));
  std::string reported;
  lookup_.SetChecksumErrorHandler([&](const std::string& n) { reported = n; });
  EXPECT_EQ(Read("a.txt"), "<none>");
  EXPECT_EQ(reported, "a.txt");
}

}  // namespace
}  // namespace kel
