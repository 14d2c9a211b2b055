// The button over a recording animation: its looks through hover, press, click, check and
// lock with the fallbacks when states are missing, the click test and its marker, the
// check events, and its saved block.

#include "scene/ButtonLib.h"

#include <gtest/gtest.h>

#include "foundation/RecordBlock.h"
#include "foundation/SystemData.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
namespace {

using test::FakeAnimation;

// The pointer-button value that "press" steps pass to MouseEvent as held; "move" steps pass 0
// instead, so the same position reads as hover rather than press.
constexpr uint32_t kLeft = TImageLib::kLeftButtonHeld;

// "idle" is put first so it takes motion index 0, which the fake animation selects after Clear;
// then comes each name in TImageLib::kStateNames, so the default button has every look the walks
// expect.
std::vector<std::string> AllStates() {
  std::vector<std::string> motions = {"idle"};
  for (std::string_view name : TImageLib::kStateNames) motions.emplace_back(name);
  return motions;
}

class ButtonTest : public ::testing::Test {
 protected:
  // The screen size is set before Make runs, because Make loads images and runs a first update
  // under this configuration.
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 640;
    SystemConfig().ScreenHeight = 480;
    button = Make(AllStates());
  }
  // Resetting here keeps the 640 x 480 screen from leaking into later tests.
  void TearDown() override { InitSystemConfig(); }
  // A 200 x 100 button at (0, 0), enabled.
  std::unique_ptr<TButtonLib> Make(std::vector<std::string> motions) {
    auto a = std::make_unique<FakeAnimation>();
    a->motions = std::move(motions);
    ImageFiles files;
    // Every name resolves to itself and reads back as its own bytes, so LoadImages finds any file;
    // FakeAnimation::Load ignores the bytes and gives a 200 x 100 canvas.
    files.resolve = [](std::string_view n) { return std::string(n); };
    files.read = [](std::string_view n, std::string& bytes) {
      bytes.assign(n);
      return true;
    };
    auto b = std::make_unique<TButtonLib>(nullptr, std::move(a), files);
    // Every button from Make counts into the same three fixture fields, so a test that makes two
    // buttons sees their events summed.
    b->OnClick = [this](TButtonLib&) { ++clicks; };
    b->OnCheck = [this](TButtonLib&) { ++checks; };
    b->OnUncheck = [this](TButtonLib&) { ++unchecks; };
    EXPECT_TRUE(b->LoadImages("button.b"));
    b->Enable();
    // One update with no compositor and no elapsed time settles the starting look; the fake's
    // HitTest takes its origin from the matrix this update passes.
    b->Update(nullptr, 255, 0);
    return b;
  }
  // One walk step: an action, the pointer position it uses, and the motion name expected
  // afterwards; lock, unlock, check and uncheck ignore x and y.
  struct Step {
    const char* action;  // "move", "press", "click", "lock", "unlock", "check", "uncheck"
    int x, y;
    const char* look;
  };
  // Any action other than move, press, click, lock or unlock falls through to SetChecked, and only
  // "check" passes true, so a misspelt action unchecks.
  void Walk(TButtonLib& b, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      const std::string_view a = s.action;
      if (a == "move") b.MouseEvent(1, 0, s.x, s.y);
      else if (a == "press") b.MouseEvent(1, kLeft, s.x, s.y);
      else if (a == "click") b.Click(1, s.x, s.y);
      else if (a == "lock" || a == "unlock") b.SetLocked(a == "lock");
      else b.SetChecked(a == "check");
      EXPECT_EQ(b.GetMotionName(), s.look) << s.action << " " << s.x << "," << s.y;
    }
  }

  std::unique_ptr<TButtonLib> button;
  int clicks = 0, checks = 0, unchecks = 0;
};

// The defaults of a fresh button: captions show at once, and neither the checked nor the locked
// flag is set.
TEST_F(ButtonTest, CaptionsAppearAtOnce) {
  EXPECT_EQ(button->PageWait, 0);
  EXPECT_EQ(button->Instant, 1);
  EXPECT_EQ(button->ShowOnText, 0);
  EXPECT_EQ(button->DefaultSpeed, -1);
  EXPECT_FALSE(button->IsChecked());
  EXPECT_FALSE(button->IsLocked());
}

