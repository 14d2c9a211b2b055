// The message window over a rasteriser whose glyphs fill their whole cell and advance by the
// cell width: typing on the virtual clock, line breaks, pages, vertical writing, each tag,
// ruby layouts, the text fade, voices and the back log.

#include "scene/MessageLib.h"

#include <gtest/gtest.h>

#include "foundation/ErrorLog.h"
#include "foundation/ScriptMemory.h"
#include "foundation/SystemData.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/SystemFontCache.h"
#include "platform/Cp932.h"
#include "scene/AutoPlayCountdown.h"
#include "scene/KelLogData.h"
#include "sound/Sound.h"
#include "tests/support/FontTableReset.h"
#include "tests/graphics/FakeRasterizer.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
namespace {

constexpr uint32_t kGrey = 0x00888888u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

std::string J(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class MessageLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 640;
    SystemConfig().ScreenHeight = 480;
    auto r = std::make_unique<test::FakeRasterizer>();
    r->advance16 = 16;
    r->calls = &calls;
    GlyphCache().SetRasterizer(std::move(r));
    SetErrorFlag(false);
    ClearErrorLog();
    AutoPlayCountdown() = 0;
    msg = std::make_unique<TMessageLib>(nullptr, &log);
    msg->DefaultSpeed = 10;
    msg->SetWindowRect(0, 0, 128, 100);
    msg->Show();
  }
  void TearDown() override {
    msg.reset();
    GlyphCache().SetRasterizer(nullptr);
    test::ResetFontTable();
    InitSystemConfig();
    SetErrorFlag(false);
    AutoPlayCountdown() = 0;
  }
  // A new window of 128 × 100: the style of a cleared window carries over, a new one's not.
  void Fresh() {
    msg = std::make_unique<TMessageLib>(nullptr, &log);
    msg->SetWindowRect(0, 0, 128, 100);
    msg->Show();
  }
  void Frames(int n, int ms) {
    for (int i = 0; i < n; ++i) msg->Update(nullptr, 0xFFFFFFFFu, ms);
  }
  // Types the text at once (speed 0).
  void Type(const std::string& text) {
    msg->DefaultSpeed = 0;
    msg->AddText(text);
  }
  uint32_t At(int x, int y) const { return *msg->TextImage().Bitmap()->Pixel(x, y); }

  TKelLogData log;
  std::vector<test::FakeRasterizer::Call> calls;
  std::unique_ptr<TMessageLib> msg;
};

TEST_F(MessageLibTest, TypesAtItsSpeedOnTheClock) {
  struct Row {
    int defaultSpeed, configured, override_;
    bool useConfigured;
    int frames, ms;
    int expectedX;
  };
  const Row rows[] = {
      {10, 0, -1, false, 1, 25, 64},    // 2 characters in 25 ms, 5 ms carried
      {10, 0, -1, false, 2, 25, 160},   // then 3 more: the carry counts
      {50, 0, -1, false, 3, 25, 32},
      {10, 40, -1, true, 1, 100, 64},   // the configured speed
      {10, 40, 20, true, 1, 100, 128},  // the speed tag, from the step that reads it
      {-5, 0, -1, false, 0, 0, 320},    // a negative speed counts as 0: typed at once
  };
  for (const Row& r : rows) {
    SystemConfig().MessageSpeed = r.configured;
    Fresh();
    msg->SetWindowRect(0, 0, 1000, 100);
    msg->DefaultSpeed = r.defaultSpeed;
    msg->UseConfiguredSpeed = r.useConfigured;
    if (r.override_ >= 0) msg->SetTypingSpeed(r.override_);
    msg->AddText("abcdefghij");
    Frames(r.frames, r.ms);
    EXPECT_EQ(msg->CursorX(), r.expectedX) << r.defaultSpeed << " " << r.frames;
    EXPECT_EQ(msg->GetState(), r.expectedX == 320 ? TMessageLib::kDone : TMessageLib::kTyping);
  }
}

TEST_F(MessageLibTest, SpeedZeroTypesTheWholeTextWhenItIsAdded) {
  Type("abc[n]def");
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
  EXPECT_EQ(msg->CursorX(), 96);
  EXPECT_EQ(msg->CursorY(), 32);
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(At(95, 63), kWhite);
  EXPECT_EQ(At(96, 0), kGrey);
  // Typing is bounded: far more characters than the bound leave the rest for later frames.
  msg->PageWait = 0;
  Type(std::string(6000, 'x'));
  EXPECT_EQ(msg->GetState(), TMessageLib::kTyping);
  Frames(1, 0);
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
}

