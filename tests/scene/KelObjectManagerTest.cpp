// The object manager: look-up, priority order, input routing through the camera and
// the keyboard cursor.

#include "scene/KelObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "foundation/SystemData.h"

namespace kel {
namespace {

// A scene object with a square hit area in its own coordinates.
class Probe : public TKelObjectDataCustom {
 public:
  Probe(std::string_view name, int priority, int left = 0, int top = 0, int size = 0, uint8_t type = 6,
        uint8_t category = 1)
      : TKelObjectDataCustom(name, type, category), priority(priority), left(left), top(top), size(size) {}
  int GetPriority() const override { return priority; }
  bool HitTest(uint32_t, int x, int y) override {
    return x >= left && x < left + size && y >= top && y < top + size;
  }
  bool BlocksBelow() const override { return blocks; }
  void MouseEvent(uint32_t, uint32_t, int x, int y) override {
    lastX = x;
    lastY = y;
  }
  bool Click(uint32_t mask, int x, int y) override {
    ++clicks;
    return HitTest(mask, x, y);
  }
  void Draw(TARGB8888CellDraw*, uint32_t) override { drawOrder.push_back(Name()); }
  bool GetCursorTarget(uint32_t, CursorTarget& out) override {
    if (!selectable) return false;
    out = {left, top, tab};
    return true;
  }
  int priority, left, top, size;
  bool blocks = false, selectable = true;
  int tab = 0, lastX = 0, lastY = 0, clicks = 0;
  static inline std::vector<std::string> drawOrder;
};

class ObjectManager : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemConfig().ScreenWidth = 800;
    SystemConfig().ScreenHeight = 600;
  }
  Probe& Add(std::unique_ptr<Probe> p) {
    Probe& ref = *p;
    EXPECT_TRUE(m.AddObject(std::move(p)));
    return ref;
  }
  TKelObjectManager m;
};

TEST_F(ObjectManager, NamesFoldAndTheCacheSurvivesDeletes) {
  Add(std::make_unique<Probe>("Alpha", 0));
  Add(std::make_unique<Probe>("beta", 0));
  EXPECT_FALSE(m.AddObject(std::make_unique<Probe>("ALPHA", 0)));
  EXPECT_FALSE(m.AddObject(nullptr));
  EXPECT_EQ(m.FindObject("alpha"), m.At(0));
  EXPECT_EQ(m.FindObject("BETA"), m.At(1));
  EXPECT_TRUE(m.DeleteObject("Alpha"));
  EXPECT_EQ(m.FindObject("alpha"), nullptr);
  EXPECT_EQ(m.FindObject("beta"), m.At(0));
  EXPECT_FALSE(m.DeleteObject("alpha"));
  EXPECT_EQ(m.FindObject(""), nullptr);
}

TEST_F(ObjectManager, EqualPrioritiesRouteTheClickToTheNearestEndLast) {
  // Overlapping objects: the walk goes by descending priority, each pass of the sort
  // taking among equals the one nearest the end of what is left, and the click lands on
  // the last hit object of the walk.
  struct Row {
    std::vector<int> priorities;
    int expected;  // index of the object that takes the click
  };
  const Row rows[] = {
      {{0, 0, 0}, 1},  // walk 2, 0, 1
      {{0, 5, 0}, 0},  // walk 1, 2, 0
      {{7, 0, 0}, 1},  // walk 0, 2, 1
      {{0, 0, 9}, 1},  // walk 2, 0, 1
  };
  for (const Row& row : rows) {
    TKelObjectManager local;
    std::vector<Probe*> probes;
    for (size_t i = 0; i < row.priorities.size(); ++i) {
      const std::string names[] = {"o0", "o1", "o2"};
      auto p = std::make_unique<Probe>(names[i], row.priorities[i], 0, 0, 100);
      probes.push_back(p.get());
      local.AddObject(std::move(p));
    }
    EXPECT_EQ(local.ClickAt(255, 10, 10, 0xFFE, 1), probes[static_cast<size_t>(row.expected)]);
    const auto hits = local.HitTest(255, 10, 10, 0xFFE);
    ASSERT_EQ(hits.size(), row.priorities.size());
    EXPECT_EQ(hits.back(), probes[static_cast<size_t>(row.expected)]);
  }
}

