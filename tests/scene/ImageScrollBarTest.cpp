// The scroll bar over recording animations: the track range its pictures give, where the
// thumb and the gauge stand for a value, the ease-out slide, dragging with halves rounded
// to even, the change event, and the lock states of its parts.

#include "scene/ImageScrollBar.h"

#include <gtest/gtest.h>

#include "foundation/MiscMath.h"
#include "foundation/RecordBlock.h"
#include "foundation/SystemData.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
namespace {

using test::FakeAnimation;

constexpr uint32_t kLeftHeld = TImageLib::kLeftButtonHeld;

// Each part of every bar gets its own FakeAnimation from one factory. `anims` records them in the
// order the factory is called, so indices 0 to 2 are the first bar's thumb, track and gauge.
class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 800;
    SystemConfig().ScreenHeight = 600;
    // "missing…" names fail to resolve, so a load of them fails. Any other name reads back as its
    // own bytes.
    ImageFiles files;
    files.resolve = [](std::string_view n) { return n.starts_with("missing") ? std::string() : std::string(n); };
    files.read = [](std::string_view n, std::string& bytes) {
      bytes.assign(n);
      return true;
    };
    auto make = [this, files] {
      auto a = std::make_unique<FakeAnimation>();
      // Every part can look up the pixel sizes of these picture names. The track range and the
      // thumb position in the tests below are computed from these sizes.
      a->sizes = {{"thumb", {20, 10}}, {"track", {120, 10}}, {"vthumb", {10, 20}},
                  {"vtrack", {10, 120}}, {"wide", {120, 10}},  {"fill", {120, 10}}};
      // Each part offers every hover and lock state. The lock-state tests then see the motion the
      // bar asks for instead of a fallback.
      a->motions = {"idle",          "*Enable",        "*OnMouse",          "*OffMouse",         "*OnMouseDown",
                    "*OnLock",       "*OnLockOnMouse", "*OnLockOnMouseDown", "*OnLockOffMouse", "*OffLock"};
      // The gauge's paused time is this length scaled by value / max. For example, value 30 of 100
      // gives 300.
      a->length = 1000;
      anims.push_back(a.get());
      return std::make_unique<TLockImage>(nullptr, std::move(a), files);
    };
    // The bar builds its parts through `make`. That is why `anims[0]` is its thumb and `anims[2]`
    // its gauge.
    bar = std::make_unique<TImageScrollBar>(make);
    makePart = make;
    // Counts change events and checks that the sender is this bar, so the tests can tell silent
    // changes from reported ones.
    bar->OnChange = [this](TImageScrollBar& b) {
      EXPECT_EQ(&b, bar.get());
      ++changes;
    };
  }
  void TearDown() override { InitSystemConfig(); }

  // A horizontal bar at (50, 60): its track range is 10..110, so value v of 100 puts the
  // thumb's left edge at 50 + v.
  void Horizontal() {
    ASSERT_TRUE(bar->LoadImages("thumb", "track", false, "fill"));
    bar->MoveTo(50, 60, 7, 0);
    bar->Enable();
    bar->Update(nullptr, 255, 0);
  }
  // These name the first bar's parts only. A bar built later through `makePart` adds its
  // animations after them.
  FakeAnimation& Thumb() { return *anims[0]; }
  FakeAnimation& Fill() { return *anims[2]; }
  std::string ThumbMotion() { return bar->Thumb().GetMotionName(); }

  std::string Saved(TImageScrollBar& b) {
    MemoryStream out;
    EXPECT_TRUE(b.SaveToStream(out));
    return out.Bytes();
  }

  std::vector<FakeAnimation*> anims;  // thumb, track, fill, then those of bars made later
  TImageScrollBar::PartMaker makePart;
  std::unique_ptr<TImageScrollBar> bar;
  int changes = 0;
};