TEST_F(MessageLibTest, LineBreakRulesReserveAndIndent) {
  // 128 pixels: four cells of 32, the last one the reserve.
  struct Row {
    const char* text;  // UTF-8
    int indent;
    uint8_t reserve;
    bool kinsokuOff;
    int x, y;  // the cursor afterwards
  };
  const Row rows[] = {
      {"あああ", 0, 1, false, 96, 0},
      {"ああああ", 0, 1, false, 32, 32},      // the fourth needs the reserve: next line
      {"あああ。", 0, 1, false, 128, 0},      // a line-start character hangs into the reserve
      {"あああ」", 0, 1, false, 128, 0},
      {"ああ「", 0, 1, false, 32, 32},        // a line-end character wants two cells beyond the reserve
      {"あ「", 0, 1, false, 64, 0},
      {"ああああ", 0, 0, false, 128, 0},      // no reserve
      {"ああああ", 0, 1, true, 128, 0},       // rules off: the whole line
      {"あああああ", 0, 1, true, 32, 32},
      {"ああああ", 10, 1, false, 74, 32},     // the indent takes room: a wrapped line starts at it too
      {"あ", 10, 1, false, 42, 0},            // and so does the first line
      {"「あ", 10, 1, false, 64, 0},          // but not with an exempt character
      {"あ[n]「あ", 10, 1, false, 64, 32},    // after a new line the same
      {"あ[n]あ", 10, 1, false, 42, 32},
      {"あ[nn]あ", 10, 1, false, 32, 32},     // the new line without indent
  };
  for (const Row& r : rows) {
    Fresh();
    msg->SetIndent(r.indent);
    msg->RightReserve = r.reserve;
    msg->KinsokuOff = r.kinsokuOff ? 1 : 0;
    Type(J(r.text));
    EXPECT_EQ(msg->CursorX(), r.x) << r.text << " indent " << r.indent;
    EXPECT_EQ(msg->CursorY(), r.y) << r.text << " indent " << r.indent;
  }
}

TEST_F(MessageLibTest, MembershipIsByWholeCharacters) {
  // "@" is the trail byte of the full-width blank in the line-start set, but no character of it.
  Type("aaa@");
  EXPECT_EQ(msg->CursorY(), 32);
  msg->Clear();
  Type(J("あああ　"));  // the full-width blank itself hangs
  EXPECT_EQ(msg->CursorY(), 0);
}

TEST_F(MessageLibTest, AFullWindowWaitsForAClickThenTypesOn) {
  msg->SetWindowRect(0, 0, 128, 64);  // two lines of three
  msg->AddText(J("あいうえおかきくけこ"));
  Frames(1, 1000);
  EXPECT_EQ(msg->GetState(), TMessageLib::kWaitingForPage);
  EXPECT_EQ(msg->CursorX(), 0);
  EXPECT_EQ(msg->CursorY(), 64);
  const uint32_t firstLine = At(0, 0);
  EXPECT_EQ(firstLine, kWhite);
  Frames(3, 1000);  // nothing more until the click
  EXPECT_EQ(msg->GetState(), TMessageLib::kWaitingForPage);
  msg->MouseMask = 0;
  msg->Advance(1, false);  // a window that takes no clicks ignores it
  EXPECT_EQ(msg->GetState(), TMessageLib::kWaitingForPage);
  msg->Advance(1, true);
  EXPECT_EQ(msg->GetState(), TMessageLib::kTyping);
  EXPECT_EQ(msg->CursorY(), 32);  // one line scrolled
  EXPECT_EQ(At(0, 0), kWhite);    // the second line moved up
  EXPECT_EQ(At(0, 32), kGrey);    // and the third is empty again
  Frames(1, 30);                  // three characters: the line fills
  EXPECT_EQ(msg->CursorX(), 96);
  Frames(1, 1000);
  EXPECT_EQ(msg->GetState(), TMessageLib::kWaitingForPage);
  // Auto-scroll never waits; auto-wait adds the click time to the auto-play countdown.
  SystemConfig().AutoPlayClickTime = 700;
  SystemConfig().AutoPlayWaitTime = 5;
  SystemConfig().MessageSpeed = 9;
  msg->Clear();
  msg->SetAutoWait(true);
  msg->AddText(J("あいうえおかき"));
  Frames(1, 1000);
  EXPECT_EQ(AutoPlayCountdown(), 6 * 9 + 700);
  msg->SetAutoWait(false);
  msg->Clear();
  msg->SetAutoScroll(true);
  msg->AddText(J("あいうえおかきくけこ"));
  Frames(1, 1000);
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
  EXPECT_EQ(msg->CursorY(), 32);
}