TEST_F(ObjectManager, PriorityChangesAfterAnUpdateReorderTheWalk) {
  Probe& a = Add(std::make_unique<Probe>("a", 0, 0, 0, 100));
  Probe& b = Add(std::make_unique<Probe>("b", 5, 0, 0, 100));
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &a);  // walk b, a
  a.priority = 9;
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &a);  // no update yet: the old walk stands
  m.UpdateAll(nullptr, 255, 16, 0xFFE);
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &b);  // walk a, b
  m.UpdateAll(nullptr, 255, 16, 0xFFE);
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &b);
  // Same count and priorities, other objects: the walk still follows the list.
  EXPECT_TRUE(m.DeleteObject("b"));
  Probe& c = Add(std::make_unique<Probe>("c", 5, 0, 0, 100));
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &c);  // walk a, c
}

TEST_F(ObjectManager, BlockingObjectsHideWhatLiesBelow) {
  Probe& back = Add(std::make_unique<Probe>("back", 0, 0, 0, 100));
  Probe& front = Add(std::make_unique<Probe>("front", 10, 0, 0, 100));
  front.blocks = true;
  EXPECT_EQ(m.ClickAt(255, 10, 10, 0xFFE, 1), &front);
  EXPECT_EQ(back.clicks, 1);
  m.MouseEvent(255, 0, 20, 30, 0xFFE);
  EXPECT_EQ(front.lastX, 20);
  EXPECT_EQ(back.lastX, 65536);
  EXPECT_EQ(m.HitTest(255, 10, 10, 0xFFE).size(), 1u);
  m.MouseEvent(255, 0, 200, 30, 0xFFE);  // off the blocker: the back object sees the point
  EXPECT_EQ(back.lastX, 200);
}

TEST_F(ObjectManager, InputGoesThroughTheInverseCamera) {
  Probe& scene = Add(std::make_unique<Probe>("scene", 0));
  Probe& fixed = Add(std::make_unique<Probe>("fixed", 1000));
  struct Row {
    float ox, oy, sx, sy, angle;
    int x, y, ex, ey;
  };
  const Row rows[] = {
      {0, 0, 1, 1, 0, 123, 45, 123, 45},
      {10, -20, 1, 1, 0, 100, 100, 110, 80},
      {0, 0, 2, 2, 0, 500, 400, 450, 350},         // zoomed about the screen centre
      {0, 0, 1, 1, 0.25f, 500, 300, 400, 200},     // a quarter turn back about the centre
      {0, 0, 1, 1, 1.0f, 500, 300, 500, 300},      // whole turns do nothing
      {0, 0, 0, 0, 0, 401, 300, 1400, 300},        // scale 0 counts as 0.001
  };
  for (const Row& r : rows) {
    m.SetCamera(r.ox, r.oy, r.sx, r.sy, r.angle);
    m.UpdateAll(nullptr, 255, 0, 0xFFE);
    m.MouseEvent(255, 0, r.x, r.y, 0xFFE);
    EXPECT_EQ(scene.lastX, r.ex) << r.sx << " " << r.angle;
    EXPECT_EQ(scene.lastY, r.ey) << r.sx << " " << r.angle;
    EXPECT_EQ(fixed.lastX, r.x);
    EXPECT_EQ(fixed.lastY, r.y);
  }
}