// The range runs from half the thumb's extent to the track's extent minus that half, and is at
// least one pixel long. For example, "wide" over "track" gives 60 to 120 − 60 = 60, which is
// lifted to 61. With no thumb the half is 0, so the range is 0 to 120.
TEST_F(ScrollBarTest, TrackRangeFromThePictures) {
  struct Row {
    const char *thumb, *track;
    bool vertical;
    int start, end;
  };
  const Row rows[] = {
      {"thumb", "track", false, 10, 110},
      {"vthumb", "vtrack", true, 10, 110},
      {"thumb", "track", true, 5, 6},  // heights 10 and 10: a range of one pixel
      {"wide", "track", false, 60, 61},
      {"", "track", false, 0, 120},
  };
  for (const Row& r : rows) {
    bar->LoadImages(r.thumb, r.track, r.vertical, "");
    EXPECT_EQ(bar->TrackStart(), r.start) << r.thumb << " " << r.track;
    EXPECT_EQ(bar->TrackEnd(), r.end) << r.thumb << " " << r.track;
    EXPECT_EQ(bar->Vertical(), r.vertical);
    EXPECT_EQ(bar->ThumbName(), r.thumb);
  }
  EXPECT_FALSE(bar->LoadImages("thumb", "missing.png", false, ""));
  EXPECT_EQ(bar->TrackName(), "missing.png");  // the names are kept all the same
}

TEST_F(ScrollBarTest, ThumbAndGaugeShowTheValue) {
  struct Row {
    bool vertical;
    int max, value;
    int thumbX, thumbY;
  };
  // The thumb's edge is the bar's origin plus round(100 · value / max), with halves rounded away
  // from zero. For example, 200 and 50 give 25, so x = 75. The vertical rows move y instead, and x
  // stays at 50 because the thumb and track are both 10 wide.
  const Row rows[] = {
      {false, 100, 0, 50, 60},   {false, 100, 30, 80, 60},  {false, 100, 100, 150, 60},
      {false, 200, 50, 75, 60},  {false, 3, 1, 83, 60},     // 33.3 rounds to 33
      {false, 8, 1, 63, 60},                                // 12.5 rounds away from zero to 13
      {true, 100, 30, 50, 90},   {true, 8, 3, 50, 98},      // 37.5 -> 38
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.vertical ? bar->LoadImages("vthumb", "vtrack", true, "fill")
                           : bar->LoadImages("thumb", "track", false, "fill"));
    bar->MoveTo(50, 60, 7, 0);
    bar->SetMax(r.max);
    bar->SetPosition(r.value, false);
    EXPECT_EQ(bar->Thumb().GetX(0), r.thumbX) << r.max << " " << r.value;
    EXPECT_EQ(bar->Thumb().GetY(0), r.thumbY) << r.max << " " << r.value;
    // The thumb sits 10 above the bar's z of 7 and the gauge 5 above it, so the thumb is drawn
    // over the gauge.
    EXPECT_EQ(bar->Thumb().GetZ(), 17);
    EXPECT_EQ(bar->Track().GetX(0), 50);
    EXPECT_EQ(bar->Fill().GetZ(), 12);
    EXPECT_TRUE(bar->Fill().Paused);
    // The gauge does not play. It is held at the value's share of its length on layer 0, and layer
    // 255 is held at the same time.
    EXPECT_FLOAT_EQ(Fill().times[0], 1000.0f * static_cast<float>(r.value) / static_cast<float>(r.max));
    EXPECT_FLOAT_EQ(Fill().times[255], Fill().times[0]);
  }
}

// SetPosition reports only real changes. A value clamped by a new maximum is never reported.
TEST_F(ScrollBarTest, ChangeEventOncePerChangeAndNeverFromTheMaximum) {
  Horizontal();
  bar->SetPosition(80, false);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(80, false);  // unchanged
  bar->SetPositionSilent(70);
  EXPECT_EQ(bar->Value(), 70);
  // A maximum of 0 is refused and 100 stays.
  bar->SetMax(0);
  EXPECT_EQ(bar->Max(), 100);
  // Lowering the maximum clamps 70 down to 50 with no event.
  bar->SetMax(50);
  EXPECT_EQ(bar->Value(), 50);
  EXPECT_EQ(bar->Max(), 50);
  EXPECT_EQ(changes, 1);
  // Out-of-range values are clamped to 0..max and still count as changes: −5 becomes 0 and 999
  // becomes 50.
  bar->SetPosition(-5, false);
  EXPECT_EQ(bar->Value(), 0);
  bar->SetPosition(999, true);
  EXPECT_EQ(bar->Value(), 50);
  EXPECT_EQ(changes, 3);
}

