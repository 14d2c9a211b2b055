/*
 * Owns a context's named objects in insertion order and runs every walk over them through the
 * nested Walk guard. A Walk copies the object pointers into a list kept for its nesting depth and
 * raises walking_. DeleteObject takes an object out of objects_ at once, but while a walk runs,
 * Unlist parks it in doomed_, where Gone lets walks skip it, until the outermost Walk frees it.
 * Look-ups compare case-folded names behind a hash check and memoise hits in nameCache_, which
 * deletion clears. Input walks go front to back through the cached PriorityOrder and MapPoint; the
 * cursor moves choose among candidates collected from certain object types.
 */
#include "scene/KelObjectManager.h"

#include <cmath>
#include <cstdlib>

#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"

namespace kel {

// One walk: the objects it visits, fixed at its start, and the keeping of deleted objects
// alive until the outermost walk ends (also when a callback throws).
class TKelObjectManager::Walk {
 public:
  explicit Walk(TKelObjectManager& manager) : manager_(manager) {
    // A list is made the first time a depth is reached and reused by every later walk at that
    // depth.
    if (manager_.walkLists_.size() <= static_cast<size_t>(manager_.walking_)) manager_.walkLists_.emplace_back();
    list_ = &manager_.walkLists_[static_cast<size_t>(manager_.walking_)];
    // Pointers left by the previous walk at this depth are dropped before this one fills the list.
    list_->clear();
    ++manager_.walking_;
  }
  ~Walk() {
    // The list is emptied before the count drops, so the depth slot is free for the next walk.
    list_->clear();
    if (--manager_.walking_ > 0) return;
    // Freed after the count is down: a destructor that deletes further objects frees them at once.
    std::vector<std::unique_ptr<TKelObjectDataCustom>> dead;
    // The doomed objects die when dead goes out of scope, after walking_ is 0. Any object their
    // destructors delete goes through Unlist with no walk running and is freed at once.
    dead.swap(manager_.doomed_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  std::vector<TKelObjectDataCustom*>& List() { return *list_; }
  // The objects in list order.
  std::vector<TKelObjectDataCustom*>& All() {
    // Appends to a list the constructor has already emptied; objects added later in the walk are
    // not in it.
    for (auto& o : manager_.objects_) list_->push_back(o.get());
    return *list_;
  }
  // The objects in priority order.
  std::vector<TKelObjectDataCustom*>& ByPriority() {
    // Same as All, but through the cached priority order, highest priority first.
    for (size_t i : manager_.PriorityOrder()) list_->push_back(manager_.objects_[i].get());
    return *list_;
  }

 private:
  TKelObjectManager& manager_;
  std::vector<TKelObjectDataCustom*>* list_;
};

// A linear search; doomed_ only holds anything while a walk runs.
bool TKelObjectManager::Gone(const TKelObjectDataCustom* object) const {
  for (const auto& d : doomed_)
    if (d.get() == object) return true;
  return false;
}

void TKelObjectManager::Unlist(std::unique_ptr<TKelObjectDataCustom> object) {
  // With no walk running, the parameter owns the object and frees it when this call returns.
  if (walking_ > 0) doomed_.push_back(std::move(object));
}

bool TKelObjectManager::AddObject(std::unique_ptr<TKelObjectDataCustom> object) {
  // An empty name never matches in IndexOf, so any number of empty-named objects can be added.
  if (!object || IndexOf(object->Name()) >= 0) return false;
  objects_.push_back(std::move(object));
  // A new object changes the list size, which PriorityOrder also notices; the flag makes it
  // recheck priorities.
  resort_ = true;
  return true;
}

int TKelObjectManager::IndexOf(std::string_view name) const {
  if (name.empty()) return -1;
  const std::string folded = CaseFold(name);
  // The stored hash skips most objects before the folded names are compared.
  const uint32_t hash = StringHash(folded);
  for (size_t i = 0; i < objects_.size(); ++i) {
    const TKelObjectDataCustom& o = *objects_[i];
    if (o.NameHash() == hash && CaseFold(o.Name()) == folded) {
      // The hit's address goes into the memo under the folded name; only DeleteObject and Clear
      // empty it.
      nameCache_.Add(folded, reinterpret_cast<uintptr_t>(&o));
      return static_cast<int>(i);
    }
  }
  return -1;
}

TKelObjectDataCustom* TKelObjectManager::FindObject(std::string_view name) const {
  if (name.empty()) return nullptr;
  // A cached 0 is the default meaning not found, so only a real hit skips the scan.
  if (uintptr_t hit = nameCache_.GetValue(CaseFold(name), 0)) return reinterpret_cast<TKelObjectDataCustom*>(hit);
  const int i = IndexOf(name);
  return i < 0 ? nullptr : objects_[static_cast<size_t>(i)].get();
}

bool TKelObjectManager::DeleteObject(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  // Clearing the memo stops FindObject from returning the deleted object's address.
  nameCache_.Clear();
  resort_ = true;
  // Take it out of the list before it dies, so its destructor never sees itself listed.
  std::unique_ptr<TKelObjectDataCustom> doomed = std::move(objects_[static_cast<size_t>(i)]);
  // Erasing shifts later objects down, so indices taken before this call no longer match.
  objects_.erase(objects_.begin() + i);
  Unlist(std::move(doomed));
  return true;
}

void TKelObjectManager::Clear() {
  std::vector<std::unique_ptr<TKelObjectDataCustom>> doomed;
  // objects_ is emptied before any destructor runs, so no destructor sees the old list.
  doomed.swap(objects_);
  nameCache_.Clear();
  resort_ = true;
  for (auto& o : doomed) Unlist(std::move(o));
  doomed.clear();
  // With 0 and 0, SetKeyWeights falls back to weights 1 and 10.
  SetKeyWeights(0, 0);
  SetCamera(0, 0, 1, 1, 0);
}

void TKelObjectManager::RestoreAll() {
  Walk walk(*this);
  // Objects deleted by an earlier RestoreState in this walk are skipped.
  for (TKelObjectDataCustom* o : walk.All())
    if (!Gone(o)) o->RestoreState();
  resort_ = true;
}

void TKelObjectManager::SetCamera(float x, float y, float scaleX, float scaleY, float angle) {
  cameraX_ = x;
  cameraY_ = y;
  cameraScaleX_ = scaleX;
  cameraScaleY_ = scaleY;
  cameraAngle_ = angle;
}

void TKelObjectManager::SetKeyWeights(int along, int across) {
  // Weights below 1 become 1 along the move and 10 across it.
  weightAlong_ = along < 1 ? 1 : along;
  weightAcross_ = across < 1 ? 10 : across;
}

bool TKelObjectManager::InSet(const TKelObjectDataCustom& object, uint16_t categories) {
  const uint8_t c = object.DrawCategory();
  // Bit c of categories admits draw category c; a category of 16 or more is never admitted.
  // Example: kSceneCategories admits 1 to 11 but not 0.
  return c < 16 && (categories >> c) & 1;
}

const std::vector<size_t>& TKelObjectManager::PriorityOrder() {
  const size_t n = objects_.size();
  // A change in size forces a re-sort and makes the priority comparison count as changed.
  bool changed = order_.size() != n;
  if (changed) {
    order_.resize(n);
    priorities_.resize(n);
    resort_ = true;
  }
  if (!resort_) return order_;
  resort_ = false;
  // The sort depends on the priorities alone, so when none changed (the usual frame, as
  // every update flags a re-sort) the last order stands.
  for (size_t i = 0; i < n; ++i) {
    const int priority = objects_[i]->GetPriority();
    // The cached priorities are refreshed even when the order ends up unchanged.
    changed = changed || priority != priorities_[i];
    priorities_[i] = priority;
  }
  if (!changed) return order_;
  for (size_t i = 0; i < n; ++i) order_[i] = i;
  // Selection sort, taking among equals the entry nearest the end of the unsorted part:
  // scripts rely on that order among objects at one depth.
  for (size_t p = 0; p + 1 < n; ++p) {
    // Example: priorities 5, 5, 3 for objects 0, 1, 2 sort to 1, 0, 2, so the later-added object
    // comes first among equals, because a swap happens only on strictly greater.
    size_t best = n - 1;
    for (size_t q = n - 1; q-- > p;)
      if (priorities_[order_[q]] > priorities_[order_[best]]) best = q;
    std::swap(order_[p], order_[best]);
  }
  return order_;
}

TKelObjectManager::Point TKelObjectManager::MapPoint(TKelObjectDataCustom& o, int x, int y) {
  // Priority 1000 and above marks screen-space objects, as Draw also treats them.
  if (o.GetPriority() >= 1000) return {x, y};
  const float cx = static_cast<float>(SystemConfig().ScreenWidth) / 2.0f;
  const float cy = static_cast<float>(SystemConfig().ScreenHeight) / 2.0f;
  float sx = o.ScaleX(), sy = o.ScaleY();
  // A scale below 0.0001 is raised to 0.001, so the division below stays finite.
  if (sx < 0.0001f) sx = 0.001f;
  if (sy < 0.0001f) sy = 0.001f;
  float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
  // The offset from the screen centre is rotated through the object's Rotate with its angle
  // negated.
  o.Rotate(-o.Angle(), dx, dy);
  // Example: on an 800 x 600 screen, x 500 with scale 2, angle 0 and offset 0 gives 100 / 2 + 400
  // = 450.
  return {ToInt(dx / sx + cx + o.OffsetX()), ToInt(dy / sy + cy + o.OffsetY())};
}

int TKelObjectManager::ToInt(float v) {
  // Far-off points (a huge offset or a near-zero scale) stay far off instead of wrapping.
  if (!(v > -2147483520.0f)) return INT32_MIN;
  if (v >= 2147483520.0f) return INT32_MAX;
  return static_cast<int>(v);
}

void TKelObjectManager::UpdateAll(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed, uint16_t categories) {
  Walk walk(*this);
  for (TKelObjectDataCustom* object : walk.All()) {
    if (Gone(object)) continue;
    TKelObjectDataCustom& o = *object;
    if (!InSet(o, categories)) continue;
    // The camera transform is set on each object before its Update, every frame.
    o.SetTransform(cameraX_, cameraY_, cameraScaleX_, cameraScaleY_, cameraAngle_);
    o.Update(target, eventMask, elapsed);
  }
  // Updates may change priorities, so the next priority walk checks them again.
  resort_ = true;
}

void TKelObjectManager::Draw(TARGB8888CellDraw* target, uint32_t layerMask, bool drawFixed, uint16_t categories) {
  Walk walk(*this);
  for (TKelObjectDataCustom* object : walk.All()) {
    if (Gone(object)) continue;
    TKelObjectDataCustom& o = *object;
    if (!InSet(o, categories)) continue;
    // Camera-space objects are always drawn; screen-space ones only when drawFixed is set, with an
    // identity transform that is restored to the camera's afterwards.
    if (o.GetPriority() < 1000) {
      o.SetTransform(cameraX_, cameraY_, cameraScaleX_, cameraScaleY_, cameraAngle_);
      o.Draw(target, layerMask);
    } else if (drawFixed) {
      o.SetTransform(0, 0, 1, 1, 0);
      o.Draw(target, layerMask);
      o.SetTransform(cameraX_, cameraY_, cameraScaleX_, cameraScaleY_, cameraAngle_);
    }
  }
}

void TKelObjectManager::MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y, uint16_t categories) {
  Walk walk(*this);
  // Once a blocking object is hit, each object after it gets the point (65536, 65536) instead of
  // the real one, so it still gets the event but away from the cursor.
  bool live = true;
  for (TKelObjectDataCustom* object : walk.ByPriority()) {
    if (Gone(object)) continue;
    TKelObjectDataCustom& o = *object;
    if (!InSet(o, categories)) continue;
    const Point p = live ? MapPoint(o, x, y) : Point{65536, 65536};
    o.MouseEvent(eventMask, buttons, p.x, p.y);
    // The callback may have deleted the object, so it is tested again before HitTest.
    if (!Gone(object) && o.BlocksBelow() && o.HitTest(eventMask, p.x, p.y)) live = false;
  }
}

TKelObjectDataCustom* TKelObjectManager::ClickAt(uint32_t eventMask, int x, int y, uint16_t categories,
                                                 uint8_t category) {
  Walk walk(*this);
  bool live = true;
  TKelObjectDataCustom* result = nullptr;
  for (TKelObjectDataCustom* object : walk.ByPriority()) {
    if (Gone(object)) continue;
    TKelObjectDataCustom& o = *object;
    if (!InSet(o, categories)) continue;
    const Point p = live ? MapPoint(o, x, y) : Point{65536, 65536};
    // A later match in the walk replaces an earlier one, and only while the point is still live.
    if (o.Click(eventMask, p.x, p.y) && live && o.DrawCategory() == category) result = &o;
    if (!Gone(object) && o.BlocksBelow() && o.HitTest(eventMask, p.x, p.y)) live = false;
  }
  // A later callback may have deleted the chosen object during the walk.
  return result && !Gone(result) ? result : nullptr;
}

std::vector<TKelObjectDataCustom*> TKelObjectManager::HitTest(uint32_t eventMask, int x, int y, uint16_t categories) {
  Walk walk(*this);
  std::vector<TKelObjectDataCustom*> hits;
  for (TKelObjectDataCustom* object : walk.ByPriority()) {
    if (Gone(object)) continue;
    TKelObjectDataCustom& o = *object;
    if (!InSet(o, categories)) continue;
    const Point p = MapPoint(o, x, y);
    // HitTest may delete the object itself, so Gone is tested after it.
    if (!o.HitTest(eventMask, p.x, p.y) || Gone(object)) continue;
    hits.push_back(&o);
    if (o.BlocksBelow()) break;
  }
  // Removes hits that later HitTest callbacks in this walk deleted.
  std::erase_if(hits, [this](TKelObjectDataCustom* o) { return Gone(o); });
  return hits;
}

std::vector<TKelObjectManager::Candidate> TKelObjectManager::CursorCandidates(uint32_t eventMask, int width,
                                                                              int height) {
  Walk walk(*this);
  std::vector<Candidate> out;
  for (TKelObjectDataCustom* o : walk.All()) {
    if (Gone(o)) continue;
    switch (o->TypeCode()) {
      // Only objects with one of these type codes can hold the keyboard cursor.
      case 6: case 7: case 8: case 19: case 20: break;
      default: continue;
    }
    TKelObjectDataCustom::CursorTarget t;
    if (!o->GetCursorTarget(eventMask, t)) continue;
    // Targets on the edges 0, width and height still count as inside.
    if (t.x < 0 || t.x > width || t.y < 0 || t.y > height) continue;
    out.push_back({t.x, t.y, t.tab});
  }
  return out;
}

TKelObjectManager::Point TKelObjectManager::MoveCursorByKey(int x, int y, int dirX, int dirY, uint32_t eventMask,
                                                            int width, int height) {
  const std::vector<Candidate> c = CursorCandidates(eventMask, width, height);
  if (c.empty()) return {x, y};
  // The weight for the axis of the move applies to that axis; by default 1 along it and 10 across
  // it, so sideways distance costs ten times as much.
  const int64_t wX = dirX != 0 ? weightAlong_ : weightAcross_;
  const int64_t wY = dirY != 0 ? weightAlong_ : weightAcross_;
  // 65536 means nothing chosen yet; a candidate scoring 65536 or more is never chosen.
  int64_t best = 65536;
  Point result{x, y};
  for (const Candidate& k : c) {
    const int64_t ax = int64_t{k.x} - x, ay = int64_t{k.y} - y;
    // A candidate within 3 pixels on both axes is the one the cursor is on.
    if (std::llabs(ax) < 4 && std::llabs(ay) < 4) continue;
    // A candidate behind the direction on either axis is passed over.
    if (ax * dirX < 0 || ay * dirY < 0) continue;
    // A candidate less than 4 pixels ahead along the move is passed over.
    if (std::llabs(ax * dirX + ay * dirY) < 4) continue;
    // A candidate within 2 pixels of the cursor's row or column scores a quarter of its plain
    // distance. Example: moving right to (+40, +1) scores 41 / 4 = 10, ahead of its weighted score
    // 40 + 10 = 50.
    const bool inLine = (dirX != 0 && std::llabs(ay) < 3) || (dirY != 0 && std::llabs(ax) < 3);
    if (inLine && (std::llabs(ax) + std::llabs(ay)) / 4 < best) {
      best = (std::llabs(ax) + std::llabs(ay)) / 4;
      result = {k.x, k.y};
    }
    // Example: moving right to (+40, +20) scores 40 * 1 + 20 * 10 = 240.
    const int64_t score = std::llabs(ax) * wX + std::llabs(ay) * wY;
    if (score < best) {
      best = score;
      result = {k.x, k.y};
    }
  }
  if (best == 65536) {
    // Nothing lies that way: the nearest candidate at all, unless the cursor is on it.
    for (const Candidate& k : c) {
      const int64_t score = std::llabs(int64_t{k.x} - x) * wX + std::llabs(int64_t{k.y} - y) * wY;
      if (score < best) {
        best = score;
        result = {k.x, k.y};
      }
    }
    // A nearest candidate scoring under 50 counts as the one the cursor is on, so the cursor
    // stays.
    if (best < 50) return {x, y};
  }
  return result;
}

TKelObjectManager::Point TKelObjectManager::MoveCursorByTab(int x, int y, int step, uint32_t eventMask, int width,
                                                            int height) {
  std::vector<Candidate> c = CursorCandidates(eventMask, width, height);
  if (c.empty()) return {x, y};
  const int n = static_cast<int>(c.size());
  // Bubble sort swapping only on strictly greater, so equal tab numbers keep list order.
  for (int i = 0; i + 1 < n; ++i)
    for (int j = 0; j + 1 < n - i; ++j)
      if (c[static_cast<size_t>(j)].tab > c[static_cast<size_t>(j) + 1].tab)
        std::swap(c[static_cast<size_t>(j)], c[static_cast<size_t>(j) + 1]);
  // at indexes the sorted candidates.
  auto at = [&](int i) -> const Candidate& { return c[static_cast<size_t>(i)]; };
  int current = -1;
  // The first sorted candidate within 1 pixel on both axes is the current one.
  for (int i = 0; i < n && current < 0; ++i)
    if (std::llabs(int64_t{at(i).x} - x) < 2 && std::llabs(int64_t{at(i).y} - y) < 2) current = i;
  // Off every candidate, or with only one, the cursor goes to the nearest by straight-line
  // distance cut to whole pixels; the first of equal distances wins.
  if (current < 0 || n == 1) {
    int64_t best = 0xFFFFFF;
    Point result{x, y};
    for (int i = 0; i < n; ++i) {
      const double dx = double(at(i).x) - x, dy = double(at(i).y) - y;
      const int64_t d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
      if (d < best) {
        best = d;
        result = {at(i).x, at(i).y};
      }
    }
    return result;
  }
  const int sign = step < 0 ? -1 : 1;
  // Example: from tab 203, a step of +100 walks forward, wrapping, to the first tab outside
  // 200..299, say 301. Among that group, 301 and 305 both lie 2 from 3, and 301 wins because only
  // a strictly smaller distance replaces the best.
  if (step == 100 || step == -100) {
    const int group = at(current).tab / 100;
    int index = current, found = -1;
    for (int k = 0; k < n; ++k) {
      index = (index + sign + n) % n;
      if (at(index).tab / 100 != group) {
        found = index;
        break;
      }
    }
    // With every candidate in one group, a group step becomes a single step that way.
    if (found < 0) return MoveCursorByTab(x, y, sign, eventMask, width, height);
    const int otherGroup = at(found).tab / 100;
    const int here = at(current).tab % 100;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < n; ++i) {
      if (at(i).tab / 100 != otherGroup) continue;
      const int d = std::abs(at(i).tab % 100 - here);
      if (best < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    return {at(best).x, at(best).y};
  }
  // The double modulo keeps negative steps in range. Example: 5 candidates, current 0, step -1
  // gives (-1 % 5 + 5) % 5 = 4.
  const int index = static_cast<int>(((int64_t{current} + step) % n + n) % n);
  return {at(index).x, at(index).y};
}

}  // namespace kel