TEST_F(ObjectManager, DrawsInInsertionOrderAndFixedOnlyOnRequest) {
  Add(std::make_unique<Probe>("a", 5));
  Add(std::make_unique<Probe>("b", 1000));
  Add(std::make_unique<Probe>("c", -3));
  Add(std::make_unique<Probe>("d", 0, 0, 0, 0, 1, 0));  // category 0: never drawn
  Probe::drawOrder.clear();
  m.Draw(nullptr, 255, false, 0xFFE);
  EXPECT_EQ(Probe::drawOrder, (std::vector<std::string>{"a", "c"}));
  Probe::drawOrder.clear();
  m.Draw(nullptr, 255, true, 0xFFE);
  EXPECT_EQ(Probe::drawOrder, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ObjectManager, KeyWeightsDefault) {
  m.SetKeyWeights(0, 0);
  EXPECT_EQ(m.WeightAlong(), 1);
  EXPECT_EQ(m.WeightAcross(), 10);
}

TEST_F(ObjectManager, CursorMovesByDirection) {
  Add(std::make_unique<Probe>("a", 0, 100, 100));
  Add(std::make_unique<Probe>("b", 0, 300, 100));
  Add(std::make_unique<Probe>("c", 0, 100, 300));
  Add(std::make_unique<Probe>("d", 0, 300, 110));
  Add(std::make_unique<Probe>("sys", 0, 500, 500, 0, 1, 0)).selectable = true;  // type 1: never a candidate
  struct Row {
    int x, y, dx, dy, ex, ey;
  };
  const Row rows[] = {
      {100, 100, 1, 0, 300, 100},   // in line wins
      {100, 100, 0, 1, 100, 300},
      {100, 100, -1, 0, 100, 100},  // nothing that way, nearest is under the cursor: stays
      {300, 110, -1, 0, 100, 100},
      {300, 100, 0, 1, 300, 110},
      {200, 200, -1, 0, 100, 100},
  };
  for (const Row& r : rows) {
    const auto p = m.MoveCursorByKey(r.x, r.y, r.dx, r.dy, 255, 800, 600);
    EXPECT_EQ(p.x, r.ex) << r.x << "," << r.y << " " << r.dx << "," << r.dy;
    EXPECT_EQ(p.y, r.ey) << r.x << "," << r.y << " " << r.dx << "," << r.dy;
  }
  TKelObjectManager lone;
  lone.AddObject(std::make_unique<Probe>("only", 0, 50, 50));
  EXPECT_EQ(lone.MoveCursorByKey(50, 50, 1, 0, 255, 800, 600).x, 50);
}

TEST_F(ObjectManager, CursorMovesByTab) {
  const int tabs[] = {101, 2, 1, 102, 3};
  const char* names[] = {"t0", "t1", "t2", "t3", "t4"};
  for (int i = 0; i < 5; ++i) Add(std::make_unique<Probe>(names[i], 0, 10 * (i + 1), 10)).tab = tabs[i];
  struct Row {
    int x, step, ex;
  };
  const Row rows[] = {
      {30, 1, 20},    // tab 1 -> 2
      {50, 1, 10},    // tab 3 -> 101
      {40, 1, 30},    // tab 102 wraps to 1
      {30, -1, 40},   // tab 1 back to 102
      {20, 100, 40},  // group 0 -> group 1, same place in the group: 2 ~ 102
      {10, 100, 30},  // group 1 -> group 0: 101 ~ 1
      {777, 1, 50},   // off every candidate: the nearest
  };
  for (const Row& r : rows) EXPECT_EQ(m.MoveCursorByTab(r.x, 10, r.step, 255, 800, 600).x, r.ex) << r.x << " " << r.step;
}

// An object whose every callback records the visit and then runs the test's change, as a
// script callback may. It records its own end, so the test sees when it is freed.
class Actor : public TKelObjectDataCustom {
 public:
  Actor(std::string_view name, int priority, std::vector<std::string>& log, std::function<void(Actor&)>& change)
      : TKelObjectDataCustom(name, 6, 1), priority_(priority), log_(log), change_(change) {}
  ~Actor() override { log_.push_back("~" + Name()); }
  int GetPriority() const override { return priority_; }
  void Update(TARGB8888CellDraw*, uint32_t, int) override { Visit(); }
  void Draw(TARGB8888CellDraw*, uint32_t) override { Visit(); }
  void MouseEvent(uint32_t, uint32_t, int, int) override { Visit(); }
  bool Click(uint32_t, int, int) override { return Visit(), true; }
  bool HitTest(uint32_t, int, int) override { return Visit(), true; }
  void RestoreState() override { Visit(); }
  bool GetCursorTarget(uint32_t, CursorTarget& out) override {
    Visit();
    out = {10, 10, 0};
    return true;
  }
  // Read after the visit by the walks that go on with the object.
  bool BlocksBelow() const override {
    log_.push_back("blocks " + Name());
    return false;
  }

 private:
  void Visit() {
    log_.push_back(Name());
    change_(*this);
  }
  int priority_;
  std::vector<std::string>& log_;
  std::function<void(Actor&)>& change_;
};

// A callback that deletes objects before and after the current one, the current one itself,
// or everything, and creates objects, in the middle of each walk: every object that was there
// at the start and is still there is visited once, in the walk's order; a deleted one is not
// visited and is freed only when the walk ends; a created one waits for the next walk. Under
// the address sanitizer this also proves that no freed object is touched.
TEST_F(ObjectManager, WalksSurviveCallbacksThatDeleteAndCreate) {
  using Walker = std::function<void(TKelObjectManager&)>;
  const std::pair<const char*, Walker> walks[] = {
      {"update", [](TKelObjectManager& om) { om.UpdateAll(nullptr, 255, 16, TKelObjectManager::kSceneCategories); }},
      {"draw", [](TKelObjectManager& om) { om.Draw(nullptr, 255, true, TKelObjectManager::kSceneCategories); }},
      {"mouse", [](TKelObjectManager& om) { om.MouseEvent(255, 0, 5, 5, TKelObjectManager::kSceneCategories); }},
      {"click", [](TKelObjectManager& om) { om.ClickAt(255, 5, 5, TKelObjectManager::kSceneCategories, 1); }},
      {"hit", [](TKelObjectManager& om) { om.HitTest(255, 5, 5, TKelObjectManager::kSceneCategories); }},
      {"restore", [](TKelObjectManager& om) { om.RestoreAll(); }},
      {"cursor", [](TKelObjectManager& om) { om.MoveCursorByKey(0, 0, 1, 0, 255, 800, 600); }},
  };
  struct Change {
    const char* name;
    std::vector<std::string> deleted;  // by "b" during its visit
    bool clear;
    std::vector<std::string> visited;  // "b" included
  };
  const Change changes[] = {
      {"later ones", {"c", "d"}, false, {"a", "b", "e"}},
      {"an earlier one", {"a"}, false, {"a", "b", "c", "d", "e"}},
      {"itself", {"b"}, false, {"a", "b", "c", "d", "e"}},
      {"everything", {}, true, {"a", "b"}},
  };
  for (const auto& [walkName, walk] : walks) {
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(walkName) + ", " + c.name);
      std::vector<std::string> log;
      std::function<void(Actor&)> change = [](Actor&) {};
      TKelObjectManager om;
      // Priority order and list order agree, so every walk visits a..e in this order.
      const char* names[] = {"a", "b", "c", "d", "e"};
      for (int i = 0; i < 5; ++i) om.AddObject(std::make_unique<Actor>(names[i], 50 - i, log, change));
      int created = 0;
      change = [&](Actor& self) {
        if (self.Name() != "b" || created++) return;
        for (const std::string& name : c.deleted) {
          EXPECT_TRUE(om.DeleteObject(name));
          EXPECT_EQ(om.FindObject(name), nullptr);
        }
        if (c.clear) om.Clear();
        // A nested walk and a new object, then a look-up of the newcomer.
        om.HitTest(255, 5, 5, 0);
        EXPECT_TRUE(om.AddObject(std::make_unique<Actor>("new", 100, log, change)));
        EXPECT_NE(om.FindObject("new"), nullptr);
      };
      walk(om);
      std::vector<std::string> visited, freed;
      bool freedDuringWalk = false;
      for (size_t i = 0; i < log.size(); ++i) {
        const std::string& entry = log[i];
        if (entry.starts_with("~")) {
          freed.push_back(entry.substr(1));
        } else if (!entry.starts_with("blocks ")) {
          visited.push_back(entry);
          freedDuringWalk = freedDuringWalk || !freed.empty();
        }
      }
      EXPECT_EQ(visited, c.visited);
      EXPECT_FALSE(freedDuringWalk);
      std::vector<std::string> expectFreed = c.deleted;
      if (c.clear) expectFreed = {"a", "b", "c", "d", "e"};
      EXPECT_EQ(freed, expectFreed);
      // The next walk sees the newcomer.
      log.clear();
      walk(om);
      EXPECT_NE(std::find(log.begin(), log.end(), "new"), log.end());
    }
  }
}

}  // namespace
}  // namespace kel
