/*
 * Orders, compares and transforms logged draw commands. TDrawLogStack collects records, sorts them
 * stably by Order1 ascending, then Order2 descending, then Sequence, and compares two logs record
 * by record. TCellDrawTransformStack keeps nested transforms. Push folds a record's offsets,
 * scales, rotation and colours into a new top entry. Apply carries the top entry onto a record's
 * corners about the frame centre, so SetFrameSize must come before Apply. ProjectPerspective then
 * divides the corners by depth and reports whether the record is dropped by depth or culling.
 */
#include "graphics/DrawLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ArgbColor.h"
#include "graphics/QuadRenderer.h"

namespace kel {

bool SameCommand(const TDrawCommand& a, const TDrawCommand& b) {
  // Only the bytes before PlayPosition1 count, so fields from there on never make two records
  // differ.
  return std::memcmp(&a, &b, offsetof(TDrawCommand, PlayPosition1)) == 0;
}

int CompareCommands(const TDrawCommand& a, const TDrawCommand& b) {
  const int32_t primary = SaturatingTrunc(double(a.Order1) - double(b.Order1));
  if (primary != 0) return primary;
  // The Order2 difference is taken times 100 before truncation. Values 0.5 and 0.505 give -0.5,
  // which truncates to 0, so they tie and Sequence decides.
  const int32_t secondary = SaturatingTrunc((double(b.Order2) - double(a.Order2)) * 100.0);
  if (secondary != 0) return secondary;
  return a.Sequence < b.Sequence ? -1 : (a.Sequence > b.Sequence ? 1 : 0);
}

size_t TDrawLogStack::Add(const TDrawCommand& command) {
  // Capacity grows in steps of 64 records: a full 64 reserves 128.
  if (items_.size() == items_.capacity()) items_.reserve((items_.size() / 64 + 1) * 64);
  items_.push_back(command);
  return items_.size() - 1;
}

void TDrawLogStack::Sort() {
  // Bottom-up merge: the right run's record goes first only when it compares strictly
  // before the left one, so equal records keep their logging order.
  const size_t n = items_.size();
  if (n < 2) return;
  scratch_.resize(n);
  std::vector<TDrawCommand>* from = &items_;
  std::vector<TDrawCommand>* to = &scratch_;
  // Each pass merges neighbouring runs of width 1, 2, 4 and so on, copying from one buffer into
  // the other.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) (*to)[k++] = CompareCommands((*from)[i], (*from)[j]) > 0 ? (*from)[j++] : (*from)[i++];
      while (i < mid) (*to)[k++] = (*from)[i++];
      while (j < hi) (*to)[k++] = (*from)[j++];
    }
    std::swap(from, to);
  }
  // After the last swap the sorted data sit in *from. When that is scratch_, the vectors are
  // swapped so items_ holds the result.
  if (from != &items_) items_.swap(scratch_);
}

bool TDrawLogStack::SameAs(const TDrawLogStack& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!SameCommand(items_[i], other.items_[i])) return false;
  }
  return true;
}

TCellDrawTransformStack::TCellDrawTransformStack() { Reset(); }

void TCellDrawTransformStack::SetFrameSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
}

void TCellDrawTransformStack::Reset() {
  count_ = 0;
  entries_[0] = Entry{};
}

namespace {

// Colours and blending of a record combined with an entry: saturating add, product div 255,
// alpha product, the record's mode unless it is 1, its filter unless it is 0.
void Combine(const TCellDrawTransformStack::Entry& t, int32_t& mode, int32_t& filter, int32_t& alpha,
             uint32_t& add, uint32_t& mul) {
  add = ArgbAddSaturate(add & 0xFFFFFF, t.AddColor & 0xFFFFFF) & 0xFFFFFF;
  mul = ArgbMultiply(mul & 0xFFFFFF, t.MulColor & 0xFFFFFF) & 0xFFFFFF;
  // For example, alpha 128 under an entry alpha of 128 gives 128 x 128 / 255 = 64.
  alpha = static_cast<int32_t>(static_cast<int64_t>(alpha) * t.Alpha / 255);
  if (mode == 1) mode = t.Mode;
  if (filter == 0) filter = t.Filter;
}

}  // namespace

