/*
 * Tests the archive reader TFilePack and its pairing with a name-hash companion file,
 * THashFilePack. Archives come from tools::WriteArchiveFiles or BuildArchive, or are put together
 * field by field. The archive ends in a 28-byte footer: a 16-byte tag, a u32 count and a u64 index
 * offset. A key block sits 1060 bytes before the footer, with the name table before it. Readers
 * look entries up by name in any case and return a stream, or nullptr when the entry is missing or
 * broken. Damage to the structure fails the open, and a checksum mismatch is reported to two
 * callbacks.
 */
#include "foundation/FilePack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/ArchiveKeys.h"
#include "foundation/CaseFold.h"
#include "foundation/Checksum.h"
#include "foundation/Compressor.h"
#include "foundation/HashFilePack.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "foundation/StreamString.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

using tools::ArchiveEntry;
using tools::ArchiveOptions;

// "表示\ソース.txt": both characters end in the byte 0x5C.
const std::string kSjisName = "\x95\x5C\x8E\xA6\\\x83\x5C\x81[\x83X.txt";

// The same seed always gives the same bytes, so a test rebuilds the expected data by calling this
// again.
std::string Bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // Compressible but not trivial: a small alphabet.
  for (char& c : s) c = static_cast<char>('a' + rng() % 12);
  return s;
}

std::vector<ArchiveEntry> SmallEntries() {
  // Lengths 0, 1 and 7 stay below one 8-byte cipher block, 9 leaves a one-byte tail, and the Shift
  // JIS name has 0x5C trail bytes.
  return {{"Empty.dat", ""},
          {"one", "x"},
          {"System\\Seven.bin", "1234567"},
          {"System\\Nine.bin", "123456789"},
          {kSjisName, Bytes(5000, 1)},
          {"Script\\StartUp.s", Bytes(100000, 2)}};
}

void WriteArchive(const test::TempDir& dir, const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options,
                  const std::string& file = "data0.pack") {
  tools::WriteArchiveFiles(dir / file, entries, options);
}

// The entry's bytes, or a marker that no stream came.
std::string Read(TFilePack& pack, std::string_view name) {
  auto s = pack.ReadByName(name);
  return s ? s->Bytes() : "<none>";
}
std::string OpenBytes(THashFilePack& pack, std::string_view name) {
  auto s = pack.OpenEntry(name);
  return s ? s->Bytes() : "<none>";
}

// prefix + number (appended: GCC 12 warns falsely about "literal" + std::string).
std::string Numbered(std::string prefix, int i) { return prefix.append(std::to_string(i)); }

// Lookups in another case than stored: every name upper-cased where it can be.
std::string Upper(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<uint8_t>(s[i]);
    // A Shift JIS lead byte makes the loop skip the byte after it, so trail bytes such as 0x5C or
    // letters are never changed; only ASCII a-z is raised.
    if ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    }
  }
  return s;
}

using Combo = std::tuple<int, bool, uint32_t, bool>;  // version, compress, cipher mode, companion

class ArchiveRoundTrip : public ::testing::TestWithParam<Combo> {};

