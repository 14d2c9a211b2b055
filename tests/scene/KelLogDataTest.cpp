// The back-log ring: logical order over the 256 slots, the strip of trailing new-line tags,
// and the stream form with its slot order and its refusal of out-of-range headers.

#include "scene/KelLogData.h"

#include <gtest/gtest.h>

#include "foundation/StreamString.h"
#include "foundation/SystemData.h"

namespace kel {
namespace {

// Built by appending: GCC 12 warns falsely about "literal" + std::to_string.
std::string Numbered(char prefix, int i) {
  std::string s(1, prefix);
  s += std::to_string(i);
  return s;
}
std::string Text(int i) { return Numbered('t', i); }

// Each add count is checked against the ring's arithmetic: Count is min(adds, 256) and WriteIndex
// is adds mod 256. With 300 adds, 256 entries are kept, the write index is 44, logical index 0
// reads Text(299) and index 255 reads Text(44).
TEST(KelLogData, LogicalIndexZeroIsTheNewestAfterAnyNumberOfAdds) {
  for (int adds : {0, 1, 255, 256, 257, 300}) {
    TKelLogData log;
    for (int i = 0; i < adds; ++i) log.Add(Text(i), Numbered('n', i), "", 0, 0, 255, 0);
    const int kept = std::min(adds, 256);
    EXPECT_EQ(log.Count(), kept) << adds;
    EXPECT_EQ(log.WriteIndex(), adds % 256) << adds;
    for (int k = 0; k < kept; ++k) {
      // ASSERT_EQ returns from the test at the first mismatch, so one broken order does not flood
      // the output with up to 256 failures per count.
      ASSERT_EQ(log.GetText(k), Text(adds - 1 - k)) << adds << " " << k;
      ASSERT_EQ(log.GetName(k), Numbered('n', adds - 1 - k));
    }
    // Indexes without a slot read as empty.
    for (int k : {-1, kept, kept + 1, 1000}) {
      EXPECT_EQ(log.SlotOf(k), -1);
      EXPECT_EQ(log.GetText(k), "");
      EXPECT_EQ(log.GetVoice(k), "");
      EXPECT_EQ(log.GetVoiceVolume(k), 0);
      EXPECT_EQ(log.GetStartPosition(k), 0);
    }
  }
}

TEST(KelLogData, AddKeepsEveryFieldAndClearKeepsTheWriteIndex) {
  TKelLogData log;
  log.Add("", "x", "v", 1, 2, 3, 4);  // an empty text is not added
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log.WriteIndex(), 0);
  // Add takes its numbers in the order start position, silence threshold, volume, effect, as the
  // getters below read them back.
  log.Add("hello", "Ann", "voice\\a01.ogg", 1500, 7, 200, 128);
  EXPECT_EQ(log.GetName(0), "Ann");
  EXPECT_EQ(log.GetVoice(0), "voice\\a01.ogg");
  EXPECT_EQ(log.GetStartPosition(0), 1500);
  EXPECT_EQ(log.GetSilenceThreshold(0), 7);
  EXPECT_EQ(log.GetVoiceVolume(0), 200);
  EXPECT_EQ(log.GetVoiceEffect(0), 128);
  log.Add("b", "", "", 0, 0, 255, 0);
  // Clear empties the entries but leaves the write index at 2 from the two adds above, so the next
  // add lands in slot 2 and is logical index 0.
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(log.WriteIndex(), 2);
  log.Add("c", "", "", 0, 0, 255, 0);
  EXPECT_EQ(log.SlotOf(0), 2);
  EXPECT_EQ(log.GetText(0), "c");
}

TEST(KelLogData, TrailingTagsNamedNAreStripped) {
  struct Row {
    const char* in;
    const char* out;
  };
  // From these rows, only a run of tags whose name starts with n is stripped at the very end. One
  // non-n tag after them, as in the sixth row, keeps the whole text, while the third row shows
  // that arguments and names like np are stripped too.
  const Row rows[] = {
      {"abc[n]", "abc"},
      {"abc[n][n]", "abc"},
      {"abc[n,12][np,50]", "abc"},
      {"abc[nn]", "abc"},
      {"abc[c,$ffff0000]", "abc[c,$ffff0000]"},
      {"abc[n][c,$ffff0000]", "abc[n][c,$ffff0000]"},
      {"abc[c][n]", "abc[c]"},
      {"[n]", ""},
      {"x]", "x]"},
      {"]", "]"},
      {"abc", "abc"},
      // "ソ" is 0x83 0x5C and "ー" 0x81 0x5B: a trail byte that equals a bracket is no bracket.
      {"\x83[n]", "\x83[n]"},         // the "[" is the trail byte of 0x83 0x5B
      {"a[n\x81]", "a[n\x81]"},        // the last "]" is a trail byte
      {"\x81[\x81[n]", "\x81[\x81[n]"},
      {"\x82\xA0[n]", "\x82\xA0"},
  };
  // StripTrailingNewLineTags is called without an instance; the add below shows Add applies the
  // same strip to its text.
  for (const Row& r : rows) EXPECT_EQ(TKelLogData::StripTrailingNewLineTags(r.in), r.out) << r.in;
  TKelLogData log;
  log.Add("line[n]", "", "", 0, 0, 255, 0);
  EXPECT_EQ(log.GetText(0), "line");
}

// The lookup ignores letter case ("bob" finds "Bob" at 3). A "*" entry catches any unknown name,
// and with no "*" left the result is 31. The config is global, so it is reset before and after.
TEST(KelLogData, FindActorIndexDefaultsToTheLastActor) {
  InitSystemConfig();
  SystemConfig().ActorNames[0].clear();  // "*" at start
  SystemConfig().ActorNames[3] = {"Ann", "Bob"};
  SystemConfig().ActorNames[5] = {"*"};
  EXPECT_EQ(TKelLogData::FindActorIndex("bob"), 3);
  EXPECT_EQ(TKelLogData::FindActorIndex("Zed"), 5);
  SystemConfig().ActorNames[5].clear();
  EXPECT_EQ(TKelLogData::FindActorIndex("Zed"), 31);
  InitSystemConfig();
}

TEST(KelLogData, StreamHoldsEverySlotInSlotOrder) {
  TKelLogData log;
  // 259 adds wrap past 256, so slots 0 to 2 hold Text(256) to Text(258). The next add lands in
  // slot 3 and leaves the write index at 4.
  for (int i = 0; i < 259; ++i) log.Add(Text(i), "", "", 0, 0, 255, 0);
  log.Add("last", "Ann", "v.ogg", 11, 22, 33, 44);  // slot 3
  MemoryStream out;
  ASSERT_TRUE(log.SaveToStream(out));
  // Pinned: the numbers go silence threshold, start position, volume, AGC level.
  MemoryStream in(out.Bytes());
  uint32_t count = 0, write = 0;
  ASSERT_TRUE(in.ReadU32(count) && in.ReadU32(write));
  EXPECT_EQ(count, 256u);
  EXPECT_EQ(write, 4u);
  for (int slot = 0; slot < 256; ++slot) {
    std::string name, text, voice;
    int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(ReadStreamString(in, name) && ReadStreamString(in, text) && ReadStreamString(in, voice));
    ASSERT_TRUE(in.ReadI32(a) && in.ReadI32(b) && in.ReadI32(c) && in.ReadI32(d));
    if (slot == 3) {
      EXPECT_EQ(name, "Ann");
      EXPECT_EQ(text, "last");
      EXPECT_EQ(voice, "v.ogg");
      // The stream writes the silence threshold (22) before the start position (11), the reverse
      // of Add's argument order.
      EXPECT_EQ(a, 22);
      EXPECT_EQ(b, 11);
      EXPECT_EQ(c, 33);
      EXPECT_EQ(d, 44);
    } else {
      // Slots below 3 were overwritten by the second lap; every other slot still holds the text of
      // its own number.
      EXPECT_EQ(text, Text(slot < 3 ? 256 + slot : slot)) << slot;
    }
  }
  // Nothing may follow the 256th slot.
  EXPECT_EQ(in.Remaining(), 0);

  TKelLogData back;
  MemoryStream saved(out.Bytes());
  ASSERT_TRUE(back.LoadFromStream(saved));
  MemoryStream again;
  back.SaveToStream(again);
  // A byte-identical save after a load shows that the load restores slot order and the write
  // index, not just the logical order.
  EXPECT_EQ(again.Bytes(), out.Bytes());
  for (int k = 0; k < 256; ++k) ASSERT_EQ(back.GetText(k), log.GetText(k));
}

TEST(KelLogData, UnusedSlotsRoundTripToo) {
  TKelLogData log;
  log.Add("a", "", "", 0, 0, 255, 0);
  log.Clear();  // the texts go, the write index stays
  MemoryStream out;
  log.SaveToStream(out);
  TKelLogData back;
  MemoryStream in(out.Bytes());
  ASSERT_TRUE(back.LoadFromStream(in));
  EXPECT_EQ(back.Count(), 0);
  // The write index of 1 survives the round trip although no entry does.
  EXPECT_EQ(back.WriteIndex(), 1);
  // Each empty slot: three empty strings and 0, 0, 255, 0.
  EXPECT_EQ(out.Bytes().size(), 8u + 256u * (6 + 16));
}

TEST(KelLogData, BadHeadersAndShortStreamsLeaveAnEmptyUsableRing) {
  TKelLogData good;
  good.Add("a", "", "", 0, 0, 255, 0);
  MemoryStream saved;
  good.SaveToStream(saved);
  // The lambda rewrites the first eight bytes, the count and the write index, as little-endian
  // 32-bit numbers.
  auto header = [&](uint32_t count, uint32_t write) {
    std::string b = saved.Bytes();
    for (int i = 0; i < 4; ++i) {
      b[static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i));
      b[static_cast<size_t>(4 + i)] = static_cast<char>(write >> (8 * i));
    }
    return b;
  };
  const std::string cases[] = {header(257, 0), header(1, 256), header(0xFFFFFFFF, 1), header(1, 0xFFFFFFFF),
                               saved.Bytes().substr(0, saved.Bytes().size() - 1), saved.Bytes().substr(0, 5), ""};
  for (const std::string& bytes : cases) {
    TKelLogData log;
    // Filling the ring first shows that a failed load also drops existing entries and resets the
    // write index to 0, not just returns false.
    for (int i = 0; i < 5; ++i) log.Add("x", "", "", 0, 0, 255, 0);
    MemoryStream in(bytes);
    EXPECT_FALSE(log.LoadFromStream(in));
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.WriteIndex(), 0);
    EXPECT_EQ(log.GetText(0), "");
    log.Add("y", "", "", 0, 0, 255, 0);
    EXPECT_EQ(log.GetText(0), "y");
  }
  TKelLogData ok;
  // A count of 256 and a write index of 255 are the largest values accepted. The count is taken as
  // written, even though the saved body had one entry with text.
  MemoryStream in(header(256, 255));
  EXPECT_TRUE(ok.LoadFromStream(in));
  EXPECT_EQ(ok.Count(), 256);
}

TEST(KelLogData, OverlongTextsAreCutToWhatAStreamStringHolds) {
  TKelLogData log;
  std::string text(70000, 'a');
  // The name is cut to 65535 bytes. The text stops at 65534 because the two-byte character at
  // 65534 and 65535 would straddle the bound and is dropped whole.
  text[65534] = '\x82';  // a double-byte character across the bound is left out whole
  text[65535] = '\xA0';
  log.Add(text, std::string(70000, 'b'), "", 0, 0, 255, 0);
  EXPECT_EQ(log.GetText(0).size(), 65534u);
  EXPECT_EQ(log.GetName(0).size(), 65535u);
  MemoryStream out;
  EXPECT_TRUE(log.SaveToStream(out));
}

}  // namespace
}  // namespace kel
