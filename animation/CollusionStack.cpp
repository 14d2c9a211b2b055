/*
 * Collects the hit areas an animation declares into a fixed-capacity stack and tests points
 * against them. Areas without a picture use the quad shape test. Areas with a picture cross the
 * point's row with the quad's four edges and take the leftmost and rightmost crossings. Texture
 * coordinates are interpolated between those crossings, and the alpha of that pixel decides the
 * hit. HitList re-sorts its index order by depth only after a Push or Reset, and reuses the order
 * otherwise.
 */
#include "animation/CollusionStack.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/MiscMath.h"
#include "graphics/ARGB8888.h"

namespace kel {

namespace {

struct Crossing {
  float x, u, v;
};

// Each edge spanning row py gives x, u and v by linear interpolation. Texture coordinates are
// shifted half a pixel and capped to 0..size-0.5 so the sampled pixel stays inside the picture.
bool PixelHit(const THitArea& area, float px, float py) {
  const TARGB8888& picture = *area.Picture;
  float maxU = static_cast<float>(picture.GetWidth()) - 0.5f;
  float maxV = static_cast<float>(picture.GetHeight()) - 0.5f;
  std::array<float, 4> u{}, v{};
  for (size_t i = 0; i < 4; ++i) {
    u[i] = std::min(std::max(area.U[i] + 0.5f, 0.0f), maxU);
    v[i] = std::min(std::max(area.V[i] + 0.5f, 0.0f), maxV);
  }
  bool found = false;
  Crossing left{}, right{};
  auto candidate = [&](Crossing c) {
    if (!found) {
      left = right = c;
      found = true;
      return;
    }
    if (c.x < left.x) left = c;
    if (c.x > right.x) right = c;
  };
  for (size_t i = 0; i < 4; ++i) {
    size_t j = (i + 1) % 4;
    float y0 = area.Y[i], y1 = area.Y[j];
    float r0 = std::round(y0), r1 = std::round(y1);
    // An edge lying flat on the point's row adds both its ends, because interpolating along it
    // would divide by zero.
    if (r0 == r1 && r0 == py) {
      candidate({area.X[i], u[i], v[i]});
      candidate({area.X[j], u[j], v[j]});
      continue;
    }
    if (y0 == y1 || py < std::min(y0, y1) || py > std::max(y0, y1)) continue;
    float t = (py - y0) / (y1 - y0);
    candidate({area.X[i] + (area.X[j] - area.X[i]) * t, u[i] + (u[j] - u[i]) * t, v[i] + (v[j] - v[i]) * t});
  }
  if (!found || px < left.x || px > right.x) return false;
  // A zero-width span, such as one from a single crossing, samples the left crossing.
  float t = right.x > left.x ? (px - left.x) / (right.x - left.x) : 0.0f;
  float tu = left.u + (right.u - left.u) * t;
  float tv = left.v + (right.v - left.v) * t;
  // The adjusted coordinates are truncated: rounding them again would move every point half a
  // pixel on and push the capped last column and row off the picture.
  return (picture.GetPixel(std::floor(tu), std::floor(tv)) >> 24) >= 128;
}

}  // namespace

bool HitAreaContains(const THitArea& area, float x, float y) {
  if (area.Picture == nullptr) return PointInQuad(area.X, area.Y, y, x);  // the point is (x, y) as (A, B)
  return PixelHit(area, x, y);
}

TCollusionStack::TCollusionStack(int32_t capacity)
    : areas_(static_cast<size_t>(std::max(capacity, 0))), order_(areas_.size()) {}

void TCollusionStack::Reset() {
  count_ = 0;
  resort_ = true;
}

void TCollusionStack::Push(const THitArea& area) {
  // Pushes past capacity are dropped, so count_ never exceeds the size of order_ or areas_.
  if (count_ >= Capacity()) return;
  areas_[static_cast<size_t>(count_++)] = area;
  resort_ = true;
}

std::vector<const THitArea*> TCollusionStack::HitList(float x, float y) {
  if (resort_) {
    // Indices are rebuilt before sorting so that the sort sees declaration order.
    for (int32_t i = 0; i < count_; ++i) order_[static_cast<size_t>(i)] = i;
    // A stable neighbour exchange: equal depths keep the order they were declared in.
    std::stable_sort(order_.begin(), order_.begin() + count_, [&](int32_t a, int32_t b) {
      return areas_[static_cast<size_t>(a)].Depth > areas_[static_cast<size_t>(b)].Depth;
    });
    resort_ = false;
  }
  std::vector<const THitArea*> hits;
  for (int32_t i = 0; i < count_; ++i) {
    const THitArea& area = areas_[static_cast<size_t>(order_[static_cast<size_t>(i)])];
    if (HitAreaContains(area, x, y)) hits.push_back(&area);
  }
  return hits;
}

}  // namespace kel