TEST_P(ArchiveRoundTrip, EveryEntryReadsBackByNameInAnyCase) {
  auto [version, compress, cipher, companion] = GetParam();
  test::TempDir dir;
  ArchiveOptions options;
  options.version = version;
  options.compress = compress;
  options.cipherMode = cipher;
  options.hashCompanion = companion;
  // At 3004 bytes, the key stream is longer than the generator accepts.
  options.keyStream = std::string(3000, '\x5A') + "tail";
  const auto entries = SmallEntries();
  WriteArchive(dir, entries, options);

  // Both readers keep only a pointer to this stream; declaring it first makes it outlive them,
  // since locals are destroyed in reverse order.
  MemoryStream keyStream(options.keyStream);
  TFilePack pack(dir / "data0.pack", true);
  ASSERT_FALSE(pack.Failed());
  // The version is reported times ten: archive version 3 reads as 30.
  EXPECT_EQ(pack.Version(), static_cast<uint32_t>(version * 10));
  ASSERT_EQ(pack.Count(), entries.size());
  pack.SetKeyStream(&keyStream);
  THashFilePack both(dir / "data0.pack", true);
  ASSERT_FALSE(both.Failed());
  both.Pack()->SetKeyStream(&keyStream);
  for (const ArchiveEntry& e : entries) {
    // The pack is looked up by the upper-cased name, while the pair is looked up by the stored
    // name.
    auto s = pack.ReadByName(Upper(e.name));
    ASSERT_TRUE(s) << e.name;
    EXPECT_EQ(s->Bytes(), e.data) << e.name;
    EXPECT_EQ(s->Position(), 0);
    EXPECT_TRUE(both.Exists(e.name));
    auto viaPair = both.OpenEntry(e.name);
    ASSERT_TRUE(viaPair);
    EXPECT_EQ(viaPair->Bytes(), e.data);
  }
  EXPECT_EQ(pack.FindIndex("missing"), -1);
  EXPECT_EQ(pack.ReadByName("missing"), nullptr);
  // An empty name, index -1 and index Count() all find nothing.
  EXPECT_EQ(pack.FindIndex(""), -1);
  EXPECT_FALSE(both.Exists("missing"));
  EXPECT_EQ(both.OpenEntry("missing"), nullptr);
  EXPECT_EQ(pack.ReadEntry(-1), nullptr);
  EXPECT_EQ(pack.ReadEntry(static_cast<int>(pack.Count())), nullptr);
}

std::string ComboName(const ::testing::TestParamInfo<Combo>& info) {
  auto [version, compress, cipher, companion] = info.param;
  return "V" + std::to_string(version) + (compress ? "Packed" : "Plain") + "Cipher" + std::to_string(cipher) +
         (companion ? "Hash" : "");
}

// 3 versions x 2 compress settings x 5 cipher modes x 2 companion settings give 60 archives.
INSTANTIATE_TEST_SUITE_P(Combos, ArchiveRoundTrip,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Bool(),
                                            ::testing::Values(0u, 1u, 2u, 3u, 77u), ::testing::Bool()),
                         ComboName);

TEST(FilePackTest, LargeEntries) {
  test::TempDir dir;
  // 3 << 20 = 3145728 bytes of entry data.
  const std::string big = Bytes(3u << 20, 9);
  for (int version = 1; version <= 3; ++version) {
    for (uint32_t cipher : {0u, 1u, 2u, 3u}) {
      ArchiveOptions options;
      options.version = version;
      options.cipherMode = cipher;
      options.compress = version == 3 && cipher == 3;  // compressing megabytes is slow: once
      // Each combination overwrites the same data0.pack.
      WriteArchive(dir, {{"big.bin", big}, {"small", "s"}}, options);
      TFilePack pack(dir / "data0.pack", false);
      auto s = pack.ReadByName("BIG.BIN");
      ASSERT_TRUE(s) << version << " " << cipher;
      EXPECT_TRUE(s->Bytes() == big) << version << " " << cipher;
    }
  }
}

TEST(FilePackTest, KeyStreamTakesPartInGeneratorModes) {
  test::TempDir dir;
  ArchiveOptions options;
  options.cipherMode = 3;
  options.keyStream = "a key stream of some length";
  // The key stream reaches only some of the 16 key slots: an entry of 16 blocks or more
  // passes them all.
  WriteArchive(dir, {{"e", Bytes(128, 3)}}, options);
  TFilePack pack(dir / "data0.pack", true);
  // Without the key stream the generator is seeded differently, so the entry reads back as other
  // bytes rather than failing.
  EXPECT_NE(Read(pack, "e"), Bytes(128, 3));
  MemoryStream key(options.keyStream);
  pack.SetKeyStream(&key);
  EXPECT_EQ(Read(pack, "e"), Bytes(128, 3));
  // Passing nullptr returns the pack to keyless deciphering.
  pack.SetKeyStream(nullptr);
  EXPECT_NE(Read(pack, "e"), Bytes(128, 3));
}