TEST_F(MessageLibTest, AClickWhileTypingFinishesTheText) {
  msg->SetFadeTime(1000);
  msg->AddText("abcdefgh");
  Frames(1, 10);
  EXPECT_EQ(msg->CursorX(), 32);
  msg->Advance(1, false);
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
  EXPECT_EQ(msg->CursorY(), 32 * 2);  // three a line
  EXPECT_EQ(msg->FadeLevel(), 1024);
}

TEST_F(MessageLibTest, VerticalLinesRunDownAndAdvanceRightToLeft) {
  msg->SetWindowRect(0, 0, 100, 128);
  msg->SetVertical(true);
  Type(J("あい[n]う"));
  // The first line is the rightmost column: x 100 - 0 - 32 = 68.
  EXPECT_EQ(At(68, 0), kWhite);
  EXPECT_EQ(At(99, 63), kWhite);
  EXPECT_EQ(At(68, 64), kGrey);
  // The second line left of it.
  EXPECT_EQ(At(36, 0), kWhite);
  EXPECT_EQ(At(67, 31), kWhite);
  EXPECT_EQ(At(35, 0), kGrey);
  EXPECT_EQ(At(36, 32), kGrey);
  EXPECT_EQ(msg->CursorX(), 32);
  EXPECT_EQ(msg->CursorY(), 32);
  // Vertical glyphs are asked of the "@" face.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().font.face.substr(0, 1), "@");
}

TEST_F(MessageLibTest, EachTag) {
  FontSlot(3).SetSystemFont("three", 0, false, 1);
  struct Row {
    const char* text;
    int x, y;
    uint32_t pixel;  // of the first character's cell at (px, py)
    int px, py;
  };
  const Row rows[] = {
      {"[c,$ffff0000]a", 32, 0, 0xFFFF0000u, 0, 0},
      {"[c,$ffff0000][c,$ff00ff00][c]a", 32, 0, 0xFFFF0000u, 0, 0},  // back one level: red
      {"[c,$  ff0000]a", 32, 0, kGrey, 0, 0},                         // alpha 0 draws nothing
      {"[s,16,8]a", 16, 0, kWhite, 15, 7},
      {"[sp,50,50]a[s]a", 48, 0, kWhite, 47, 31},                     // 16, then back to 32
      {"[pi,8,4]ab", 80, 4, kWhite, 0, 4},                            // the line pitch pushes y down
      {"[pi,8,4][pi]ab", 64, 4, kWhite, 0, 4},                        // y stays where the pitch put it
      {"[p,50,40]a", 82, 40, kWhite, 50, 40},
      {"[p,999,999]", 128, 100, 0, 0, 0},                             // clamped
      {"[pp,50,50]", 64, 50, 0, 0, 0},
      {"[p,-5,-5]", 0, 0, 0, 0, 0},
      {"a[n]", 0, 32, kWhite, 0, 0},
      {"a[n,10]", 0, 10, kWhite, 0, 0},
      {"a[np,50]", 0, 16, kWhite, 0, 0},
      {"a[nnp,25]", 0, 8, kWhite, 0, 0},
      {"[s,32,40]a[s,32,20][n]", 0, 40, kWhite, 0, 0},                // the tallest character decides
      {"[s,32,20]a[n]", 0, 20, kWhite, 0, 0},
      {"[i,10]a", 42, 0, kWhite, 10, 0},
      {"[i,-10]a", 32, 0, kWhite, 0, 0},
      {"[ip,50]a", 48, 0, kWhite, 16, 0},
      {"[lim,80]abcd", 64, 0, kWhite, 0, 0},                           // the third would pass 80
      {"[lim,80]ab[lim,80]c", 96, 0, kWhite, 0, 0},                    // a new limit counts anew
      {"[xyz,1]a", 32, 0, kWhite, 0, 0},                               // logged, typing goes on
      {"\x83[a]", 96, 0, kWhite, 0, 0},                                // no tag: 0x83 0x5B is a character
  };
  for (const Row& r : rows) {
    Fresh();
    Type(r.text);
    EXPECT_EQ(msg->CursorX(), r.x) << r.text;
    EXPECT_EQ(msg->CursorY(), r.y) << r.text;
    if (r.pixel) {
      EXPECT_EQ(At(r.px, r.py), r.pixel) << r.text;
    }
  }
  EXPECT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_NE(ErrorLogLines()[0].find(J("メッセージ：未定義の文字命令を検知：[xyz]")), std::string::npos);
  EXPECT_TRUE(ErrorFlag());

  // Fonts: slot 3 by number; slot 9 does not exist and changes nothing.
  Fresh();
  calls.clear();
  Type("[f,3]x[f,9]y[f]z");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].font.face, "three");
  EXPECT_EQ(calls[1].font.face, "three");
  EXPECT_NE(calls[2].font.face, "three");
}

