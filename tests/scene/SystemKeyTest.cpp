/*
 * Tests the key bindings of TKelSystemKey over a TInput that reads a virtual clock and an
 * event-fed device. KeyRig turns key events into input state: Key queues an event, and Tick moves
 * the clock and then polls. Stream builds the expected serialized bytes by hand: a lock byte, a
 * little-endian u32 count, then for each binding a u32 code and four texts, each with a 16-bit
 * little-endian length. The tests cover add and remove order, which binding Poll gives, the lock,
 * repeat timing, the stream round trip, duplicates, broken streams that must leave state
 * untouched, and texts too long to save.
 */
#include "scene/SystemKey.h"

#include <gtest/gtest.h>

#include "foundation/LittleEndian.h"
#include "platform/EventInputDevice.h"
#include "platform/Window.h"
#include "platform/headless/VirtualClock.h"
#include "scene/Input.h"

namespace kel {
namespace {

struct KeyRig {
  KeyRig() {
    Tick(16);  // the first poll mutes
    Tick(200);
  }
  // The clock moves before Poll, so each poll sees the elapsed milliseconds.
  void Tick(int ms = 16) {
    clock.Advance(static_cast<uint32_t>(ms));
    input.Poll();
  }
  void Key(uint16_t key, bool down) {
    platform::Event e;
    e.kind = down ? platform::EventKind::KeyDown : platform::EventKind::KeyUp;
    e.key = key;
    input.HandleEvent(e);
  }
  platform::VirtualClock clock;
  platform::EventInputDevice device;
  TInput input{device, clock};
  TKelSystemKey keys{input};
};

// The stream form, built by hand.
std::string Stream(uint8_t lock, const std::vector<std::pair<uint32_t, std::vector<std::string>>>& bindings,
                   uint32_t count = 0xFFFFFFFF) {
  // The first byte is the lock value, copied as given.
  std::string out(1, static_cast<char>(lock));
  auto u32 = [&](uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    out.append(reinterpret_cast<char*>(b), 4);
  };
  // 0xFFFFFFFF means "use the real size"; any other count is written as given, so a test can claim
  // 2 bindings while holding one.
  u32(count != 0xFFFFFFFF ? count : static_cast<uint32_t>(bindings.size()));
  for (const auto& [code, texts] : bindings) {
    u32(code);
    for (const std::string& t : texts) {
      // The length is written low byte first: 300 gives 0x2C, 0x01.
      out += static_cast<char>(t.size() & 0xFF);
      out += static_cast<char>(t.size() >> 8);
      out += t;
    }
  }
  return out;
}

TEST(SystemKey, OneBindingPerCodeInOrder) {
  KeyRig r;
  EXPECT_TRUE(r.keys.Add(0x1B, "menu", "", "", ""));
  EXPECT_TRUE(r.keys.Add(0x4001B, "save", "", "", ""));
  EXPECT_FALSE(r.keys.Add(0x1B, "load", "", "", ""));
  ASSERT_EQ(r.keys.Count(), 2);
  EXPECT_EQ(r.keys.At(0).action, "menu");
  EXPECT_EQ(r.keys.IndexOf(0x4001B), 1);
  EXPECT_EQ(r.keys.IndexOf(0x2001B), -1);

  // No key is held yet, so nothing fires.
  EXPECT_EQ(r.keys.Poll(), nullptr);
  r.Key(0x1B, true);
  r.Tick();
  // Both fire: the one added first wins.
  ASSERT_NE(r.keys.Poll(), nullptr);
  // A second Poll in the same frame gives the same binding; the next frame gives the second
  // binding of the held key.
  EXPECT_EQ(r.keys.Poll()->action, "menu");
  r.Tick();
  EXPECT_EQ(r.keys.Poll()->action, "save");
  // Any nonzero Locked makes Poll give nothing.
  r.keys.Locked = 1;
  EXPECT_EQ(r.keys.Poll(), nullptr);
  r.keys.Clear();
  // Clear resets Locked as well as the bindings.
  EXPECT_EQ(r.keys.Locked, 0);
  EXPECT_EQ(r.keys.Count(), 0);

  EXPECT_TRUE(r.keys.Add(0x1B, "a", "", "", ""));
  EXPECT_TRUE(r.keys.Add(0x20, "b", "", "", ""));
  EXPECT_TRUE(r.keys.Remove(0x1B));
  EXPECT_FALSE(r.keys.Remove(0x1B));
  // Removing the first binding moves "b" to index 0.
  EXPECT_EQ(r.keys.At(0).action, "b");
}

TEST(SystemKey, RepeatingBindingFiresEveryFrameOnceHeld) {
  KeyRig r;
  r.input.SetRepeatThreshold(100);
  r.keys.Add(0x30000 | 'X', "skip", "", "", "");
  r.Key('X', true);
  int fired = 0;
  for (int i = 0; i < 12; ++i) {
    r.Tick(10);
    if (r.keys.Poll()) ++fired;
  }
  EXPECT_EQ(fired, 2);  // at 100 and 110 ms after the press
}

TEST(SystemKey, StreamRoundTripWithLock) {
  KeyRig r;
  r.keys.Add(0x1B, "menu", "@@m", "12", "x");
  // The extra text holds raw high bytes, which must come back unchanged.
  r.keys.Add(0x14041, "save", "", "", std::string("\x82\xA0", 2));
  r.keys.Locked = 1;
  MemoryStream s;
  ASSERT_TRUE(r.keys.SaveToStream(s));
  EXPECT_EQ(s.Bytes(), Stream(1, {{0x1B, {"menu", "@@m", "12", "x"}},
                                  {0x14041, {"save", "", "", std::string("\x82\xA0", 2)}}}));
  TKelSystemKey other(r.input);
  // The stream must be rewound before loading.
  s.Seek(0, SeekOrigin::Begin);
  ASSERT_TRUE(other.LoadFromStream(s));
  EXPECT_EQ(other.Locked, 1);
  ASSERT_EQ(other.Count(), 2);
  EXPECT_EQ(other.At(1).extra, std::string("\x82\xA0", 2));
}

TEST(SystemKey, LoadKeepsTheFirstOfDuplicates) {
  KeyRig r;
  r.keys.Add(0x99, "old", "", "", "");
  // Code 0x20 appears twice; loading replaces the existing "old" binding.
  MemoryStream s(Stream(0, {{0x20, {"first", "", "", ""}}, {0x21, {"other", "", "", ""}}, {0x20, {"second", "", "", ""}}}));
  ASSERT_TRUE(r.keys.LoadFromStream(s));
  ASSERT_EQ(r.keys.Count(), 2);
  EXPECT_EQ(r.keys.At(0).action, "first");
  EXPECT_EQ(r.keys.At(1).action, "other");
}

TEST(SystemKey, BrokenStreamsChangeNothing) {
  KeyRig r;
  r.keys.Add(0x99, "old", "", "", "");
  r.keys.Locked = 1;
  const std::string good = Stream(0, {{0x20, {"a", "b", "c", "d"}}});
  // Cases: empty, cut inside the count, last byte missing, a count of 2 with one binding, and a
  // huge count with no bindings.
  const std::string broken[] = {
      "",
      good.substr(0, 3),
      good.substr(0, good.size() - 1),
      Stream(0, {{0x20, {"a", "b", "c", "d"}}}, 2),
      Stream(0, {}, 0xFFFFFFF0),
  };
  for (const std::string& bytes : broken) {
    MemoryStream s(bytes);
    EXPECT_FALSE(r.keys.LoadFromStream(s)) << bytes.size();
    // A failed load leaves the bindings and Locked as they were.
    ASSERT_EQ(r.keys.Count(), 1);
    EXPECT_EQ(r.keys.At(0).action, "old");
    EXPECT_EQ(r.keys.Locked, 1);
  }
}

TEST(SystemKey, OverlongTextsAreNotSaved) {
  KeyRig r;
  // 70000 bytes exceed the 65535 that a 16-bit length holds, so the save fails and writes no
  // bytes.
  r.keys.Add(1, std::string(70000, 'a'), "", "", "");
  MemoryStream s;
  EXPECT_FALSE(r.keys.SaveToStream(s));
  EXPECT_EQ(s.Size(), 0);
}

}  // namespace
}  // namespace kel