TEST(FilePackTest, ShortEntryInGeneratorModeIsStoredAsItIs) {
  test::TempDir dir;
  for (uint32_t cipher : {1u, 2u, 3u}) {
    ArchiveOptions options;
    options.cipherMode = cipher;
    WriteArchive(dir, {{"seven", "1234567"}}, options);
    // Entry data starts at offset 0 of the file, so the 7-byte entry shows there unchanged in
    // every one of modes 1..3.
    EXPECT_EQ(dir.Read("data0.pack").substr(0, 7), "1234567");
  }
}

TEST(FilePackTest, SixtyFiveThousandFiveHundredThirtySixEntries) {
  test::TempDir dir;
  std::vector<ArchiveEntry> entries;
  // Names "f\0" to "f\65535" are looked up below as "F\i", checking case folding on the
  // separator-bearing names.
  for (int i = 0; i < 65536; ++i) entries.push_back({Numbered("f\\", i), std::to_string(i % 251)});
  for (bool companion : {false, true}) {
    ArchiveOptions options;
    options.hashCompanion = companion;
    WriteArchive(dir, entries, options);
    THashFilePack pack(dir / "data0.pack", true);
    ASSERT_FALSE(pack.Failed());
    // The ids include both ends of the range and the 32768 boundary.
    for (int i : {0, 1, 255, 32768, 65534, 65535}) {
      auto s = pack.OpenEntry(Numbered("F\\", i));
      ASSERT_TRUE(s) << i;
      EXPECT_EQ(s->Bytes(), std::to_string(i % 251));
    }
  }
  entries.push_back({"one too many", "x"});
  // A 65537th entry is refused by the default version; version 1 writes it, and it is found at
  // index 65536.
  EXPECT_THROW(WriteArchive(dir, entries, ArchiveOptions{}), tools::ArchiveWriteError);
  ArchiveOptions v1;
  v1.version = 1;
  WriteArchive(dir, entries, v1);  // version 1.0 has no u16 name table
  TFilePack pack(dir / "data0.pack", true);
  EXPECT_EQ(pack.FindIndex("ONE TOO MANY"), 65536);
}

TEST(FilePackTest, NamesDifferingOnlyInCaseAreOneName) {
  test::TempDir dir;
  // The writer refuses two names that fold to one, so a case-insensitive lookup can never be
  // ambiguous.
  EXPECT_THROW(WriteArchive(dir, {{"Readme.TXT", "a"}, {"readme.txt", "b"}}, ArchiveOptions{}), tools::ArchiveWriteError);
  // Full-width letters fold too: "ＡＢＣ" and "ａｂｃ".
  EXPECT_THROW(WriteArchive(dir, {{"\x82`\x82" "a\x82" "b", "a"}, {"\x82\x81\x82\x82\x82\x83", "b"}}, ArchiveOptions{}),
               tools::ArchiveWriteError);
  WriteArchive(dir, {{"Readme.TXT", "a"}, {"\x82`\x82" "a\x82" "b", "b"}}, ArchiveOptions{});
  TFilePack pack(dir / "data0.pack", true);
  EXPECT_EQ(Read(pack, "README.txt"), "a");
  EXPECT_EQ(Read(pack, "\x82\x81\x82\x82\x82\x83"), "b");
}