TEST_F(MessageLibTest, WaitsHoldTheTypingExceptAtOnce) {
  msg->AddText("a[w,100]b[w]c");
  Frames(1, 10);
  EXPECT_EQ(msg->CursorX(), 32);
  Frames(1, 10);  // the wait begins
  Frames(9, 10);
  EXPECT_EQ(msg->CursorX(), 32);
  Frames(2, 10);
  EXPECT_EQ(msg->CursorX(), 64);
  msg->FinishTyping();  // the second wait is dropped
  EXPECT_EQ(msg->CursorX(), 96);
  // A window typing at once ignores the tag.
  msg->Clear();
  msg->Instant = 1;
  msg->AddWait(500);
  EXPECT_EQ(msg->TextToType().find("[w"), std::string::npos);
}

TEST_F(MessageLibTest, AlignmentTagsTypeTheirTextNext) {
  msg->SetWindowRect(0, 0, 200, 100);
  // Single-byte characters count half a cell: (200 - 3 × 12) div 2.
  Type("[s,24,24][pc,abc]");
  EXPECT_EQ(At(82, 0), kWhite);
  EXPECT_EQ(At(81, 0), kGrey);
  EXPECT_EQ(msg->CursorX(), 82 + 3 * 24);
  // Right: the reserve and one cell more stay free.
  msg->Clear();
  Type(J("[s,24,24][pr,あいう]"));
  EXPECT_EQ(At(80, 0), kWhite);
  EXPECT_EQ(At(79, 0), kGrey);
  EXPECT_EQ(msg->CursorX(), 80 + 72);
  msg->Clear();
  Type("[s,24,24][pr,abcdefghijklmnopqrst]");  // too long: from 0
  EXPECT_EQ(At(0, 0), kWhite);
}

// "pc", "pr" and "rb" type a field of their own as a part of the text, so tags nest: up to
// eight deep they type as the innermost alone would; deeper, the text within is dropped
// with one warning, so a text costs a few times its length however it nests.
TEST_F(MessageLibTest, NestedAlignmentAndRubyTags) {
  auto nested = [](int depth, std::string inner) {
    for (int i = 0; i < depth; ++i) inner = "[pc," + inner + "]";
    return inner;
  };
  msg->SetWindowRect(0, 0, 200, 100);
  Type("[s,24,24][pc,abc]");
  const std::string flat = msg->TextImage().GetHash();
  const int32_t flatX = msg->CursorX();
  for (int depth : {2, 8}) {
    msg->Clear();
    Type("[s,24,24]" + nested(depth, "abc"));
    EXPECT_EQ(msg->TextImage().GetHash(), flat) << depth;
    EXPECT_EQ(msg->CursorX(), flatX) << depth;
  }
  // A ruby whose base holds a centred text.
  msg->Clear();
  Type("[s,24,24][rb,[pc,abc],x]");
  EXPECT_EQ(msg->CursorX(), flatX);
  EXPECT_TRUE(ErrorLogLines().empty());

  msg->Clear();
  Type("[s,24,24]" + nested(9, "abc") + nested(12, "d"));
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
  ASSERT_EQ(ErrorLogLines().size(), 1u);
  EXPECT_NE(ErrorLogLines()[0].find("nest more than 8 deep"), std::string::npos);
  EXPECT_FALSE(ErrorFlag()) << "a warning, not a script error";
  for (int x = 0; x < 200; ++x) ASSERT_EQ(At(x, 12), kGrey) << x;
}