TEST_F(ScrollBarTest, SlideEasesOutOverTheSlideTime) {
  Horizontal();
  bar->SlideTime = 300;
  bar->SetPosition(100, true);
  EXPECT_EQ(changes, 1);  // at once, not when the slide ends
  EXPECT_EQ(bar->Thumb().GetX(0), 50);
  for (int t : {100, 200, 300, 400}) {
    bar->Update(nullptr, 255, 100);
    // The shown offset follows an ease-out of strength 2 over the 100-pixel travel. Time is capped
    // at the slide time, so the update at 400 stays at 100.
    const float shown = TweenEaseOut(0, 100, std::min(1.0f, static_cast<float>(t) / 300.0f), 2.0f);
    EXPECT_EQ(bar->Thumb().GetX(0), 50 + RoundHalfAway(shown)) << t;
  }
  EXPECT_EQ(bar->Thumb().GetX(0), 150);
  // A jump ignores the slide time.
  bar->SetPosition(20, false);
  EXPECT_EQ(bar->Thumb().GetX(0), 70);
}

TEST_F(ScrollBarTest, DraggingRoundsHalvesToEven) {
  Horizontal();
  bar->SetMax(2);  // the track's 100 pixels hold two steps
  struct Step {
    int x;
    uint32_t buttons;
    int value, changes, marker;
  };
  // Pointer x minus the track's start at 60, divided by the 50 pixels per step, is rounded half to
  // even. For example, 85 gives 25 / 50 = 0.5, which becomes 0, and 135 gives 1.5, which becomes
  // 2. DragMarker becomes 4 only once a drag changes the value. A press at 300, outside the bar,
  // changes nothing. Presses at 50 and 169 are inside the bar but beyond the track, so they clamp
  // to the ends.
  const Step steps[] = {
      {85, kLeftHeld, 0, 0, 0},   // 0.5 -> 0
      {86, kLeftHeld, 1, 1, 4},   // 0.52 -> 1
      {86, kLeftHeld, 1, 1, 4},   // held without moving: no second drag
      {135, kLeftHeld, 2, 2, 4},  // 1.5 -> 2
      {135, 0, 2, 2, 4},      // let go
      {300, kLeftHeld, 2, 2, 4},  // off the track
      {50, kLeftHeld, 0, 3, 4},   // left of the track start
      {169, kLeftHeld, 2, 4, 4},  // beyond its end
  };
  for (const Step& s : steps) {
    bar->MouseEvent(1, s.buttons, s.x, 65);
    EXPECT_EQ(bar->Value(), s.value) << s.x;
    EXPECT_EQ(changes, s.changes) << s.x;
    EXPECT_EQ(bar->DragMarker, s.marker) << s.x;
  }
  // Each Update lowers DragMarker by one and stops at 0.
  for (int m : {3, 2, 1, 0, 0}) {
    bar->Update(nullptr, 255, 16);
    EXPECT_EQ(bar->DragMarker, m);
  }
  // A masked event or a locked bar does not drag.
  bar->MouseEvent(0x100, kLeftHeld, 60, 65);
  bar->SetLocked(true);
  bar->MouseEvent(1, kLeftHeld, 61, 65);
  // The 0x100 event shares no bit with the default mask of 255, and the locked press is ignored,
  // so the value is still 2.
  EXPECT_EQ(bar->Value(), 2);
  bar->SetLocked(false);
  bar->MouseEvent(1, kLeftHeld, 62, 65);
  // (62 − 60) / 50 = 0.04, which rounds to 0.
  EXPECT_EQ(bar->Value(), 0);
}

TEST_F(ScrollBarTest, VerticalDragAndTheThumbsHitArea) {
  ASSERT_TRUE(bar->LoadImages("vthumb", "vtrack", true, ""));
  bar->MoveTo(50, 60, 0, 0);
  bar->Enable();
  bar->Update(nullptr, 255, 0);
  // 60 + 10 + 40 puts the pointer 40 pixels into the 100-pixel vertical range. With a maximum of
  // 100 that gives value 40.
  bar->MouseEvent(1, kLeftHeld, 55, 60 + 10 + 40);
  EXPECT_EQ(bar->Value(), 40);
  bar->Update(nullptr, 255, 0);
  // The thumb answers over the whole track.
  EXPECT_TRUE(bar->Thumb().HitTest(1, 55, 175));
  // The bar's hit area is its pictures' extent and is filtered by the mouse mask like a single
  // part.
  EXPECT_TRUE(bar->HitTest(1, 55, 61));
  EXPECT_FALSE(bar->HitTest(1, 45, 61));
  EXPECT_FALSE(bar->HitTest(0x100, 55, 61));
}