TEST(FilePackTest, CompanionTableWins) {
  test::TempDir dir;
  std::vector<ArchiveEntry> entries = {{"a", "first"}, {"b", "second"}};
  WriteArchive(dir, entries, ArchiveOptions{});
  // A companion that swaps the two names, and one that lacks "b".
  dir.Write("data0.hash", tools::BuildHashCompanion({"b", "a"}));
  THashFilePack pack(dir / "data0.pack", true);
  EXPECT_EQ(OpenBytes(pack, "a"), "second");
  dir.Write("data0.hash", tools::BuildHashCompanion({"a"}));
  THashFilePack partial(dir / "data0.pack", true);
  EXPECT_FALSE(partial.Exists("b"));
  EXPECT_EQ(partial.OpenEntry("b"), nullptr);
  // The pair hides "b" because its companion lacks it, though the archive itself still holds it.
  EXPECT_TRUE(partial.Pack()->Contains("b"));
  // The companion under a name of its own.
  std::filesystem::rename(dir / "data0.hash", dir / "DATA0.HASH");
  // The companion can be named outright instead of derived from the archive's path.
  THashFilePack named(dir / "data0.pack", dir / "DATA0.HASH", true);
  EXPECT_EQ(named.HashFileName(), dir / "DATA0.HASH");
  EXPECT_FALSE(named.Exists("b"));
}

TEST(FilePackTest, MissingFiles) {
  test::TempDir dir;
  TFilePack pack(dir / "data0.pack", true);
  // A missing archive is not failed; it is simply empty.
  EXPECT_FALSE(pack.Failed());
  EXPECT_EQ(pack.Count(), 0u);
  EXPECT_EQ(pack.ReadByName("x"), nullptr);
  THashFilePack none(dir / "data0.pack", true);
  // With no archive, the pair has no pack and answers every lookup with nothing.
  EXPECT_EQ(none.Pack(), nullptr);
  EXPECT_FALSE(none.Exists("x"));
  EXPECT_EQ(none.OpenEntry("x"), nullptr);
}

TEST(FilePackTest, ArchiveInsideALargerFile) {
  test::TempDir dir;
  std::string archive = tools::BuildArchive({{"inner", "payload"}}, ArchiveOptions{});
  dir.Write("host.bin", std::string(1000, 'P') + archive + std::string(77, 'S'));
  TFilePack pack(dir / "missing", false);
  // The archive starts 1000 bytes into the host and ends at 1000 + its size, before the 77 stray
  // bytes.
  ASSERT_TRUE(pack.Open(dir / "host.bin", 1000 + archive.size(), 1000));
  EXPECT_EQ(Read(pack, "inner"), "payload");
  // The host file is 1000 + size + 77 bytes long, so an end at + 78 lies one byte past it; the
  // open fails and leaves the pack failed.
  EXPECT_FALSE(pack.Open(dir / "host.bin", 1000 + archive.size() + 78, 1000));
  EXPECT_TRUE(pack.Failed());
}