// (300, 300) lies outside the 200 x 100 button and (10, 10) inside, so "move" steps switch between
// the off-mouse and on-mouse looks.
TEST_F(ButtonTest, LooksThroughHoverPressClickCheckAndLock) {
  Walk(*button, {
                    {"move", 300, 300, "*Enable"},
                    {"move", 10, 10, "*OnMouse"},
                    {"press", 10, 10, "*OnMouseDown"},
                    {"click", 10, 10, "*OnClick"},
                    {"move", 10, 10, "*OnMouse"},  // through "*OffMouse" and back under the pointer
                    {"check", 0, 0, "*OnCheckOnMouse"},
                    {"press", 10, 10, "*OnCheckOnMouseDown"},
                    {"click", 10, 10, "*OnCheckClick"},
                    {"move", 300, 300, "*OnCheckClick"},
                    {"move", 10, 10, "*OnCheckOnMouse"},
                    {"move", 300, 300, "*OnCheckOffMouse"},
                    {"lock", 0, 0, "*OnLock"},
                    {"move", 10, 10, "*OnLockOnMouse"},
                    {"press", 10, 10, "*OnLockOnMouseDown"},
                    {"click", 10, 10, "*OnLockOnMouseDown"},  // a locked button never clicks
                    {"move", 300, 300, "*OnLockOffMouse"},
                    {"unlock", 0, 0, "*OnCheck"},  // still checked
                    {"uncheck", 0, 0, "*OffCheck"},
                    {"lock", 0, 0, "*OnLock"},
                    {"unlock", 0, 0, "*OffLock"},
                    {"move", 10, 10, "*OnMouse"},
                    {"move", 300, 300, "*OffMouse"},
                });
  // The two counted clicks are the unchecked one and the checked one; the locked click raises
  // nothing.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(unchecks, 1);
}

// Each step expects the nearest look that b has, so a missing down, off-mouse or click state shows
// the on-mouse or plain look.
TEST_F(ButtonTest, MissingStatesFallBack) {
  // Without the down, off-mouse and release looks: the nearest look the animation has.
  auto b = Make({"idle", "*Enable", "*OnMouse", "*OffMouse", "*OnCheck", "*OnCheckOnMouse", "*OnLock"});
  Walk(*b, {
               {"move", 10, 10, "*OnMouse"},
               {"press", 10, 10, "*OnMouse"},
               {"check", 0, 0, "*OnCheckOnMouse"},
               {"press", 10, 10, "*OnCheckOnMouse"},
               {"move", 300, 300, "*OnCheck"},
               {"lock", 0, 0, "*OnLock"},
               {"move", 10, 10, "*OnLock"},
               {"unlock", 0, 0, "*OnCheckOnMouse"},
               {"uncheck", 0, 0, "*OnMouse"},  // through "*OffMouse", under the pointer
           });
  // Without any check look the motion stays as it is, and the event still comes.
  auto plain = Make({"idle", "*Enable", "*OnMouse", "*OffMouse"});
  // The fixture counters are shared, so these checks add to the check already raised by b.
  Walk(*plain, {{"move", 10, 10, "*OnMouse"}, {"check", 0, 0, "*OnMouse"}, {"check", 0, 0, "*OnMouse"}});
  EXPECT_EQ(checks, 2);  // one each: a second check of a checked button raises nothing
  plain->SetChecked(false);
  plain->SetChecked(false);
  // One uncheck comes from b and one from the first SetChecked(false) here; the second call on an
  // unchecked button raises nothing.
  EXPECT_EQ(unchecks, 2);
}

// A click sets ClickMarker to 4, and each 16 ms update lowers it by one until it stays at 0.
TEST_F(ButtonTest, AClickSetsAMarkerThatRunsOut) {
  button->SetChecked(true);
  EXPECT_TRUE(button->Click(1, 10, 10));
  EXPECT_EQ(button->GetMotionName(), "*OnCheckClick");
  EXPECT_EQ(button->ClickMarker, 4);
  for (int m : {3, 2, 1, 0, 0}) {
    button->Update(nullptr, 255, 16);
    EXPECT_EQ(button->ClickMarker, m);
  }
}

