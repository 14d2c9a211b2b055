/*
 * Checks the ID archive reader against archives built by the writer tool, both plain and
 * compressed. ReadIdArchiveEntry takes a stream and an ID, matches the ID without regard to case,
 * and returns a memory stream at position 0 holding that entry's bytes. Faults throw EQDAError
 * carrying either the format message or the formatted not-found message. The damage tests rely on
 * a 256-byte header with a compression flag at offset 0 and the entry count at 8. After it come
 * 268-byte directory records whose first three 32-bit fields are data offset, stored size and
 * uncompressed size.
 */
#include "foundation/IdArchive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/LittleEndian.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

// Repeats a 46-byte pattern and truncates to n; the repetition is what lets the compressed archive
// stay under the size bound checked below.
std::string Bitmap(size_t n, char seed) {
  std::string s;
  while (s.size() < n) s += std::string("BM") + seed + std::string(40, seed) + "\x01\x02\x03";
  s.resize(n);
  return s;
}

// Two IDs differing only by case check that lookup returns the first match; "empty" holds no
// bytes.
const std::vector<tools::ArchiveEntry> kEntries = {
    {"Title", Bitmap(5000, 'a')}, {"BUTTON_01", Bitmap(20000, 'b')}, {"empty", ""}, {"title", "second of the name"}};

std::string ReadId(const std::string& archive, std::string_view id) {
  MemoryStream s(archive);
  auto out = ReadIdArchiveEntry(s, id);
  EXPECT_TRUE(out);
  // Position 0 lets callers read the entry from the start without seeking.
  EXPECT_EQ(out->Position(), 0);
  return out ? out->Bytes() : "";
}

// Returns the thrown message, or "no error" when the lookup succeeds.
std::string ErrorOf(const std::string& archive, std::string_view id) {
  MemoryStream s(archive);
  try {
    ReadIdArchiveEntry(s, id);
  } catch (const EQDAError& e) {
    return e.what();
  }
  return "no error";
}

TEST(IdArchiveTest, ReadsPlainAndCompressedByIdInAnyCase) {
  for (bool compress : {false, true}) {
    std::string archive = tools::BuildIdArchive(kEntries, compress);
    EXPECT_EQ(GetU32(reinterpret_cast<const uint8_t*>(archive.data())), compress ? 1u : 0u);
    EXPECT_EQ(ReadId(archive, "TITLE"), kEntries[0].data);  // the first of two equal IDs
    EXPECT_EQ(ReadId(archive, "button_01"), kEntries[1].data);
    EXPECT_EQ(ReadId(archive, "Empty"), "");
    if (compress) {
      // The bound is a 256-byte header plus four 268-byte records plus half of the 25000 data
      // bytes.
      EXPECT_LT(archive.size(), 256 + 4 * 268 + 25000 / 2);
    }
  }
}

TEST(IdArchiveTest, PlainEntryIsItsUncompressedSize) {
  std::string archive = tools::BuildIdArchive(kEntries, false);
  // Directory record 1 (BUTTON_01): stored size field says 7, uncompressed size 20000.
  PutU32(reinterpret_cast<uint8_t*>(archive.data()) + 256 + 268 + 4, 7);
  // For plain entries the reader takes the uncompressed size and does not use the stored size
  // field.
  EXPECT_EQ(ReadId(archive, "BUTTON_01").size(), 20000u);
}

TEST(IdArchiveTest, Errors) {
  const std::string archive = tools::BuildIdArchive(kEntries, true);
  const std::string format = kQdaFormatMessage;
  // Each of offsets 4 to 7 is checked alone; a single changed bit in any of them makes the archive
  // unreadable.
  for (size_t i = 4; i < 8; ++i) {
    std::string bad = archive;
    bad[i] ^= 0x01;
    EXPECT_EQ(ErrorOf(bad, "Title"), format) << i;
  }
  std::string_view templ = kQdaNotFoundMessage;
  // The expected text puts the ID where the template's %s stands.
  std::string notFound = std::string(templ.substr(0, templ.find("%s"))) + "nothing" + std::string(templ.substr(templ.find("%s") + 2));
  EXPECT_EQ(ErrorOf(archive, "nothing"), notFound);

  auto damaged = [&](size_t offset, uint32_t value) {
    std::string bad = archive;
    PutU32(reinterpret_cast<uint8_t*>(bad.data()) + offset, value);
    return bad;
  };
  // 255 bytes is one short of the header.
  EXPECT_EQ(ErrorOf(archive.substr(0, 255), "Title"), format);
  EXPECT_EQ(ErrorOf(damaged(8, 0xFFFFFFFFu), "Title"), format);                 // entry count
  EXPECT_EQ(ErrorOf(damaged(256, 0xFFFFFF00u), "Title"), format);               // data offset
  EXPECT_EQ(ErrorOf(damaged(256 + 4, 0xFFFFFF00u), "Title"), format);           // stored size
  // 5001 disagrees with Title's real 5000 bytes.
  EXPECT_EQ(ErrorOf(damaged(256 + 8, 5001), "Title"), format);                  // size mismatch
  EXPECT_EQ(ErrorOf(damaged(256 + 8, 0xFFFFFFFFu), "Title"), format);           // huge size
  std::string scrambledData = archive;
  for (size_t i = archive.size() - 200; i < archive.size(); ++i) scrambledData[i] ^= 0x5A;
  EXPECT_EQ(ErrorOf(scrambledData, "button_01"), format);
  EXPECT_EQ(ErrorOf(archive.substr(0, archive.size() - 1), "empty"), "no error");  // other entries stay readable
}

TEST(IdArchiveTest, LoadFromFile) {
  test::TempDir dir;
  dir.Write("a.qda", tools::BuildIdArchive(kEntries, true));
  auto s = LoadIdArchiveEntry(dir / "a.qda", "button_01");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Bytes(), kEntries[1].data);
  // A missing file and an unknown ID both throw rather than returning an empty result.
  EXPECT_THROW(LoadIdArchiveEntry(dir / "missing.qda", "x"), EQDAError);
  EXPECT_THROW(LoadIdArchiveEntry(dir / "a.qda", "x"), EQDAError);
}

}  // namespace
}  // namespace kel