TEST(FilePackTest, ReadersMayShareTheFile) {
  test::TempDir dir;
  ArchiveOptions options;
  options.cipherMode = 3;
  options.compress = true;
  std::vector<ArchiveEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back({Numbered("e", i), Bytes(3000 + i, static_cast<uint32_t>(i))});
  WriteArchive(dir, entries, options);
  TFilePack pack(dir / "data0.pack", true);
  // Each thread counts only in its own slot, so the threads never write to a shared counter.
  std::vector<int> bad(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 40; ++i) {
          auto s = pack.ReadEntry(i);
          if (!s || s->Bytes() != entries[static_cast<size_t>(i)].data) ++bad[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

// ---- Damaged archives -------------------------------------------------------------------

class DamagedArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveOptions options;
    options.version = 3;
    options.compress = true;
    archive_ = tools::BuildArchive({{"a.txt", Bytes(4000, 5)}, {"b.txt", "bee"}}, options);
    // The last 28 bytes are the footer.
    footer_ = archive_.size() - 28;
  }
  std::unique_ptr<TFilePack> Open(const std::string& bytes) {
    dir_.Write("data0.pack", bytes);
    return std::make_unique<TFilePack>(dir_ / "data0.pack", true);
  }
  uint8_t* At(std::string& s, size_t offset) { return reinterpret_cast<uint8_t*>(s.data()) + offset; }

  test::TempDir dir_;
  std::string archive_;
  size_t footer_ = 0;
};

TEST_F(DamagedArchive, FlippedByteUnderTheChecksum) {
  std::string bad = archive_;
  // Offset 100 lies in a.txt's compressed bytes, which start the file.
  bad[100] ^= 0x20;  // inside a.txt's stored bytes
  auto pack = Open(bad);
  ASSERT_FALSE(pack->Failed());
  std::vector<std::string> reported;
  pack->OnChecksumError = [&](const std::string& name) { reported.push_back("event:" + name); };
  pack->ChecksumErrorProc = [&](const std::string& name) { reported.push_back("proc:" + name); };
  EXPECT_EQ(pack->ReadByName("A.TXT"), nullptr);
  // The event runs before the proc, and both get the stored name "a.txt" rather than the spelling
  // asked for.
  EXPECT_EQ(reported, (std::vector<std::string>{"event:a.txt", "proc:a.txt"}));
  EXPECT_EQ(Read(*pack, "b.txt"), "bee");  // the archive stays usable
  // The switch is global, and it is turned back on before the check so later tests verify again.
  SetChecksumCheck(false);
  reported.clear();
  pack->ReadByName("a.txt");  // unverified: whatever the damage gives, and no report
  SetChecksumCheck(true);
  EXPECT_TRUE(reported.empty());
}

TEST_F(DamagedArchive, StructuralDamageFailsTheOpen) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    bool raises;  // a name table that is no table of ours raises; the archive is failed either way
  };
  // The key block sits 1060 bytes before the footer; the name table's size is a u32 at its offset
  // 32.
  const size_t keyBlock = footer_ - 1060;
  // Footer fields: byte 11 lies in the tag, the u32 at 16 is the entry count, and the u64 at 20 is
  // the index offset.
  const Case cases[] = {
      {"truncated by one byte", [](std::string& s) { s.pop_back(); }, false},
      {"truncated to the footer", [&](std::string& s) { s = s.substr(footer_); }, false},
      {"truncated below a footer", [](std::string& s) { s.resize(20); }, false},
      {"bad footer tag", [&](std::string& s) { s[footer_ + 11] = '4'; }, false},
      {"check field", [&](std::string& s) { s[keyBlock + 3] ^= 1; }, false},
      {"index past the end", [&](std::string& s) { PutU64(At(s, footer_ + 20), s.size()); }, false},
      {"index offset huge", [&](std::string& s) { PutU64(At(s, footer_ + 20), ~0ull); }, false},
      {"count larger than the index", [&](std::string& s) { PutU32(At(s, footer_ + 16), 3); }, false},
      {"count huge", [&](std::string& s) { PutU32(At(s, footer_ + 16), 0xFFFFFFFFu); }, false},
      {"name table size past the start", [&](std::string& s) { PutU32(At(s, keyBlock + 32), 0x7FFFFFFFu); }, false},
      {"name table followed by stray bytes", [&](std::string& s) {
         // Five bytes go in before the key block, and the table size grows by 5. The table's
         // computed start is unchanged, but stray bytes now follow it.
         s.insert(keyBlock, "stray");
         uint8_t* h = At(s, keyBlock + 5 + 32);
         PutU32(h, GetU32(h) + 5);
       }, false},
      {"name table said to start a byte early", [&](std::string& s) {
         // A size one larger or smaller moves the table start by one byte; the bytes found there
         // do not parse as a name table, and HashTableError is raised.
         uint8_t* h = At(s, keyBlock + 32);
         PutU32(h, GetU32(h) + 1);
       }, true},
      {"name table said to start a byte late", [&](std::string& s) {
         uint8_t* h = At(s, keyBlock + 32);
         PutU32(h, GetU32(h) - 1);
       }, true},
      {"entry past the end", [&](std::string& s) {
         // a.txt's record follows its stream-string name at the index offset.
         uint64_t index = GetU64(At(s, footer_ + 20));
         // The record starts with a 2-byte length and the 5-byte ciphered name, then a u64 offset;
         // the u32 after it is the stored size, set one past the file.
         PutU32(At(s, static_cast<size_t>(index) + 2 + 5 + 8), static_cast<uint32_t>(s.size() + 1));
       }, false},
      {"entry offset huge", [&](std::string& s) {
         uint64_t index = GetU64(At(s, footer_ + 20));
         // The entry offset is set near the top of the u64 range.
         PutU64(At(s, static_cast<size_t>(index) + 2 + 5), ~0ull - 2);
       }, false},
  };
  for (const Case& c : cases) {
    std::string bad = archive_;
    c.damage(bad);
    if (c.raises) {
      EXPECT_THROW(Open(bad), HashTableError) << c.what;
      continue;
    }
    auto pack = Open(bad);
    EXPECT_TRUE(pack->Failed()) << c.what;
    // A failed archive exposes no entries at all.
    EXPECT_EQ(pack->Count(), 0u) << c.what;
    EXPECT_EQ(pack->ReadByName("a.txt"), nullptr) << c.what;
    // The pair must also fail on the same damaged file.
    THashFilePack pair(dir_ / "data0.pack", true);
    EXPECT_TRUE(pair.Failed()) << c.what;
  }
}