// The window's text counts against the script-data budget as a variable's would, and comes
// back when the window lets it go; nested tags add no more than a few times the text.
TEST_F(MessageLibTest, HeldTextCountsAgainstTheScriptBudget) {
  msg.reset();
  const uint64_t none = ScriptMemory::Used();
  Fresh();
  const uint64_t before = ScriptMemory::Used();
  EXPECT_GT(before, none) << "the style tags of the cleared window";
  msg->DefaultSpeed = 10;
  msg->AddText(std::string(1000, 'a'));
  EXPECT_GE(ScriptMemory::Used(), before + 2000);
  msg->AddToLog();
  msg->Clear();
  EXPECT_LT(ScriptMemory::Used(), before + 1000);

  std::string text = "x";
  for (int i = 0; i < 5000; ++i) text = "[pc," + text + (i % 2 ? "]" : "][rb,y,z]");
  const uint64_t old = ScriptMemory::Limit();
  ScriptMemory::SetLimit(ScriptMemory::Used() + 4 * text.size());
  Type(text);
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
  EXPECT_THROW(msg->AddText(std::string(4 * text.size(), 'b')), ScriptMemoryError);
  ScriptMemory::SetLimit(old);
  msg.reset();
  EXPECT_EQ(ScriptMemory::Used(), none);
}

TEST_F(MessageLibTest, MaskedTagsAreConsumedWithoutEffect) {
  msg->TagMask = kTagColor | kTagPosition | kTagRuby;
  Type("[c,$ffff0000][p,50,50]a[rb,x,y]");
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_EQ(msg->CursorX(), 32);
  EXPECT_EQ(msg->CursorY(), 0);
}

TEST_F(MessageLibTest, RubyInItsThreeLayouts) {
  // The ruby cell is 12 × 12 and sits 8 pixels above the base (ruby offset 0, -8).
  msg->SetWindowRect(0, 0, 256, 100);
  auto rubyRow = [&](int x) { return At(x, 20 - 8); };
  // As many ruby characters as base characters: each over its base character.
  Type(J("[p,0,20][rb,あい,かな]"));
  EXPECT_EQ(rubyRow(10), kWhite);  // centre 16, less half the ruby width
  EXPECT_EQ(rubyRow(9), kGrey);
  EXPECT_EQ(rubyRow(21), kWhite);
  EXPECT_EQ(rubyRow(22), kGrey);
  EXPECT_EQ(rubyRow(42), kWhite);  // centre 48
  EXPECT_EQ(rubyRow(54), kGrey);
  EXPECT_EQ(At(63, 20), kWhite);  // the base, typed after it
  EXPECT_EQ(msg->CursorX(), 64);
  // A ruby wider than the base: laid out in sequence, centred over it (clamped at 0).
  msg->Clear();
  Type(J("[p,100,20][rb,あ,かなだ]"));
  // padded " かなだ " is 6 + 36 + 6 = 48 wide: start 100 - 8 = 92; "か" at 92 + 6 - 3.
  EXPECT_EQ(rubyRow(94), kGrey);
  EXPECT_EQ(rubyRow(95), kWhite);
  EXPECT_EQ(rubyRow(130), kWhite);
  EXPECT_EQ(rubyRow(131), kGrey);
  // A narrower ruby of another count: the padded ruby spread over the base.
  msg->Clear();
  Type(J("[p,0,20][rb,あい,か]"));
  // Three characters from 0 to 64: "か" centred at 32.
  EXPECT_EQ(rubyRow(25), kGrey);
  EXPECT_EQ(rubyRow(26), kWhite);
  EXPECT_EQ(rubyRow(37), kWhite);
  EXPECT_EQ(rubyRow(38), kGrey);
  // Ruby colour, and ruby without a text types only the base.
  msg->Clear();
  Type(J("[p,0,20][rc,$ff0000ff][rb,あ,か]"));
  EXPECT_EQ(rubyRow(16), 0xFF0000FFu);
  msg->Clear();
  Type(J("[p,0,20][rb,あい,]"));
  EXPECT_EQ(msg->CursorX(), 64);
  EXPECT_EQ(rubyRow(16), kGrey);
}

