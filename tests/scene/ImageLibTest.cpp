// The display object over a recording animation: moves and fades on a virtual clock,
// anchors, states and hover rules, the unchanged-load test and names-only replay.

#include "scene/ImageLib.h"

#include <gtest/gtest.h>

#include "foundation/SystemData.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
namespace {

using test::FakeAnimation;

class ImageLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSystemConfig();
    SystemConfig().ScreenWidth = 800;
    SystemConfig().ScreenHeight = 600;
    auto a = std::make_unique<FakeAnimation>();
    anim = a.get();
    ImageFiles files;
    files.resolve = [](std::string_view n) { return n.starts_with("missing") ? std::string() : std::string(n); };
    files.read = [](std::string_view n, std::string& bytes) {
      bytes.assign(n);
      return true;
    };
    img = std::make_unique<TImageLib>(nullptr, std::move(a), files);
  }
  void TearDown() override { InitSystemConfig(); }
  FakeAnimation* anim = nullptr;
  std::unique_ptr<TImageLib> img;
};

TEST(ImageInterpolation, CurvesAtTheirEnds) {
  struct Row {
    int p, mode, k;
    float expected;
  };
  const Row rows[] = {
      {-1, 1, 100, 10}, {0, 1, 100, 10},  {512, 1, 100, 60},  {1024, 1, 100, 110}, {2000, 3, 100, 110},
      {512, 0, 100, 110}, {512, 9, 100, 110}, {256, 1, 100, 35},
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(10, 110, r.p, r.mode, r.k, false), r.expected) << r.p << " " << r.mode;
  // Modes 2..8 follow the shared easing curves.
  for (int p : {128, 512, 900}) {
    const float t = static_cast<float>(p) / 1024;
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 2, 50, false), TweenBSpline(0, 0, 100, 100, t, 0.5f));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 3, 100, false), TweenEaseOut(0, 100, t, 1));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 4, 100, false), TweenEaseIn(0, 100, t, 1));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 5, 100, false), TweenHermite(0, 0, 100, 100, t, 1, 1, 1));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 6, 100, false), TweenEaseOut(0, 100, t, 1));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 7, 100, false), TweenEaseOutIn(0, 100, t, 1));
    EXPECT_FLOAT_EQ(TImageLib::Interpolate(0, 100, p, 8, 100, false), TweenEaseInOut(0, 100, t, 1));
  }
}

TEST_F(ImageLibTest, MovesAndFadesOnTheClock) {
  img->MoveTo(100, 200, 5, 50, 200, 0, 100);
  EXPECT_EQ(img->CurrentX(), 0);
  img->Update(nullptr, 255, 50);
  EXPECT_EQ(img->CurrentX(), 50);
  EXPECT_EQ(img->CurrentY(), 100);
  img->Update(nullptr, 255, 80);
  EXPECT_EQ(img->CurrentX(), 100);
  EXPECT_EQ(img->TargetScaleX(), 1000);
  EXPECT_EQ(img->TargetScaleY(), 4000);
  EXPECT_EQ(img->GetZ(), 5);

  img->SetMoveMode(0, 100);
  img->MoveTo(300, 0, 0, 100, 100, 0, 1000);
  img->Update(nullptr, 255, 1);
  EXPECT_EQ(img->CurrentX(), 300);  // mode 0 jumps on the first update
  img->MoveTo(10, 0, 0, 100, 100, 0, 0);
  EXPECT_EQ(img->CurrentX(), 10);  // time 0 is at once

  img->SetAlpha(0, 100);
  img->Update(nullptr, 255, 50);
  EXPECT_EQ(img->Alpha(), 128);
  img->Update(nullptr, 255, 50);
  EXPECT_EQ(img->Alpha(), 0);
  img->SetAlpha(200, 0);
  EXPECT_EQ(img->Alpha(), 200);
  img->SetMoveMode(3, 500);
  EXPECT_EQ(img->MoveStrength(), 200);
}