TEST_F(DamagedArchive, ForeignNameTableRaises) {
  std::string bad = archive_;
  // The table starts tableSize bytes before the key block.
  uint64_t tableSize = GetU32(At(bad, footer_ - 1060 + 32));
  size_t table = footer_ - 1060 - static_cast<size_t>(tableSize);
  bad[table + 7] = '9';  // "HashVer9.3"
  EXPECT_THROW(Open(bad), HashTableError);
}

TEST_F(DamagedArchive, FileGoneAfterOpenIsAReadError) {
  dir_.Write("data0.pack", archive_);
  THashFilePack pair(dir_ / "data0.pack", false);
  ASSERT_EQ(OpenBytes(pair, "b.txt"), "bee");
  std::filesystem::remove(dir_ / "data0.pack");
  // A read after the file is gone throws FilePackError instead of returning nullptr.
  EXPECT_THROW(pair.Pack()->ReadByName("b.txt"), FilePackError);
  try {
    pair.OpenEntry("B.txt");
    FAIL();
  } catch (const FilePackError& e) {
    // The message carries the name as the caller spelled it, "B.txt".
    EXPECT_EQ(std::string(e.what()), std::string(kPackReadFailedMessage) + "B.txt");
  }
}

TEST(FilePackTest, FooterTagInAnyCase) {
  test::TempDir dir;
  std::string archive = tools::BuildArchive({{"x", "y"}}, ArchiveOptions{});
  // The 14-byte tag at the footer's start, written in mixed case, is still accepted.
  std::memcpy(archive.data() + archive.size() - 28, "FilePackVer3.0", 14);
  dir.Write("data0.pack", archive);
  TFilePack pack(dir / "data0.pack", true);
  EXPECT_FALSE(pack.Failed());
  EXPECT_EQ(Read(pack, "X"), "y");
}

TEST(FilePackTest, ChecksumLimitIsSixteenMegabytes) {
  test::TempDir dir;
  for (uint32_t size : {0xFFFFFFu, 0x1000000u}) {
    std::string archive = tools::BuildArchive({{"big", std::string(size, 'q')}}, ArchiveOptions{});
    // Byte 5 is inside the single entry's stored bytes.
    archive[5] = 'Q';
    dir.Write("data0.pack", archive);
    TFilePack pack(dir / "data0.pack", true);
    // An entry of 0xFFFFFF bytes is verified and refused; one of 0x1000000 bytes is read
    // unverified despite the damage.
    EXPECT_EQ(pack.ReadByName("big") == nullptr, size < 0x1000000u) << size;
  }
}