TEST_F(MessageLibTest, LineEndsAndTheStyleAfterClear) {
  Type("a\r\nb\rc");  // a lone CR keeps the byte after it
  EXPECT_EQ(msg->CursorY(), 64);
  EXPECT_EQ(msg->CursorX(), 32);
  msg->SetColor(0xFFFF0000u);
  msg->SetFontSize(16, 16);
  msg->Clear();
  EXPECT_EQ(msg->TextToType().rfind("[p,0,0][spd,-1][f,0][c,$ffff0000][pi,0,0][s,16,16]", 0), 0u);
  Type("a[c]");
  EXPECT_EQ(At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(msg->CursorX(), 16);
  // Clearing empties the picture to transparent grey.
  msg->Clear();
  EXPECT_EQ(At(0, 0), kGrey);
}

TEST_F(MessageLibTest, HasTextAndTheBackLog) {
  struct Row {
    const char* text;
    bool has;
  };
  const Row rows[] = {
      {"", false}, {"[c,$ff]", false}, {"[n][p,1,2]", false}, {"a", true}, {"[c]a", true},
      {"]]a", true}, {"[", false}, {"[[x]", false}, {"[x]]y", true}, {"\x82\xA0", true}, {"[\x82\xA0]", true},
  };
  for (const Row& r : rows) EXPECT_EQ(TMessageLib::HasText(r.text), r.has) << r.text;

  msg->SetCharacterName("Ann");
  msg->SetVoiceSeek(100);
  msg->SetVoiceRepeat(3);
  msg->SetVoiceVolume(200);
  msg->SetVoiceAgc(64);
  msg->AddToLog();  // only the style tags of the Clear: nothing logged
  EXPECT_EQ(log.Count(), 0);
  Type("hello[n]");
  msg->AddToLog();
  ASSERT_EQ(log.Count(), 1);
  EXPECT_EQ(log.GetText(0), "hello");  // the trailing new line stripped
  EXPECT_EQ(log.GetName(0), "Ann");
  EXPECT_EQ(log.GetStartPosition(0), 100);
  EXPECT_EQ(log.GetSilenceThreshold(0), 3);
  EXPECT_EQ(log.GetVoiceVolume(0), 200);
  EXPECT_EQ(log.GetVoiceEffect(0), 64);
  EXPECT_TRUE(msg->LogText().empty());
  msg->AddToLog();
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(MessageLibTest, TextFadeFollowsShowHideAndTheFadeTime) {
  msg->SetFadeTime(1000);  // 1024 a second
  msg->Clear();
  EXPECT_EQ(msg->FadeLevel(), 0);
  msg->AddText("a");  // an active window fades its text in
  EXPECT_EQ(msg->FadeLevel(), 1);
  Frames(1, 500);
  EXPECT_EQ(msg->FadeLevel(), 513);
  Frames(1, 5000);  // at most a second a frame, and no further than full
  EXPECT_EQ(msg->FadeLevel(), 1024);
  msg->Hide();
  EXPECT_EQ(msg->FadeLevel(), 0);
  msg->Show();
  EXPECT_EQ(msg->FadeLevel(), 1024);
  msg->SetFadeTime(0);
  msg->Clear();
  msg->AddText("b");
  EXPECT_EQ(msg->FadeLevel(), 1024);
}

TEST_F(MessageLibTest, DrawsItsTextAsOneQuadWithoutAPicture) {
  TARGB8888CellDraw cd;
  cd.SetSize(640, 480);
  msg->MoveTo(100, 50, 7, 100, 100, 0, 0);
  msg->SetWindowRect(10, 20, 138, 120);
  msg->SetFadeTime(0);
  msg->AddText("a");
  msg->BlendMode = 4;
  msg->Draw(&cd, 0xFFFFFFFFu, 0, 0, 1, 1, 0);
  ASSERT_EQ(cd.FrameLog().Count(), 1u);
  const TDrawCommand& r = cd.FrameLog().Get(0);
  EXPECT_EQ(r.Image, &msg->TextImage());
  EXPECT_EQ(r.Mode, 6);
  EXPECT_EQ(r.Alpha, 255);
  EXPECT_FLOAT_EQ(r.X[0], 110);
  EXPECT_FLOAT_EQ(r.Y[0], 70);
  EXPECT_FLOAT_EQ(r.X[2], 238);
  EXPECT_FLOAT_EQ(r.Y[2], 170);
  EXPECT_FLOAT_EQ(r.U[2], 128);
  EXPECT_FLOAT_EQ(r.V[2], 100);
  EXPECT_FLOAT_EQ(r.Order1, 7);
  // A camera offset and zoom about the screen centre; a half turn.
  cd.ClearLogs();
  msg->Draw(&cd, 0xFFFFFFFFu, -10, 0, 2, 2, 0.5f);
  const TDrawCommand& t = cd.FrameLog().Get(0);
  EXPECT_NEAR(t.X[0], 320 - ((110 - 10) - 320) * 2, 1e-3);
  EXPECT_NEAR(t.Y[0], 240 - (70 - 240) * 2, 1e-3);
  // Nothing without fade, outside the output mask, or with a picture of its own.
  cd.ClearLogs();
  msg->OutputMask = 2;
  msg->Draw(&cd, 1, 0, 0, 1, 1, 0);
  msg->OutputMask = 255;
  msg->Hide();
  msg->Draw(&cd, 1, 0, 0, 1, 1, 0);
  EXPECT_EQ(cd.FrameLog().Count(), 0u);
}

TEST_F(MessageLibTest, ScrollMotionsFollowThePageWait) {
  auto anim = std::make_unique<test::FakeAnimation>();
  test::FakeAnimation* a = anim.get();
  a->motions = {"idle", "*OnScroll", "*OffScroll"};
  ImageFiles files;
  files.resolve = [](std::string_view n) { return std::string(n); };
  files.read = [](std::string_view, std::string& bytes) {
    bytes = "x";
    return true;
  };
  TMessageLib m(nullptr, nullptr, std::move(anim), files);
  m.LoadImages("window.b");
  m.Show();
  m.SetWindowRect(0, 0, 128, 32);
  m.DefaultSpeed = 10;
  m.AddText(J("あいうえ"));
  m.Update(nullptr, 1, 1000);
  EXPECT_EQ(m.GetState(), TMessageLib::kWaitingForPage);
  EXPECT_EQ(a->motion, 1);
  m.Advance(1, true);
  m.Update(nullptr, 1, 1);
  EXPECT_EQ(a->motion, 2);
}

TEST_F(MessageLibTest, WindowSizeBoundsAndDegenerateSizes) {
  msg->SetWindowRect(0, 0, 3, -2);  // sides below 5 become 4
  EXPECT_EQ(msg->TextImage().GetWidth(), 4);
  EXPECT_EQ(msg->TextImage().GetHeight(), 4);
  Type("abc");  // a line span below 1 drops every character
  EXPECT_EQ(msg->CursorX(), 0);
  EXPECT_FALSE(ErrorFlag());
  msg->SetWindowRect(0, 0, 100000, 50);  // past the picture bound: a script error, nothing changes
  EXPECT_TRUE(ErrorFlag());
  EXPECT_EQ(msg->TextImage().GetWidth(), 4);
  SetErrorFlag(false);
  msg->SetWindowRect(INT32_MIN, 0, INT32_MAX, 50);
  EXPECT_TRUE(ErrorFlag());
  // A size and pitch that take no room neither divide by zero nor hang.
  msg->SetWindowRect(0, 0, 128, 100);
  Type("[s,0,0]abc[s,-8,-8]abc");
  EXPECT_EQ(msg->GetState(), TMessageLib::kDone);
}

// A stream channel set that records what the window asks of it.
class RecordingStreams : public TSSound {
 public:
  struct Channel {
    std::string name;
    int group = 0, flags = 0, status = 0, volume = 256, fade = 0, position = 0, skip = 0, agc = 0;
  };
  std::vector<Channel> channels = std::vector<Channel>(16);
  int GetCount() const override { return 16; }
  int GetStatus(int c) const override { return channels[static_cast<size_t>(c)].status; }
  int GetBufferedStatus(int c) const override { return GetStatus(c); }
  double GetPosition(int) const override { return 0; }
  int GetVolumeGroup(int c) const override { return channels[static_cast<size_t>(c)].group; }
  int32_t GetFlags(int c) const override { return channels[static_cast<size_t>(c)].flags; }
  void SwapChannels(int, int) override {}
  bool Load(int c, std::string_view name, int32_t group, bool, int32_t flags) override {
    channels[static_cast<size_t>(c)] = {std::string(name), group, flags, 1};
    return true;
  }
  void Play(int c, bool) override { channels[static_cast<size_t>(c)].status = 2; }
  void Stop(int c) override { channels[static_cast<size_t>(c)].status = 1; }
  void SetVolume(int c, int32_t v, int32_t fade) override {
    channels[static_cast<size_t>(c)].volume = v;
    channels[static_cast<size_t>(c)].fade = fade;
  }
  void SetPosition(int c, int32_t ms) override { channels[static_cast<size_t>(c)].position = ms; }
  void SetSkipSilence(int c, int32_t t) override { channels[static_cast<size_t>(c)].skip = t; }
  void SetAGC(int c, int32_t, int32_t, int32_t limit, int32_t) override { channels[static_cast<size_t>(c)].agc = limit; }
};

class MessageSound : public TSound {
 public:
  TSSound& Streams() override { return streams; }
  TDSound& Effects() override { return effects; }
  void SetActive(bool) override {}
  void Clear() override {}
  void ReplayRequests() override {}
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
  RecordingStreams streams;
  class : public TDSound {
   public:
    int GetCount() const override { return 16; }
    void SwapChannels(int, int) override {}
  } effects;
};

TEST_F(MessageLibTest, VoicesPlayAtTheActorsVolumeAndFadeOnClear) {
  MessageSound sound;
  ImageFiles files;
  files.resolve = [](std::string_view n) { return n.starts_with("missing") ? std::string() : "voice\\" + std::string(n); };
  TMessageLib m(&sound, &log, nullptr, files);
  SystemConfig().ActorNames[0].clear();
  SystemConfig().ActorNames[4] = {"Ann"};
  SystemConfig().ActorVolume[4] = 200;
  const int channel = m.SoundChannel();
  EXPECT_EQ(channel, 14);  // the stream channels less two
  m.SetCharacterName("ann");
  m.SetVoiceVolume(128);
  m.SetVoiceSeek(250);
  m.SetVoiceRepeat(9);
  m.SetVoiceAgc(64);
  EXPECT_TRUE(m.SetVoice("a01.ogg", true));
  const RecordingStreams::Channel& c = sound.streams.channels[static_cast<size_t>(channel)];
  EXPECT_EQ(c.name, "voice\\a01.ogg");
  EXPECT_EQ(c.group, 4);
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.volume, 200 * 128 / 255);
  EXPECT_EQ(c.position, 250);
  EXPECT_EQ(c.skip, 9);
  EXPECT_EQ(c.agc, 64);
  EXPECT_EQ(m.VoiceFile(), "voice\\a01.ogg");
  // Clear fades the speaker's voice out over 500 ms and forgets the file.
  m.Clear();
  EXPECT_EQ(c.volume, 0);
  EXPECT_EQ(c.fade, 500);
  EXPECT_EQ(m.VoiceFile(), "");
  // Not played: asked not to, the actor muted, or skipping; a missing file is kept by name.
  struct Row {
    bool play;
    int mute;
    uint8_t skip;
  };
  for (const Row& r : {Row{false, 0, 0}, Row{true, 1, 0}, Row{true, 0, 1}}) {
    SystemConfig().ActorMute[4] = r.mute;
    SystemConfig().SkipModeActive = r.skip;
    sound.streams.channels[static_cast<size_t>(channel)] = {};
    EXPECT_TRUE(m.SetVoice("a02.ogg", r.play));
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.status, 1);  // stopped all the same
  }
  EXPECT_FALSE(m.SetVoice("missing.ogg", true));
  EXPECT_EQ(m.VoiceFile(), "missing.ogg");
  EXPECT_TRUE(m.SetVoice("", true));
  EXPECT_EQ(m.VoiceFile(), "");
}

}  // namespace
}  // namespace kel