TEST_F(ScrollBarTest, LockStatesOfTheParts) {
  Horizontal();
  struct Step {
    const char* action;
    int x;
    uint32_t buttons;
    const char* thumb;
  };
  // The motion is chosen from the lock flag, whether the pointer is over the bar, and whether the
  // left button is held. Locking or unlocking re-picks the state at once, without waiting for
  // another mouse event.
  const Step steps[] = {
      {"move", 90, 0, "*OnMouse"},
      {"lock", 90, 0, "*OnLockOnMouse"},  // locked under the pointer
      {"move", 91, 0, "*OnLockOnMouse"},
      {"move", 92, kLeftHeld, "*OnLockOnMouseDown"},
      {"move", 300, 0, "*OnLockOffMouse"},
      {"move", 301, 0, "*OnLockOffMouse"},
      {"unlock", 301, 0, "*OffLock"},
      {"move", 90, 0, "*OnMouse"},
      {"move", 300, 0, "*OffMouse"},
  };
  for (const Step& s : steps) {
    if (std::string_view(s.action) == "lock") bar->SetLocked(true);
    else if (std::string_view(s.action) == "unlock") bar->SetLocked(false);
    else bar->MouseEvent(1, s.buttons, s.x, 65);
    EXPECT_EQ(ThumbMotion(), s.thumb) << s.action << " " << s.x;
    EXPECT_EQ(bar->Value(), 0) << "a locked bar or a release never drags";
  }
  // The gauge follows the bar's lock too.
  EXPECT_EQ(bar->Fill().GetMotionName(), "*OffLock");
}

TEST_F(ScrollBarTest, LockImageFallsBackWhenStatesAreMissing) {
  Horizontal();
  Thumb().motions = {"idle", "*Enable", "*OnLock"};
  bar->SetLocked(true);
  bar->MouseEvent(1, kLeftHeld, 90, 65);
  EXPECT_EQ(ThumbMotion(), "*OnLock");
  bar->SetLocked(false);
  EXPECT_EQ(ThumbMotion(), "*OnLock");  // neither "*OffLock" nor "*OffMouse" to go to
}

TEST_F(ScrollBarTest, MovesAndFadesCarryTheParts) {
  Horizontal();
  // Over 400 ms the bar moves 100 pixels. The fade from 255 to 0 takes 100 ms, so halfway it shows
  // 127.5, which rounds to 128. Its parts take the bar's alpha.
  bar->MoveTo(150, 60, 7, 400);
  bar->SetAlpha(0, 100);
  bar->Update(nullptr, 255, 50);
  EXPECT_EQ(bar->Alpha(), 128);
  EXPECT_EQ(bar->Thumb().Alpha(), 128);
  EXPECT_EQ(bar->Fill().Alpha(), 128);
  bar->Update(nullptr, 255, 150);
  // After 200 of the 400 ms the linear move is halfway, and the thumb, still at value 0, follows
  // the bar's x.
  EXPECT_EQ(bar->X(), 100);
  EXPECT_EQ(bar->Track().GetX(0), 100);
  EXPECT_EQ(bar->Thumb().GetX(0), 100);
  EXPECT_EQ(bar->TargetAlpha(), 0);
  // A move time of 0 places the bar at once.
  bar->MoveTo(0, 0, 0, 0);
  EXPECT_EQ(bar->Thumb().GetX(0), 0);
}