// A version 1.0 archive put together field by field, with no help from the writer: one
// compressed entry in the legacy layout (no magic), one scrambled entry.
TEST(FilePackTest, HandMadeVersionOneArchive) {
  // The legacy layout: u32 size, then blocks with u32 lengths.
  const std::string text = "legacy legacy legacy legacy";
  std::string legacy(4, '\0');
  PutU32(reinterpret_cast<uint8_t*>(legacy.data()), static_cast<uint32_t>(text.size()));
  // Blocks with u32 lengths are appended after the u32 size; no magic comes first.
  EncodePairBlocks(text, false, legacy);
  std::string scrambled = "scrambled entry text";
  // The scrambler enciphers this entry with key 0.
  ScrambleBlock(scrambled.data(), scrambled.size(), ScrambleMode::Encipher, 0);

  std::string file = legacy + scrambled;
  MemoryStream index;
  auto record = [&](std::string_view name, uint64_t offset, const std::string& stored, uint32_t compressed,
                    uint32_t cipher) {
    // Record layout: ciphered stream-string name, u64 offset, u32 stored size, u32 zero, u32
    // compressed flag, u32 cipher mode, u32 checksum over the stored bytes.
    WriteStreamString(&index, CipherName(name, false, keys::kArchiveNameKey));
    index.WriteU64(offset);
    index.WriteU32(static_cast<uint32_t>(stored.size()));
    index.WriteU32(0);
    index.WriteU32(compressed);
    index.WriteU32(cipher);
    index.WriteU32(Checksum64(stored.data(), stored.size()));
  };
  record("dir\\legacy.txt", 0, legacy, 1, 0);
  record("scrambled", legacy.size(), scrambled, 0, 1);
  uint64_t indexOffset = file.size();
  file += index.Bytes();
  // The 16-byte tag, the u32 count 2 and the u64 index offset make up the 16 + 4 + 8 = 28-byte
  // footer.
  file += std::string("FILEPACKVER1.0\0\0", 16);
  MemoryStream tail;
  tail.WriteU32(2);
  tail.WriteU64(indexOffset);
  file += tail.Bytes();

  test::TempDir dir;
  dir.Write("data0.pack", file);
  TFilePack pack(dir / "data0.pack", false);
  ASSERT_FALSE(pack.Failed());
  EXPECT_EQ(pack.Version(), 10u);
  EXPECT_EQ(Read(pack, "DIR\\Legacy.txt"), text);
  EXPECT_EQ(Read(pack, "scrambled"), "scrambled entry text");

  // The same legacy entry in a version 2.0 archive is refused: there the magic is required.
  ArchiveOptions v2;
  v2.version = 2;
  // The legacy stream stored as plain data, then its record marked compressed.
  std::string rebuilt = tools::BuildArchive({{"e", legacy}}, v2);
  // The last 8 bytes of the archive hold the index offset.
  size_t indexAt = static_cast<size_t>(GetU64(reinterpret_cast<const uint8_t*>(rebuilt.data()) + rebuilt.size() - 8));
  // The flag lies past the 2-byte length, the 1-byte name "e", the u64 offset, and the u32 size
  // and zero: 2 + 1 + 16 bytes in.
  PutU32(reinterpret_cast<uint8_t*>(rebuilt.data()) + indexAt + 2 + 1 + 16, 1);
  dir.Write("data1.pack", rebuilt);
  TFilePack strict(dir / "data1.pack", false);
  ASSERT_FALSE(strict.Failed());
  // Version 2.0 requires the compressed magic, so the legacy stream is refused and the archive
  // itself stays open.
  EXPECT_EQ(strict.ReadByName("e"), nullptr);
}

}  // namespace
}  // namespace kel
