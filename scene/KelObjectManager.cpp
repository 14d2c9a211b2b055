#include "scene/KelObjectManager.h"

#include "foundation/CaseFold.h"
#include "foundation/TextRoutines.h"

namespace kel {

bool TKelObjectManager::AddObject(std::unique_ptr<TKelObjectDataCustom> object) {
  if (!object || IndexOf(object->Name()) >= 0) return false;
  objects_.push_back(std::move(object));
  return true;
}

int TKelObjectManager::IndexOf(std::string_view name) const {
  if (name.empty()) return -1;
  const std::string folded = CaseFold(name);
  const uint32_t hash = StringHash(folded);
  for (size_t i = 0; i < objects_.size(); ++i) {
    const TKelObjectDataCustom& o = *objects_[i];
    if (o.NameHash() == hash && CaseFold(o.Name()) == folded) return static_cast<int>(i);
  }
  return -1;
}

TKelObjectDataCustom* TKelObjectManager::FindObject(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : objects_[static_cast<size_t>(i)].get();
}

bool TKelObjectManager::DeleteObject(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  // Take it out of the list before it dies, so its destructor never sees itself listed.
  std::unique_ptr<TKelObjectDataCustom> doomed = std::move(objects_[static_cast<size_t>(i)]);
  objects_.erase(objects_.begin() + i);
  return true;
}

void TKelObjectManager::Clear() {
  std::vector<std::unique_ptr<TKelObjectDataCustom>> doomed;
  doomed.swap(objects_);
  doomed.clear();
  SetKeyWeights(0, 0);
  SetCamera(0, 0, 1, 1, 0);
}

void TKelObjectManager::RestoreAll() {
  for (auto& o : objects_) o->RestoreState();
}

void TKelObjectManager::SetCamera(float x, float y, float scaleX, float scaleY, float angle) {
  cameraX_ = x;
  cameraY_ = y;
  cameraScaleX_ = scaleX;
  cameraScaleY_ = scaleY;
  cameraAngle_ = angle;
}

void TKelObjectManager::SetKeyWeights(int along, int across) {
  weightAlong_ = along < 1 ? 1 : along;
  weightAcross_ = across < 1 ? 10 : across;
}

bool TKelObjectManager::InSet(const TKelObjectDataCustom& object, uint16_t categories) {
  const uint8_t c = object.DrawCategory();
  return c < 16 && (categories >> c) & 1;
}

std::vector<size_t> TKelObjectManager::PriorityOrder() const {
  const size_t n = objects_.size();
  std::vector<size_t> order(n);
  std::vector<int> priority(n);
  for (size_t i = 0; i < n; ++i) {
    order[i] = i;
    priority[i] = objects_[i]->GetPriority();
  }
  // Selection sort, taking among equals the entry nearest the end of the unsorted part.
  for (size_t p = 0; p + 1 < n; ++p) {
    size_t best = n - 1;
    for (size_t q = n - 1; q-- > p;)
      if (priority[order[q]] > priority[order[best]]) best = q;
    std::swap(order[p], order[best]);
  }
  return order;
}

void TKelObjectManager::UpdateAll(TARGB8888* target, uint32_t eventMask, int elapsed, uint16_t categories) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    TKelObjectDataCustom& o = *objects_[i];
    if (!InSet(o, categories)) continue;
    o.SetTransform(cameraX_, cameraY_, cameraScaleX_, cameraScaleY_, cameraAngle_);
    o.Update(target, eventMask, elapsed);
  }
}

void TKelObjectManager::Draw(TARGB8888* target, uint32_t layerMask, bool drawFixed, uint16_t categories) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    TKelObjectDataCustom& o = *objects_[i];
    if (!InSet(o, categories)) continue;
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
  bool live = true;
  for (size_t i : PriorityOrder()) {
    TKelObjectDataCustom& o = *objects_[i];
    if (!InSet(o, categories)) continue;
    const int px = live ? x : 65536, py = live ? y : 65536;
    o.MouseEvent(eventMask, buttons, px, py);
    if (o.BlocksBelow() && o.HitTest(eventMask, px, py)) live = false;
  }
}

TKelObjectDataCustom* TKelObjectManager::ClickAt(uint32_t eventMask, int x, int y, uint16_t categories,
                                                 uint8_t category) {
  bool live = true;
  TKelObjectDataCustom* result = nullptr;
  for (size_t i : PriorityOrder()) {
    TKelObjectDataCustom& o = *objects_[i];
    if (!InSet(o, categories)) continue;
    const int px = live ? x : 65536, py = live ? y : 65536;
    if (o.Click(eventMask, px, py) && live && o.DrawCategory() == category) result = &o;
    if (o.BlocksBelow() && o.HitTest(eventMask, px, py)) live = false;
  }
  return result;
}

}  // namespace kel