TEST_F(ImageLibTest, AnchorsGiveThePointsOfTheTarget) {
  ASSERT_TRUE(img->LoadImages("pic.b"));
  img->MoveTo(50, 20, 0, 100, 100, 0, 0);
  struct Row {
    int own, asked, x;
  };
  const Row rows[] = {{0, 0, 50}, {0, 1, 150}, {0, 2, 250}, {1, 0, -50}, {1, 1, 50}, {2, 0, -150}, {2, 2, 50}};
  for (const Row& r : rows) {
    img->SetAlign(r.own, 0);
    EXPECT_EQ(img->GetX(r.asked), r.x) << r.own << " " << r.asked;
  }
  img->SetAlign(0, 1);
  EXPECT_EQ(img->GetY(0), -30);
}

TEST_F(ImageLibTest, RectangleNamesAndTheUnchangedTest) {
  ASSERT_TRUE(img->LoadImages("rect,10,20,110,220,$80FF0000"));
  EXPECT_EQ(anim->rect, (std::array<int, 5>{10, 20, 110, 220, static_cast<int>(0x80FF0000)}));
  EXPECT_EQ(img->Names()[0], "rect,10,20,110,220,$80FF0000");
  EXPECT_TRUE(img->LoadImages("rect,1,2,3,4"));  // five fields: a file name
  EXPECT_EQ(anim->loads.size(), 1u);
  EXPECT_TRUE(img->LoadImages("rect,1,2,3,4"));
  EXPECT_EQ(anim->loads.size(), 1u);  // unchanged: not reloaded
  EXPECT_TRUE(img->LoadImages(TImageLib::LayerNames{"rect,1,2,3,4"}, true, false));
  EXPECT_EQ(anim->loads.size(), 2u);
  EXPECT_TRUE(img->LoadImages("$$$shot"));
  EXPECT_TRUE(img->LoadImages("$$$shot"));  // private pictures always reload, under a fresh name
  ASSERT_EQ(anim->loads.size(), 4u);
  EXPECT_TRUE(anim->loads[2].starts_with("$$$shot_"));
  EXPECT_FALSE(img->LoadImages("missing.b"));
  EXPECT_EQ(img->Names()[0], "");
  EXPECT_TRUE(img->LoadColorRect(0, 0, 8, 8, 0xFF00FF00));
  EXPECT_EQ(img->Names()[0], "rect,0,0,8,8,$ff00ff00");
}

TEST_F(ImageLibTest, HoverRules) {
  ASSERT_TRUE(img->LoadImages("pic.b"));
  img->Enable();
  EXPECT_EQ(anim->motion, 3);  // "*Enable"
  img->Update(nullptr, 255, 0);
  struct Row {
    int x, y;
    uint32_t buttons;
    int motion;
  };
  const Row rows[] = {
      {10, 10, 0, 1},      // over: "*OnMouse"
      {10, 10, 8, 1},      // held, no "*OnMouseDown": stays "*OnMouse"
      {500, 10, 0, 2},     // left: "*OffMouse"
      {500, 10, 0, 2},
  };
  for (const Row& r : rows) {
    img->MouseEvent(1, r.buttons, r.x, r.y);
    EXPECT_EQ(anim->motion, r.motion) << r.x << " " << r.buttons;
  }
  const int selects = anim->selects;
  img->SetMotion(2, false);  // the current motion without force: nothing
  EXPECT_EQ(anim->selects, selects);
  img->SetMotion(2, true);
  EXPECT_EQ(anim->selects, selects + 1);
  img->MouseMask = 2;
  img->MouseEvent(1, 0, 10, 10);  // masked out
  EXPECT_EQ(anim->motion, 2);

  img->Disable();  // no "*Disable": hidden
  EXPECT_FALSE(img->Visible());
  EXPECT_FALSE(img->GetEnabled());
}

TEST_F(ImageLibTest, PressedOverTheObjectShowsOnMouseDown) {
  anim->motions.push_back("*OnMouseDown");
  ASSERT_TRUE(img->LoadImages("pic.b"));
  img->Enable();
  img->Update(nullptr, 255, 0);
  struct Row {
    int x, y;
    uint32_t buttons;  // the input's modifier mask: left button 8, right 16, Shift 1
    int motion;
  };
  const Row rows[] = {
      {10, 10, 8, 4},       // "*OnMouseDown"
      {10, 10, 0, 1},       // let go: "*OnMouse"
      {10, 10, 16 | 1, 1},  // right button and Shift: still "*OnMouse"
      {10, 10, 8 | 1, 4},
      {500, 10, 8, 2},      // pressed away from it: "*OffMouse"
  };
  for (const Row& r : rows) {
    img->MouseEvent(1, r.buttons, r.x, r.y);
    EXPECT_EQ(anim->motion, r.motion) << r.x << " " << r.buttons;
  }
}