TEST_F(ScrollBarTest, ResetAndMasks) {
  Horizontal();
  // Masks set on the bar reach each of its parts.
  bar->SetMouseMask(3);
  bar->SetOutputMask(4);
  EXPECT_EQ(bar->Fill().MouseMask, 3u);
  EXPECT_EQ(bar->Thumb().OutputMask, 4u);
  bar->SetPosition(40, false);
  bar->SlideTime = 100;
  bar->SetLocked(true);
  EXPECT_TRUE(bar->GetEnabled());
  // Reset returns every setting to that of a fresh bar, including the part names, the lock and the
  // masks. The gauge stays paused.
  bar->Reset();
  EXPECT_FALSE(bar->GetEnabled());
  EXPECT_EQ(bar->Value(), 0);
  EXPECT_EQ(bar->Max(), 100);
  EXPECT_EQ(bar->SlideTime, 0);
  EXPECT_FALSE(bar->Locked());
  EXPECT_EQ(bar->MouseMask(), 255u);
  EXPECT_EQ(bar->Thumb().OutputMask, 255u);
  EXPECT_EQ(bar->ThumbName(), "");
  EXPECT_TRUE(bar->Fill().Paused);
}

TEST_F(ScrollBarTest, SavedStateComesBackWhole) {
  Horizontal();
  bar->SetMax(200);
  bar->SlideTime = 300;
  // The slide, the move and the fade are all still running when the state is saved, so the round
  // trip must carry their progress.
  bar->SetPosition(150, true);
  bar->Update(nullptr, 255, 100);
  bar->MoveTo(90, 70, 9, 1000);
  bar->SetAlpha(40, 500);
  bar->SetMouseMask(7);
  bar->SetLocked(true);
  bar->DragMarker = 3;
  bar->BlocksBelow = 1;
  bar->UserInts = {1, -2, 3, 4};
  bar->UserStrs = {"one", "", std::string(64, 'x'), "four"};
  const std::string saved = Saved(*bar);
  ASSERT_GT(saved.size(), TImageScrollBar::kBlockSize + TImageScrollBar::kFillBlockSize);
  // The fields of the form where other saves have them.
  RecordBlock block(TImageScrollBar::kBlockSize);
  MemoryStream head(saved);
  ASSERT_TRUE(block.ReadFrom(head));
  // Offset 0 holds the current x, still 50 because no Update has run since the 1000 ms move to 90
  // began. The move's target and time are at 593 and 609.
  EXPECT_EQ(block.I32(0), 50);
  EXPECT_EQ(block.I32(8), 7);
  EXPECT_EQ(block.ShortString(20, 128), "thumb");
  EXPECT_EQ(block.ShortString(148, 128), "track");
  EXPECT_EQ(block.I32(276), 150);
  EXPECT_EQ(block.I32(280), 200);
  EXPECT_EQ(block.U32(568), 7u);
  EXPECT_EQ(block.I32(576), 3);
  EXPECT_EQ(block.I32(593), 90);
  EXPECT_EQ(block.I32(609), 1000);
  EXPECT_EQ(block.I32(617), 40);
  EXPECT_EQ(block.U8(630), 1);
  EXPECT_EQ(block.I32(635), 300);
  // Format byte 1 says a gauge block follows. Older saves carry 0 here and have no gauge.
  EXPECT_EQ(block.U8(643), 1);
  // The gauge's block opens with its picture name, preceded by its length byte.
  EXPECT_EQ(saved.substr(TImageScrollBar::kBlockSize, 5), std::string("\x04" "fill"));

  TImageScrollBar loaded(makePart);
  MemoryStream in(saved);
  ASSERT_TRUE(loaded.LoadFromStream(in));
  EXPECT_EQ(in.Position(), static_cast<int64_t>(saved.size()));
  // Saving the loaded bar gives back the same bytes, which shows that nothing is lost or added in
  // a load.
  EXPECT_EQ(Saved(loaded), saved);
  EXPECT_EQ(loaded.Value(), 150);
  EXPECT_EQ(loaded.Max(), 200);
  EXPECT_TRUE(loaded.Locked());
  EXPECT_TRUE(loaded.Thumb().Locked());
  EXPECT_EQ(loaded.FillName(), "fill");
  EXPECT_EQ(loaded.UserStrs[2], std::string(64, 'x'));
  EXPECT_EQ(loaded.BlocksBelow, 1);
  // The move and the slide go on where they were.
  for (TImageScrollBar* b : {bar.get(), &loaded}) b->Update(nullptr, 255, 500);
  EXPECT_EQ(loaded.X(), bar->X());
  EXPECT_EQ(loaded.Thumb().GetX(0), bar->Thumb().GetX(0));
  EXPECT_EQ(loaded.Alpha(), bar->Alpha());
  // The thumb of the loaded bar still answers over its track.
  EXPECT_TRUE(loaded.Thumb().HitTest(1, loaded.X() + 100, loaded.Y() + 5));
}