// Each row refuses the click in a different way; x = 250 lies past the 200-pixel width.
TEST_F(ButtonTest, ClicksARefusedButtonDoesNotTake) {
  struct Row {
    const char* why;
    void (*set)(TButtonLib&);
    int x;
  };
  const Row rows[] = {
      {"disabled", [](TButtonLib& b) { b.Disable(); }, 10},
      {"hidden", [](TButtonLib& b) { b.Hide(); }, 10},
      {"masked", [](TButtonLib& b) { b.MouseMask = 2; }, 10},
      {"locked", [](TButtonLib& b) { b.SetLocked(true); }, 10},
      {"missed", [](TButtonLib&) {}, 250},
  };
  for (const Row& r : rows) {
    // A fresh button for each row keeps one refusal from carrying into the next.
    auto b = Make(AllStates());
    r.set(*b);
    // The look is taken after the refusal is set, so the check shows that only the click changed
    // nothing.
    const std::string look = b->GetMotionName();
    EXPECT_FALSE(b->Click(1, r.x, 10)) << r.why;
    EXPECT_EQ(b->ClickMarker, 0) << r.why;
    EXPECT_EQ(b->GetMotionName(), look) << r.why;
  }
  EXPECT_EQ(clicks, 0);
}

// Reset clears the checked and locked flags and the marker, and leaves the caption settings alone.
TEST_F(ButtonTest, ResetClearsTheFlagsAndTheMarker) {
  button->SetChecked(true);
  button->SetLocked(true);
  button->ClickMarker = 3;
  button->Reset();
  EXPECT_FALSE(button->IsChecked());
  EXPECT_FALSE(button->IsLocked());
  EXPECT_EQ(button->ClickMarker, 0);
  EXPECT_EQ(button->PageWait, 0);  // the window settings of a button stay
}

// The button's block is the last kBlockSize bytes of its save, after the window data, which is why
// the save must be longer than the block.
TEST_F(ButtonTest, SavedBlockFollowsTheWindow) {
  button->SetChecked(true);
  button->SetLocked(true);
  button->ClickMarker = 3;
  button->UserStrs[0] = "menu";
  MemoryStream out;
  ASSERT_TRUE(button->SaveToStream(out));
  const std::string saved = out.Bytes();
  ASSERT_GT(saved.size(), TButtonLib::kBlockSize);
  RecordBlock block(TButtonLib::kBlockSize);
  MemoryStream tail(saved.substr(saved.size() - TButtonLib::kBlockSize));
  ASSERT_TRUE(block.ReadFrom(tail));
  // Both flags were set true, so each byte reads 1; the marker, 3, is a 32-bit value from byte 2.
  EXPECT_EQ(block.U8(0), 1);
  EXPECT_EQ(block.U8(1), 1);
  EXPECT_EQ(block.I32(2), 3);

  auto loaded = Make(AllStates());
  MemoryStream in(saved);
  ASSERT_TRUE(loaded->LoadFromStream(in));
  // A load must use up the whole stream, window data and button block alike.
  EXPECT_EQ(in.Position(), static_cast<int64_t>(saved.size()));
  EXPECT_TRUE(loaded->IsChecked());
  EXPECT_TRUE(loaded->IsLocked());
  EXPECT_EQ(loaded->ClickMarker, 3);
  EXPECT_EQ(loaded->ActionName(), "menu");
  MemoryStream again;
  ASSERT_TRUE(loaded->SaveToStream(again));
  // Saving the loaded button again gives the same length and the same trailing block, so a save
  // and load round-trip holds.
  EXPECT_EQ(again.Bytes().size(), saved.size());
  EXPECT_TRUE(again.Bytes().ends_with(saved.substr(saved.size() - TButtonLib::kBlockSize)));

  // A stream that ends inside the block leaves the button as it was.
  auto other = Make(AllStates());
  // Moving this button makes its state differ from the saved one, so a partly applied load would
  // show up in the comparison below.
  other->MoveTo(5, 6, 7, 100, 100, 0, 0);
  MemoryStream before;
  ASSERT_TRUE(other->SaveToStream(before));
  // One cut ends the stream one byte short of the block and the other drops the whole block; both
  // loads fail, and the save stays byte for byte as it was.
  for (size_t cut : {size_t{1}, TButtonLib::kBlockSize}) {
    MemoryStream shortIn(saved.substr(0, saved.size() - cut));
    EXPECT_FALSE(other->LoadFromStream(shortIn)) << cut;
    MemoryStream after;
    ASSERT_TRUE(other->SaveToStream(after));
    EXPECT_TRUE(after.Bytes() == before.Bytes()) << cut;
    EXPECT_FALSE(other->IsChecked());
  }
}

}  // namespace
}  // namespace kel