void TCellDrawTransformStack::Push(TDrawCommand& r) {
  // A push past kEntries - 1 nested entries is dropped.
  if (count_ >= kEntries - 1) return;
  const Entry& t = entries_[count_];
  Entry e;
  e.OffsetX = t.OffsetX + r.OffsetX();
  e.OffsetY = t.OffsetY + r.OffsetY();
  e.OffsetZ = t.OffsetZ + r.OffsetZ();
  e.ScaleX = t.ScaleX * r.ScaleX();
  e.ScaleY = t.ScaleY * r.ScaleY();
  e.ScaleZ = t.ScaleZ * r.ScaleZ();
  e.Rotation = t.Rotation + r.Rotation();
  // The record's own blending is taken first, then combined with the parent entry, so nested alpha
  // and colours accumulate.
  e.Mode = r.Mode;
  e.Filter = r.Filter;
  e.Alpha = r.Alpha;
  e.AddColor = r.AddColor;
  e.MulColor = r.MulColor;
  Combine(t, e.Mode, e.Filter, e.Alpha, e.AddColor, e.MulColor);
  entries_[++count_] = e;
}

void TCellDrawTransformStack::Pop() {
  if (count_ > 0) --count_;
}

void TCellDrawTransformStack::Apply(TDrawCommand& r) {
  if (count_ == 0) return;
  const Entry& t = entries_[count_];
  const float cx = float(width_) / 2, cy = float(height_) / 2;
  // Sine and cosine are recomputed only when the angle changes. Rotation is in turns: 0.25 is a
  // quarter turn.
  if (t.Rotation != 0 && t.Rotation != cachedAngle_) {
    cachedAngle_ = t.Rotation;
    const double a = double(t.Rotation) * 2 * M_PI;
    cachedSin_ = float(std::sin(a));
    cachedCos_ = float(std::cos(a));
  }
  const bool scaled = !(t.ScaleX == 1 && t.ScaleY == 1 && t.ScaleZ == 1);
  for (int k = 0; k < 4; ++k) {
    float x = r.X[k] + t.OffsetX, y = r.Y[k] + t.OffsetY;
    // Z only gets the offset: ScaleZ and rotation leave it alone.
    r.Z[k] += t.OffsetZ;
    if (t.Rotation != 0) {
      // The offset is added first, then the corner is rotated about the frame centre and scaled
      // about the same centre.
      const float dx = x - cx, dy = y - cy;
      x = cachedCos_ * dx + cachedSin_ * dy + cx;
      y = -cachedSin_ * dx + cachedCos_ * dy + cy;
    }
    if (scaled) {
      x = (x - cx) * t.ScaleX + cx;
      y = (y - cy) * t.ScaleY + cy;
    }
    r.X[k] = x;
    r.Y[k] = y;
  }
  Combine(t, r.Mode, r.Filter, r.Alpha, r.AddColor, r.MulColor);
}

bool ProjectPerspective(TDrawCommand& r, float cx, float cy) {
  const int count = r.Count == 3 ? 3 : 4;
  int near = 0;
  for (int k = 0; k < count; ++k) {
    // A depth of exactly 1000 gives a factor of 1, so the corner is left unchanged.
    if (r.Z[k] == 1000.0f) continue;
    float z = r.Z[k];
    // A depth below 10, or NaN, is clamped to 10 and counts as near. At z 500 the factor is 2, so
    // a corner 100 right of the centre moves to 200.
    if (!(z >= 10.0f)) {
      z = 10.0f;
      ++near;
    }
    const float f = 1000.0f / z;
    r.X[k] = (r.X[k] - cx) * f + cx;
    r.Y[k] = (r.Y[k] - cy) * f + cy;
  }
  // Returns true when every corner is near. With Cull 1 it also returns true when triangle 0-1-2
  // or 0-2-3 has negative signed area, and with Cull 2 when either has positive area. Cull 0 or
  // any other value gives false.
  if (near == count) return true;
  if (r.Cull == 0) return false;
  auto winding = [&](int a, int b, int c) {
    return (r.X[b] - r.X[a]) * (r.Y[c] - r.Y[a]) - (r.Y[b] - r.Y[a]) * (r.X[c] - r.X[a]);
  };
  const float w1 = winding(0, 1, 2);
  const float w2 = count == 4 ? winding(0, 2, 3) : 0.0f;
  if (r.Cull == 1) return w1 < 0 || w2 < 0;
  if (r.Cull == 2) return w1 > 0 || w2 > 0;
  return false;
}

}  // namespace kel