TEST_F(ScrollBarTest, BrokenSavesLeaveTheBarAsItWas) {
  Horizontal();
  bar->SetPosition(30, false);
  const std::string saved = Saved(*bar);
  TImageScrollBar other(makePart);
  ASSERT_TRUE(other.LoadImages("vthumb", "vtrack", true, ""));
  other.SetPosition(70, false);
  const std::string before = Saved(other);
  // Each cut ends the stream inside the block, inside the gauge's block or inside a part. Every
  // one must fail and leave the other bar's saved bytes as they were.
  for (size_t n : {size_t{0}, size_t{100}, TImageScrollBar::kBlockSize, TImageScrollBar::kBlockSize + 385,
                   saved.size() / 2, saved.size() - 1}) {
    MemoryStream in(saved.substr(0, n));
    EXPECT_FALSE(other.LoadFromStream(in)) << n;
    EXPECT_EQ(Saved(other), before) << n;
  }
  // A maximum below 1 in a stream is taken as 1.
  std::string bad = saved;
  // The maximum at offset 280 is set to 0. It is taken as 1, so the saved value 30 is clamped to
  // 1.
  bad[280] = bad[281] = bad[282] = bad[283] = 0;
  MemoryStream in(bad);
  ASSERT_TRUE(other.LoadFromStream(in));
  EXPECT_EQ(other.Max(), 1);
  EXPECT_EQ(other.Value(), 1);
}

TEST_F(ScrollBarTest, OpacitiesBeyondTheRangeLoadWithinIt) {
  Horizontal();
  std::string saved = Saved(*bar);
  // Each field becomes 0x7FFFFFFF in little-endian order. Loading clamps it to 255, and the thumb
  // takes that alpha on the next Update.
  for (size_t offset : {12u, 613u, 617u}) {  // alpha, fade from, fade to
    for (size_t k = 0; k < 3; ++k) saved[offset + k] = '\xFF';
    saved[offset + 3] = '\x7F';
  }
  TImageScrollBar loaded(makePart);
  MemoryStream in(saved);
  ASSERT_TRUE(loaded.LoadFromStream(in));
  loaded.Update(nullptr, 255, 16);
  EXPECT_EQ(loaded.Alpha(), 255);
  EXPECT_EQ(loaded.TargetAlpha(), 255);
  EXPECT_EQ(loaded.Thumb().Alpha(), 255);
}

TEST_F(ScrollBarTest, AnOlderSaveWithoutTheGauge) {
  Horizontal();
  bar->SetPosition(30, false);
  const std::string saved = Saved(*bar);
  // The older form: the block with its format byte 0, then thumb and track only.
  const size_t parts = TImageScrollBar::kBlockSize + TImageScrollBar::kFillBlockSize;
  MemoryStream thumb;
  ASSERT_TRUE(bar->Thumb().SaveToStream(thumb));
  MemoryStream track;
  ASSERT_TRUE(bar->Track().SaveToStream(track));
  // The older stream is the bar's block followed directly by the thumb's and the track's streams,
  // with no gauge block.
  std::string old = saved.substr(0, TImageScrollBar::kBlockSize) + thumb.Bytes() + track.Bytes();
  old[643] = 0;
  // In the current form the thumb's stream begins right after the block and the gauge's block.
  ASSERT_EQ(saved.substr(parts, thumb.Bytes().size()), thumb.Bytes());
  TImageScrollBar loaded(makePart);
  MemoryStream in(old);
  ASSERT_TRUE(loaded.LoadFromStream(in));
  EXPECT_EQ(in.Position(), static_cast<int64_t>(old.size()));
  EXPECT_EQ(loaded.Value(), 30);
  EXPECT_EQ(loaded.FillName(), "");
  // Value 30 of 100 puts the thumb at 50 + 30 = 80, and the stream has been read to its end with
  // the gauge left unnamed.
  EXPECT_EQ(loaded.Thumb().GetX(0), 80);
}

}  // namespace
}  // namespace kel