// The hooks: a motion change of a visible object is reported once per change (and again
// after the object was hidden and shown); the hit test and the hover rules' mouse point
// come from the hooks when they are set.
TEST_F(ImageLibTest, HooksReplaceTheHitTestAndReportMotions) {
  ASSERT_TRUE(img->LoadImages("pic.b"));
  std::vector<int> reported;
  img->OnMotionChange = [&](TImageLib& sender) { reported.push_back(sender.GetMotionIndex()); };
  img->Update(nullptr, 255, 0);  // hidden: nothing
  img->Enable();
  img->Update(nullptr, 255, 0);
  img->Update(nullptr, 255, 16);
  img->SetMotion(2, false);
  img->Update(nullptr, 255, 16);
  img->Hide();
  img->Update(nullptr, 255, 16);
  img->Show();
  img->Update(nullptr, 255, 16);
  EXPECT_EQ(reported, (std::vector<int>{3, 2, 2}));

  // Over the object by its animation, but the hooks say otherwise.
  std::vector<std::pair<int, int>> asked;
  img->OnHitTest = [&](uint32_t, int x, int y) {
    asked.emplace_back(x, y);
    return x >= 1000;
  };
  img->MouseEvent(1, 0, 10, 10);
  EXPECT_EQ(anim->motion, 2);  // not hit: stays
  EXPECT_TRUE(img->HitTest(1, 1000, 0));
  img->MouseMask = 2;
  EXPECT_FALSE(img->HitTest(1, 1000, 0));  // the mask still comes first
  img->MouseMask = 255;
  img->OnGetMousePoint = [](int& x, int& y) { x = 1200, y = 5; };
  img->MouseEvent(1, 0, 10, 10);
  EXPECT_EQ(anim->motion, 1);  // "*OnMouse" at the hook's point
  EXPECT_EQ(asked.back(), std::make_pair(1200, 5));
}

TEST_F(ImageLibTest, DisplayRectFollowsTheMouse) {
  ASSERT_TRUE(img->LoadImages("pic.b"));
  img->Show();
  img->SetDisplayRect(0, 0, 50, 50);
  img->MouseEvent(1, 0, 10, 10);
  img->Draw(nullptr, 1);
  img->MouseEvent(1, 0, 60, 10);
  img->Draw(nullptr, 1);
  EXPECT_EQ(anim->drawnAlpha.size(), 1u);
  img->OutputMask = 2;
  img->MouseEvent(1, 0, 10, 10);
  img->Draw(nullptr, 1);
  EXPECT_EQ(anim->drawnAlpha.size(), 1u);
}

TEST_F(ImageLibTest, NamesOnlyRecordsAndRestoreReplays) {
  SystemConfig().NamesOnlyMode = 1;
  EXPECT_TRUE(img->LoadImages("pic.b"));
  EXPECT_TRUE(img->LoadImageEntry(3, "entry.png", false));
  img->Enable();
  img->SetState("*OffMouse", true);
  EXPECT_TRUE(anim->loads.empty());
  EXPECT_EQ(anim->selects, 0);
  EXPECT_EQ(img->RememberedState(), "*OffMouse");
  SystemConfig().NamesOnlyMode = 0;
  img->RestoreState();
  EXPECT_EQ(anim->loads, std::vector<std::string>{"pic.b"});
  EXPECT_EQ(img->GetImageEntryName(3), "entry.png");
  EXPECT_TRUE(img->GetEnabled());
  EXPECT_EQ(anim->motion, 2);

  // A fresh object restores to itself.
  img->Reset();
  img->RestoreState();
  EXPECT_FALSE(img->Visible());
  EXPECT_EQ(img->Names()[0], "");
}

}  // namespace
}  // namespace kel
