// The message window's saved state: its block after the display object's, the texts and
// the line-break sets, and a window brought back typing, waiting or done as it was.

#include <gtest/gtest.h>

#include "foundation/RecordBlock.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "graphics/SystemFontCache.h"
#include "platform/Cp932.h"
#include "scene/MessageLib.h"
#include "tests/graphics/FakeRasterizer.h"

namespace kel {
namespace {

std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class MessagePersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 16;
    GlyphCache().SetRasterizer(std::move(r));
  }
  void TearDown() override {
    GlyphCache().SetRasterizer(nullptr);
    InitSystemConfig();
  }
  static std::unique_ptr<TMessageLib> Window() {
    auto w = std::make_unique<TMessageLib>();
    w->SetWindowRect(0, 0, 128, 64);  // two lines of three
    w->Show();
    w->DefaultSpeed = 10;
    return w;
  }
  static std::string Saved(TMessageLib& w) {
    MemoryStream s;
    EXPECT_TRUE(w.SaveToStream(s));
    return s.Bytes();
  }
  // The window's own part: what follows the display object's.
  static std::string OwnPart(TMessageLib& w) {
    MemoryStream base;
    w.TImageLib::SaveToStream(base);
    return Saved(w).substr(base.Bytes().size());
  }
};

TEST_F(MessagePersistenceTest, TheBlockLayout) {
  auto w = Window();
  w->SetCharacterName("Ann");
  w->SetIndent(7);
  w->RightReserve = 2;
  w->KinsokuOff = 1;
  w->LineStartSet = "ab";
  w->AddText("[c,$ff112233][p,5,6]x");
  w->Update(nullptr, 0xFFFFFFFFu, 1000);
  const std::string own = OwnPart(*w);
  ASSERT_GE(own.size(), 668u);
  RecordBlock b(668);
  MemoryStream in(own);
  ASSERT_TRUE(b.ReadFrom(in));
  EXPECT_EQ(b.U8(0), TMessageLib::kDone);
  EXPECT_EQ(b.I32(10), 0);      // the window rectangle
  EXPECT_EQ(b.I32(18), 128);
  EXPECT_EQ(b.I32(22), 64);
  EXPECT_EQ(b.I32(26), 5 + 7 + 32);  // the cursor, past the indent and the character
  EXPECT_EQ(b.I32(30), 6);
  EXPECT_EQ(b.I32(50), 32);     // the character size
  EXPECT_EQ(b.U32(70), 0xFF112233u);
  EXPECT_EQ(b.U32(74), 0xFFFFFFFFu);  // the colour before
  EXPECT_EQ(b.I32(94), 7);      // the ruby font
  EXPECT_EQ(b.I32(110), -8);    // the ruby offset y
  EXPECT_EQ(b.ShortString(118, 128), "Ann");
  EXPECT_EQ(b.I32(374), 255);   // the voice volume
  EXPECT_EQ(b.I32(402), 7);
  EXPECT_EQ(b.ShortString(406, 128), Cp932("「（"));
  EXPECT_EQ(b.I32(534), -1);    // no speed tag
  EXPECT_EQ(b.U8(540), 1);
  EXPECT_EQ(b.U8(541), 1);      // the sets follow
  EXPECT_EQ(b.U8(542), 2);
  EXPECT_EQ(b.U8(543), 2);      // the version
  EXPECT_EQ(static_cast<size_t>(b.I32(66)), w->TextToType().size());  // the read index
  std::string text, log, start, end;
  ASSERT_TRUE(ReadStreamString(in, text) && ReadStreamString(in, log) && ReadStreamString(in, start) &&
              ReadStreamString(in, end));
  EXPECT_EQ(text, w->TextToType());
  EXPECT_EQ(log, w->LogText());
  EXPECT_EQ(start, "ab");
  EXPECT_EQ(end, TMessageLib::kDefaultLineEndSet);
  EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(MessagePersistenceTest, AWindowComesBackAsItWasSaved) {
  struct Row {
    const char* name;
    int frames;  // of 100 ms typed before the save
    int state;
  };
  // Seven characters in two lines of three: typing, waiting for a page, done.
  for (const Row& r : {Row{"typing", 0, TMessageLib::kTyping}, Row{"waiting", 10, TMessageLib::kWaitingForPage}}) {
    SCOPED_TRACE(r.name);
    auto a = Window();
    a->SetCharacterName("Ann");
    a->AddText(Cp932("あいう[c,$ff00ff00]えお[w,50]かき"));
    a->Update(nullptr, 0xFFFFFFFFu, 40);
    for (int f = 0; f < r.frames; ++f) a->Update(nullptr, 0xFFFFFFFFu, 100);
    ASSERT_EQ(a->GetState(), r.state);
    const std::string bytes = Saved(*a);
    auto b = Window();
    MemoryStream in(bytes);
    ASSERT_TRUE(b->LoadFromStream(in));
    EXPECT_EQ(b->GetState(), r.state);
    EXPECT_EQ(b->TextImage().GetHash(), a->TextImage().GetHash());
    EXPECT_EQ(b->CursorX(), a->CursorX());
    EXPECT_EQ(b->CursorY(), a->CursorY());
    EXPECT_EQ(b->CharacterName(), "Ann");
    EXPECT_EQ(Saved(*b), bytes);
    // Both go on alike: a click, then the rest of the text.
    for (TMessageLib* w : {a.get(), b.get()}) {
      w->Advance(1, true);
      w->Update(nullptr, 0xFFFFFFFFu, 1000);
      w->Advance(1, true);
      w->Update(nullptr, 0xFFFFFFFFu, 1000);
    }
    EXPECT_EQ(b->TextImage().GetHash(), a->TextImage().GetHash());
    EXPECT_EQ(b->GetState(), a->GetState());
  }
}

TEST_F(MessagePersistenceTest, ShortStreamsAndOlderBlocks) {
  auto a = Window();
  a->AddText("abc");
  a->RightReserve = 3;
  const std::string bytes = Saved(*a);
  // Any cut of the window's own part fails.
  const size_t own = OwnPart(*a).size();
  for (size_t cut : {size_t{1}, size_t{100}, own - 1}) {
    auto b = Window();
    MemoryStream in(bytes.substr(0, bytes.size() - cut));
    EXPECT_FALSE(b->LoadFromStream(in)) << cut;
  }
  // A block of version 1 without the sets: the default sets and a reserve of 1.
  std::string old = bytes;
  const size_t at = bytes.size() - own;
  old[at + 541] = 0;
  old[at + 543] = 1;
  MemoryStream s;
  WriteStreamString(&s, a->TextToType());
  WriteStreamString(&s, a->LogText());
  old = old.substr(0, at + 668) + s.Bytes();
  auto c = Window();
  c->LineStartSet = "x";
  MemoryStream in(old);
  ASSERT_TRUE(c->LoadFromStream(in));
  EXPECT_EQ(c->RightReserve, 1);
  EXPECT_EQ(c->LineStartSet, TMessageLib::kDefaultLineStartSet);
  EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(MessagePersistenceTest, HostileRectanglesAndOverlongTextsAreSafe) {
  auto a = Window();
  const std::string bytes = Saved(*a);
  const size_t at = bytes.size() - OwnPart(*a).size();
  std::string huge = bytes;
  huge[at + 18 + 3] = 0x7F;  // right: about 2^31
  auto b = Window();
  MemoryStream in(huge);
  EXPECT_FALSE(b->LoadFromStream(in));
  EXPECT_EQ(b->TextImage().GetWidth(), 128);
  // A window never cleared may hold more text than a stream string: its tail is kept.
  auto c = Window();
  c->PageWait = 0;
  c->DefaultSpeed = 0;
  for (int i = 0; i < 80; ++i) c->AddText(std::string(1000, 'x'));
  const std::string big = Saved(*c);
  auto d = Window();
  MemoryStream back(big);
  ASSERT_TRUE(d->LoadFromStream(back));
  EXPECT_LE(d->TextToType().size(), 65535u);
  EXPECT_GT(d->TextToType().size(), 60000u);
}

// A window that scrolls on and is never cleared holds more text than a stream string: the
// save keeps the tail after the style in force where it starts, so the loaded window shows
// the same page in the same colour, size and pitch.
TEST_F(MessagePersistenceTest, ALongTextKeepsTheStyleInForceWhereItsSavedTailStarts) {
  auto a = Window();
  a->DefaultSpeed = 0;
  a->SetAutoScroll(true);
  a->AddText("[c,$ffff0000][c,$ff00ff00][pi,2,3][s,20,24]");
  for (int i = 0; i < 20000; ++i) a->AddText(i % 7 == 0 ? "ab\r" : "xyz\r");
  ASSERT_GT(a->TextToType().size(), 70000u);
  const std::string bytes = Saved(*a);
  auto b = Window();
  MemoryStream in(bytes);
  ASSERT_TRUE(b->LoadFromStream(in));
  EXPECT_LE(b->TextToType().size(), 65535u);
  EXPECT_GT(b->TextToType().size(), 60000u);
  EXPECT_EQ(b->TextImage().GetHash(), a->TextImage().GetHash());
  const std::string own = OwnPart(*a), ownAgain = OwnPart(*b);
  const auto diff = std::mismatch(ownAgain.begin(), ownAgain.end(), own.begin(), own.end());
  EXPECT_TRUE(ownAgain == own) << "saved again differs at " << (diff.first - ownAgain.begin()) << " of " << own.size();
  // The colour the argument-less tag returns to came along too.
  b->DefaultSpeed = 0;
  for (TMessageLib* w : {a.get(), b.get()}) w->AddText("[c]q");
  EXPECT_EQ(b->TextImage().GetHash(), a->TextImage().GetHash());
}

}  // namespace
}  // namespace kel
