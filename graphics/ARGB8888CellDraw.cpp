/*
 * Records a frame's drawing as TDrawCommand entries; Render then sorts them, runs them through the
 * transform stack and splits each into horizontal bands of kBandRows rows. A band is repainted
 * only when its command list, which carries image stamps, differs from the previous frame's, or
 * when a counter forces it. Callers log with the Draw, Fill and marker methods, call Render once
 * per frame, then present with DrawToDDraw or save with SaveFrameToStream. previous_ and current_
 * hold per-band logs and swap at the end of Render. invalid_, blendIn_ and present_ are per-band
 * counters for forced repaints, blending into the old frame, and presentation. BandWorkers paint
 * bands in parallel, each worker through its own views of the frame, work and level buffers.
 */
#include "graphics/ARGB8888CellDraw.h"

#include <algorithm>
#include <cmath>

#include "graphics/DDDD7.h"
#include "graphics/ImageDrawing.h"
#include "graphics/QuadRenderer.h"

namespace kel {

namespace {

// Set from the user's settings on the main thread; read there when a render starts.
bool g_integerCoordinates = false;

// Kinds drawn as polygons. Only these are moved by Render's offset and scale and by the transform
// stack; blits and markers are not.
bool IsPolygonKind(int32_t kind) {
  return kind == kDrawPolygon || kind == kDrawCrossFade || kind == kDrawEffect2 || kind == kDrawEffect3 ||
         kind == kDrawLevelPolygon;
}

// Any Count but 3 counts as a quad, matching AddRecord's normalisation.
int VertexCount(const TDrawCommand& r) { return r.Count == 3 ? 3 : 4; }

void FillRows(TALSGBitmap& b, int32_t top, int32_t bottom, uint32_t colour) {
  // Rows are clipped to the picture, and each filled row spans the full width.
  for (int32_t y = std::max(top, 0); y < std::min(bottom, b.Height); ++y) std::fill_n(b.Pixel(0, y), b.Width, colour);
}

}  // namespace

void SetIntegerCoordinateDrawing(bool on) { g_integerCoordinates = on; }
bool IntegerCoordinateDrawing() { return g_integerCoordinates; }

TARGB8888CellDraw::TARGB8888CellDraw() {
  // hardware_concurrency may report 0; the clamp turns that into 1 and caps the default at 4.
  SetThreadCount(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
  SetSize(128, 128);
}

TARGB8888CellDraw::~TARGB8888CellDraw() = default;

void TARGB8888CellDraw::SetThreadCount(int threads) {
  threads = std::clamp(threads, 1, 16);
  // The old pool is destroyed before the new one is made. Each thread gets one Views set, so no
  // scratch tables are shared.
  workers_.reset();
  workers_ = std::make_unique<BandWorkers>(threads);
  views_.clear();
  for (int i = 0; i < threads; ++i) views_.push_back(std::make_unique<Views>());
}

void TARGB8888CellDraw::SetSize(int32_t width, int32_t height) {
  // Clamped to 0..kMaxBitmapSide so every buffer accepts the size.
  width_ = std::clamp(width, 0, kMaxBitmapSide);
  height_ = std::clamp(height, 0, kMaxBitmapSide);
  transforms_.SetFrameSize(width_, height_);
  work_.SetSize(width_, height_);
  frame_.SetSize(width_, height_);
  level_.SetSize(width_, height_);
  // The level buffer starts all white, the same state PaintBand restores after a band that used a
  // level.
  if (level_.Bitmap()) level_.Bitmap()->FillRect(0, 0, width_, height_, 0xFFFFFFFF);
  // Ceiling division: if kBandRows were 32, a height of 100 would give 4 bands, the last one 4
  // rows high.
  const size_t bands = static_cast<size_t>((height_ + kBandRows - 1) / kBandRows);
  // Every per-band table is rebuilt for the new count and the pending log is dropped, since old
  // band indices no longer match.
  previous_.assign(bands, {});
  current_.assign(bands, {});
  invalid_.assign(bands, 0);
  blendIn_.assign(bands, 0);
  present_.assign(bands, 0);
  frameLog_.Clear();
}

// Only rows count: the x range is ignored and whole bands are marked.
void TARGB8888CellDraw::InvalidateRect(float, float y1, float, float y2) {
  if (invalid_.empty()) return;
  const int32_t last = int32_t(invalid_.size()) - 1;
  const int32_t from = std::clamp(SaturatingTrunc(double(y1) / kBandRows), 0, last);
  // The end is y2's own band, so a y2 exactly on a boundary also marks the band starting there. A
  // y2 of -kBandRows or less marks nothing.
  const int32_t to = std::clamp(SaturatingTrunc(double(y2) / kBandRows), -1, last);
  for (int32_t b = from; b <= to; ++b) invalid_[b] = 1;
}

void TARGB8888CellDraw::InvalidateAll() { InvalidateRect(0, 0, float(width_), float(height_)); }

void TARGB8888CellDraw::ClearLogs() {
  // previous_ is kept, so the next Render still compares against what was last painted.
  frameLog_.Clear();
  for (auto& band : current_) {
    band.Changed = 0;
    band.Log.Clear();
  }
}

void TARGB8888CellDraw::Reset() {
  frameLog_.Clear();
  // Both frames' logs are emptied and every band is invalidated, so the next Render repaints
  // everything without a blend-in.
  for (auto* logs : {&previous_, &current_}) {
    for (auto& band : *logs) {
      band.Changed = 0;
      band.Log.Clear();
    }
  }
  std::fill(blendIn_.begin(), blendIn_.end(), 0);
  blendInRequest_ = false;
  InvalidateAll();
}

// ---- logging ----

void TARGB8888CellDraw::AddRecord(TDrawCommand r) {
  // A Count outside 3..4 becomes a quad.
  if (r.Count < 3 || r.Count > 4) r.Count = 4;
  const bool marker = r.Kind == kDrawLevel || r.Kind == kDrawResetTransform || r.Kind == kDrawPushTransform ||
                      r.Kind == kDrawPopTransform;
  // Markers carry transform or level data instead of points, so they are always kept. A quad whose
  // four points coincide never enters the log.
  if (!marker && r.Count == 4) {
    bool same = true;
    for (int k = 1; k < 4; ++k) same = same && r.X[k] == r.X[0] && r.Y[k] == r.Y[0];
    if (same) return;
  }
  // These stamps are provisional; Render reads them again after each image's NotifyDraw.
  r.Stamp1 = r.Image ? r.Image->Stamp() : 0;
  r.Stamp2 = r.Image2 ? r.Image2->Stamp() : 0;
  // Sequence is the record's index in the log when it was added.
  r.Sequence = static_cast<int32_t>(frameLog_.Count());
  frameLog_.Add(r);
}

void TARGB8888CellDraw::LogSubdivided(TDrawCommand r, int32_t gridX, int32_t gridY) {
  // Computed in 64 bits, so a large grid cannot overflow before the 16-cell limit is tested.
  const int64_t cells = int64_t{gridX} * gridY;
  // A single cell, more than 16 cells or a triangle is logged whole.
  if (gridX < 1 || gridY < 1 || cells < 2 || cells > 16 || VertexCount(r) != 4) {
    AddRecord(r);
    return;
  }
  const TDrawCommand whole = r;
  // Bilinear point of the quad: s runs from corner 0 to 1 and from 3 to 2, and t runs from edge
  // 0-1 to edge 3-2. So (0,0), (1,0), (1,1) and (0,1) give corners 0 to 3.
  auto corner = [&](const float (&p)[4], float s, float t) {
    return (1 - t) * ((1 - s) * p[0] + s * p[1]) + t * ((1 - s) * p[3] + s * p[2]);
  };
  for (int32_t j = 0; j < gridY; ++j) {
    for (int32_t i = 0; i < gridX; ++i) {
      // With gridX = 2 and gridY = 1, cell i = 1 has s = 0.5, 1, 1, 0.5 and t = 0, 0, 1, 1. That
      // is the right half, with position, depth and both texture coordinates interpolated alike.
      const float s[4] = {float(i) / gridX, float(i + 1) / gridX, float(i + 1) / gridX, float(i) / gridX};
      const float t[4] = {float(j) / gridY, float(j) / gridY, float(j + 1) / gridY, float(j + 1) / gridY};
      for (int k = 0; k < 4; ++k) {
        r.X[k] = corner(whole.X, s[k], t[k]);
        r.Y[k] = corner(whole.Y, s[k], t[k]);
        r.Z[k] = corner(whole.Z, s[k], t[k]);
        r.U[k] = corner(whole.U, s[k], t[k]);
        r.V[k] = corner(whole.V, s[k], t[k]);
        r.U2[k] = corner(whole.U2, s[k], t[k]);
        r.V2[k] = corner(whole.V2, s[k], t[k]);
      }
      AddRecord(r);
    }
  }
}

void TARGB8888CellDraw::DrawQuad(const Polygon2D& p, TARGB8888* image, int32_t filter, int32_t mode,
                                 uint32_t mulColor, uint32_t addColor, int32_t alpha, uint32_t playPosition,
                                 float order2, float order1) {
  // A zero alpha is dropped before logging.
  if (alpha == 0) return;
  TDrawCommand r;
  r.Kind = kDrawPolygon;
  r.Image = image;
  r.Filter = filter;
  r.Mode = mode;
  r.MulColor = mulColor;
  r.AddColor = addColor;
  r.Alpha = alpha;
  r.PlayPosition1 = playPosition;
  r.Order1 = order1;
  r.Order2 = order2;
  r.Count = p.Count;
  for (int k = 0; k < 4; ++k) {
    r.X[k] = p.X[k];
    r.Y[k] = p.Y[k];
    r.U[k] = p.U[k];
    r.V[k] = p.V[k];
    r.U2[k] = p.U2[k];
    r.V2[k] = p.V2[k];
  }
  AddRecord(r);
}

namespace {

TARGB8888CellDraw::Polygon2D RectPolygon2D(float x1, float y1, float x2, float y2, float u1, float v1, float u2,
                                         float v2) {
  TARGB8888CellDraw::Polygon2D p;
  // Corners go (x1, y1), (x2, y1), (x2, y2), (x1, y2), with texture corners in the same order.
  p.X[0] = p.X[3] = x1;
  p.X[1] = p.X[2] = x2;
  p.Y[0] = p.Y[1] = y1;
  p.Y[2] = p.Y[3] = y2;
  p.U[0] = p.U[3] = u1;
  p.U[1] = p.U[2] = u2;
  p.V[0] = p.V[1] = v1;
  p.V[2] = p.V[3] = v2;
  return p;
}

}  // namespace

void TARGB8888CellDraw::DrawImageRect(TARGB8888* image, uint32_t playPosition, float x, float y, float sx1,
                                      float sy1, float sx2, float sy2, float order1, int32_t alpha,
                                      uint32_t addColor, uint32_t mulColor, int32_t mode, int32_t filter) {
  // The destination has the source rectangle's size, so the image is drawn 1:1 at (x, y).
  const Polygon2D p = RectPolygon2D(x, y, x + (sx2 - sx1), y + (sy2 - sy1), sx1, sy1, sx2, sy2);
  DrawQuad(p, image, filter, mode, mulColor, addColor, alpha, playPosition, 0, order1);
}

void TARGB8888CellDraw::FillRect(uint32_t color, int32_t mode, float x1, float y1, float x2, float y2,
                                 float order1, float) {
  const Polygon2D p = RectPolygon2D(x1, y1, x2, y2, 0, 0, 0, 0);
  // The colour is split: its RGB becomes the fill colour and its alpha byte the draw alpha.
  // 0x80FF0000 fills red at alpha 128, and alpha 0 is dropped by DrawQuad.
  DrawQuad(p, nullptr, 1, mode, color & 0xFFFFFF, 0, int32_t(color >> 24), 0, 0, order1);
}

void TARGB8888CellDraw::LogImageBlit(TARGB8888* image, int32_t alpha, float x, float y, float sx1, float sy1,
                                     float sx2, float sy2, float order1, uint32_t addColor, uint32_t mulColor,
                                     int32_t mode, int32_t param) {
  const Polygon2D p = RectPolygon2D(x, y, x + (sx2 - sx1), y + (sy2 - sy1), sx1, sy1, sx2, sy2);
  TDrawCommand r;
  r.Kind = kDrawBlit;
  r.Image = image;
  r.Alpha = alpha;
  r.Filter = 1;
  r.Mode = mode;
  r.AddColor = addColor;
  r.MulColor = mulColor;
  r.Order1 = order1;
  r.Param1 = param;
  // U[0], V[0] and U[2], V[2] hold the source rectangle that DrawRecord passes to RuleBlitBuffer.
  for (int k = 0; k < 4; ++k) {
    r.X[k] = p.X[k];
    r.Y[k] = p.Y[k];
    r.U[k] = p.U[k];
    r.V[k] = p.V[k];
  }
  AddRecord(r);
}

void TARGB8888CellDraw::DrawImage(TDrawCommand r, int32_t gx, int32_t gy) {
  r.Kind = kDrawPolygon;
  LogSubdivided(r, gx, gy);
}
void TARGB8888CellDraw::DrawImageEffect1(TDrawCommand r, int32_t gx, int32_t gy) {
  r.Kind = kDrawCrossFade;
  LogSubdivided(r, gx, gy);
}
void TARGB8888CellDraw::DrawImageEffect2(TDrawCommand r, int32_t gx, int32_t gy) {
  r.Kind = kDrawEffect2;
  LogSubdivided(r, gx, gy);
}
void TARGB8888CellDraw::DrawImageEffect3(TDrawCommand r, int32_t gx, int32_t gy) {
  r.Kind = kDrawEffect3;
  LogSubdivided(r, gx, gy);
}
void TARGB8888CellDraw::DrawOverlayImage(TDrawCommand r, int32_t gx, int32_t gy) {
  r.Kind = kDrawLevelPolygon;
  LogSubdivided(r, gx, gy);
}

void TARGB8888CellDraw::SetOverlayLevel(int32_t level, float order1, float order2) {
  TDrawCommand r;
  r.Kind = kDrawLevel;
  r.Alpha = level;
  r.Order1 = order1;
  r.Order2 = order2;
  AddRecord(r);
}

void TARGB8888CellDraw::LogQuad8(float offsetX, float offsetY, float offsetZ, float scaleX, float scaleY,
                                 float rotation, int32_t mode, int32_t filter, int32_t alpha, uint32_t addColor,
                                 uint32_t mulColor, float order1, float order2) {
  TDrawCommand r;
  r.Kind = kDrawPushTransform;
  r.OffsetX() = offsetX;
  r.OffsetY() = offsetY;
  r.OffsetZ() = offsetZ;
  r.ScaleX() = scaleX;
  r.ScaleY() = scaleY;
  r.ScaleZ() = scaleY;
  r.Rotation() = rotation;
  r.Mode = mode;
  r.Filter = filter;
  r.Alpha = alpha;
  r.AddColor = addColor;
  r.MulColor = mulColor;
  r.Order1 = order1;
  r.Order2 = order2;
  AddRecord(r);
}

void TARGB8888CellDraw::LogMarker7(float order1, float order2) {
  TDrawCommand r;
  r.Kind = kDrawResetTransform;
  r.Order1 = order1;
  r.Order2 = order2;
  AddRecord(r);
}

void TARGB8888CellDraw::LogMarker9(float order1, float order2) {
  TDrawCommand r;
  r.Kind = kDrawPopTransform;
  r.Order1 = order1;
  r.Order2 = order2;
  AddRecord(r);
}

// ---- render ----

void TARGB8888CellDraw::Distribute(TDrawCommand& r, bool opaque, int32_t level) {
  const int n = VertexCount(r);
  float minX = r.X[0], maxX = r.X[0], minY = r.Y[0], maxY = r.Y[0];
  for (int k = 1; k < n; ++k) {
    minX = std::min(minX, r.X[k]);
    maxX = std::max(maxX, r.X[k]);
    minY = std::min(minY, r.Y[k]);
    maxY = std::max(maxY, r.Y[k]);
  }
  const int32_t last = BandCount() - 1;
  // Bands from the truncated top and bottom of the bounding box, clamped to existing bands.
  const int32_t first = std::clamp(SaturatingTrunc(minY) / kBandRows, 0, last);
  const int32_t end = std::clamp(SaturatingTrunc(maxY) / kBandRows, 0, last);
  // Full coverage needs an axis-aligned rectangle: every edge horizontal or vertical.
  bool rectangle = opaque && level == 255 && n == 4;
  for (int k = 0; rectangle && k < 4; ++k) {
    const int j = (k + 1) % 4;
    rectangle = r.X[k] == r.X[j] || r.Y[k] == r.Y[j];
  }
  for (int32_t b = first; b <= end; ++b) {
    // An opaque rectangle drawn while no level is in force, covering the full width and the band's
    // rows, hides everything logged into the band before it. Those records are dropped, so the
    // band's list can match a previous frame that ended the same way.
    if (rectangle && minX <= 0 && maxX >= float(width_) && minY <= float(b * kBandRows) &&
        maxY >= float(std::min(height_, (b + 1) * kBandRows))) {
      current_[b].Log.Clear();
    }
    current_[b].Log.Add(r);
  }
}

void TARGB8888CellDraw::Render(uint32_t backColor, bool interlaced, float offsetX, float offsetY, float scaleX,
                               float scaleY, uint8_t filterOverride, int32_t priorityLimit, int32_t centreX,
                               int32_t centreY) {
  // The request is read and cleared first, so it applies only to bands painted this frame.
  const bool request = blendInRequest_;
  blendInRequest_ = false;
  for (auto& band : current_) {
    band.Changed = 0;
    band.Log.Clear();
  }
  transforms_.Reset();
  // kFrameCentre picks the frame's middle as the scaling centre.
  const float cx = centreX == kFrameCentre ? float(width_) / 2 : float(centreX);
  const float cy = centreY == kFrameCentre ? float(height_) / 2 : float(centreY);
  // Applied to logged points before sorting, about the centre. With offsetX 10, scaleX 2 and cx
  // 64, x = 0 becomes (0 + 10 - 64) x 2 + 64 = -44.
  if (offsetX != 0 || offsetY != 0 || scaleX != 1 || scaleY != 1) {
    for (size_t i = 0; i < frameLog_.Count(); ++i) {
      TDrawCommand& r = frameLog_.Get(i);
      if (r.Kind == kDrawBlit || !IsPolygonKind(r.Kind)) continue;
      for (int k = 0; k < 4; ++k) {
        r.X[k] = (r.X[k] + offsetX - cx) * scaleX + cx;
        r.Y[k] = (r.Y[k] + offsetY - cy) * scaleY + cy;
      }
    }
  }
  // Logged after the offset pass, so the background always fills the frame; its alpha is forced to
  // 255.
  FillRect(backColor | 0xFF000000u, 3, 0, 0, float(width_), float(height_), kBackgroundOrder, 0);
  frameLog_.Sort();

  const float fcx = float(width_) / 2, fcy = float(height_) / 2;
  const bool integerCoordinates = IntegerCoordinateDrawing();
  int32_t level = 255;
  for (size_t i = 0; i < frameLog_.Count(); ++i) {
    TDrawCommand r = frameLog_.Get(i);
    // Records ordered at or past the limit are skipped; the negated test also skips NaN orders.
    if (!(float(priorityLimit) > r.Order1)) continue;
    switch (r.Kind) {
      case kDrawLevel:
        level = r.Alpha;
        // Level markers go to every band, so each band knows the level in force.
        for (auto& band : current_) band.Log.Add(r);
        continue;
      case kDrawLevelPolygon:
        // When the first overlay polygon arrives with no level in force, a level-0 marker is
        // broadcast first. PaintBand then clears the level buffer to black before the polygon
        // draws into it.
        if (level == 255) {
          TDrawCommand zero = r;
          zero.Kind = kDrawLevel;
          zero.Alpha = 0;
          zero.Image = zero.Image2 = nullptr;
          zero.Stamp1 = zero.Stamp2 = 0;
          for (auto& band : current_) band.Log.Add(zero);
        }
        // 4095 differs from every level 0..255, so the next level marker always refills the level
        // buffer.
        level = 4095;
        break;
      case kDrawResetTransform:
        transforms_.Reset();
        continue;
      case kDrawPushTransform:
        transforms_.Push(r);
        continue;
      case kDrawPopTransform:
        transforms_.Pop();
        continue;
      default:
        break;
    }
    if (IsPolygonKind(r.Kind)) transforms_.Apply(r);
    // A true result drops the record.
    if (ProjectPerspective(r, fcx, fcy)) continue;
    const int n = VertexCount(r);
    if (integerCoordinates && IsPolygonKind(r.Kind)) {
      for (int k = 0; k < n; ++k) {
        // floor(x + 0.5) rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
        r.X[k] = std::floor(r.X[k] + 0.5f);
        r.Y[k] = std::floor(r.Y[k] + 0.5f);
      }
    }
    bool coincide = true;
    float minX = r.X[0], maxX = r.X[0], minY = r.Y[0], maxY = r.Y[0];
    for (int k = 1; k < n; ++k) {
      coincide = coincide && r.X[k] == r.X[0] && r.Y[k] == r.Y[0];
      minX = std::min(minX, r.X[k]);
      maxX = std::max(maxX, r.X[k]);
      minY = std::min(minY, r.Y[k]);
      maxY = std::max(maxY, r.Y[k]);
    }
    // Degenerate records, and ones whose bounding box misses every frame pixel, are skipped.
    if (coincide || !(maxX >= 0 && minX <= float(width_ - 1) && maxY >= 0 && minY <= float(height_ - 1))) {
      continue;
    }
    // A moving picture turns to the frame of its play position now, before its stamps are
    // compared and its alpha asked for: the band then repaints in the very frame in which
    // the picture changes, not one frame later.
    if (r.Image) r.Image->NotifyDraw(r.PlayPosition1);
    if (r.Image2) r.Image2->NotifyDraw(r.PlayPosition2);
    r.Stamp1 = r.Image ? r.Image->Stamp() : 0;
    r.Stamp2 = r.Image2 ? r.Image2->Stamp() : 0;
    // Only plain polygons can be opaque: full alpha, a mode whose low 7 bits are 0..3, and no
    // image or one without alpha. The flag feeds Distribute's band-clearing test.
    bool opaque = false;
    if (r.Kind == kDrawPolygon) {
      if (r.Alpha <= 0) continue;
      opaque = r.Alpha >= 255 && (r.Mode & 0x7F) <= 3 && (r.Image == nullptr || !r.Image->HasAlpha());
    }
    Distribute(r, opaque, level);
  }

  // Invalidated bands repaint even when their logs are identical; the marks are used up here.
  for (size_t b = 0; b < invalid_.size(); ++b) {
    if (invalid_[b]) current_[b].Changed = 1;
    invalid_[b] = 0;
  }

  // Interlaced, the rows of the engine's current field are left alone; the engine flips the
  // field every tick, so a band painted in two frames gets both fields.
  const bool savedInterlace = InterlaceOption();
  SetInterlaceOption(interlaced);
  for (TARGB8888* image : {&frame_, &work_, &level_}) {
    if (image->Bitmap()) ApplyInterlace(*image->Bitmap());
  }
  paintList_.clear();
  for (int32_t b = 0; b < BandCount() && b * kBandRows < height_; ++b) {
    TCellDrawLogStack& band = current_[b];
    // A band repaints when it is invalidated, still blending in, or its log differs from last
    // frame's.
    const bool repaint = !(band.Changed <= 0 && blendIn_[b] <= 0 && band.Log.SameAs(previous_[b].Log));
    // Set one above the frames to paint, then decremented at once. Plain mode paints this frame
    // only. Interlaced (3) paints this frame and the next, covering both fields, and DirtyBands
    // reports the band for as many frames.
    if (repaint) present_[b] = interlaced ? 3 : 2;
    if (present_[b] > 0) --present_[b];
    if (present_[b] <= 0) continue;
    band.Changed = 1;
    if (blendIn_[b] > 0) --blendIn_[b];
    // A request starts the blend-in countdown only on bands painted this frame.
    if (request) blendIn_[b] = kBlendInFrames;
    paintList_.push_back(b);
  }
  paintedBands_ = static_cast<int32_t>(paintList_.size());
  if (!paintList_.empty() && frame_.Bitmap() && work_.Bitmap() && level_.Bitmap()) {
    // Each thread draws through views of its own, so the renderers' scratch tables are never
    // shared; the bands' rows are disjoint.
    for (auto& v : views_) {
      v->frame.ViewOf(*frame_.Bitmap());
      v->work.ViewOf(*work_.Bitmap());
      v->level.ViewOf(*level_.Bitmap());
    }
    auto paint = [&](int item, int worker) {
      const int32_t b = paintList_[item];
      Views& v = *views_[worker];
      const bool blend = blendIn_[b] > 0;
      // A blending band is drawn into work and then mixed into the old frame; any other band is
      // drawn straight into frame.
      PaintBand(b, blend ? v.work : v.frame, v.level, filterOverride);
      const int32_t top = b * kBandRows, bottom = std::min(top + kBandRows, height_);
      if (blend) {
        for (int32_t y = top; y < bottom; ++y) {
          uint32_t* f = v.frame.Pixel(0, y);
          const uint32_t* w = v.work.Pixel(0, y);
          // Each channel is halved, dropping its low bit, before adding, so no carry crosses
          // channels. 0xFF with 0x00 gives 0x7F, and 0xFF with 0xFF gives 0xFE.
          for (int32_t x = 0; x < width_; ++x) f[x] = ((f[x] >> 1) & 0x7F7F7F7Fu) + ((w[x] >> 1) & 0x7F7F7F7Fu);
        }
      }
      if (debugBands_) {
        v.frame.FillRect(0, top, 20, top + 8, 0xFFFF0000u);
        // The bar grows with the band's record count, capped at 8: 3 records give 2 x 3 + 2 = 8
        // pixels.
        const int32_t n = 2 * std::min<int32_t>(int32_t(current_[b].Log.Count()), 8) + 2;
        v.frame.FillRect(2, top + 2, 2 + n, top + 6, 0xFFFFFFFFu);
      }
    };
    // The observer hears true before the workers start and false after all of them finish.
    if (paintObserver_) paintObserver_(true);
    workers_->Run(static_cast<int>(paintList_.size()), paint);
    if (paintObserver_) paintObserver_(false);
    // The painted whole buffers are marked as possibly transparent.
    frame_.Bitmap()->HasAlpha = 1;
    work_.Bitmap()->HasAlpha = 1;
  }
  for (TARGB8888* image : {&frame_, &work_, &level_}) {
    // Masks and row skipping set for painting are reset, so later draws into these images are
    // unaffected.
    image->SetLinkedImage(nullptr);
    if (image->Bitmap()) image->Bitmap()->SkipParity = -1;
  }
  SetInterlaceOption(savedInterlace);
  // This frame's logs become the comparison base, and the old ones are emptied for the next frame.
  previous_.swap(current_);
  frameLog_.Clear();
  for (auto& band : current_) {
    band.Changed = 0;
    band.Log.Clear();
  }
}

void TARGB8888CellDraw::PaintBand(int32_t b, TALSGBitmap& target, TALSGBitmap& level, uint8_t filterOverride) {
  const int32_t top = b * kBandRows, bottom = std::min(top + kBandRows, height_);
  // 255 means no level is in force; only then are records drawn unmasked.
  int32_t inForce = 255;
  // The level buffer itself is drawn without a mask.
  level.Mask = nullptr;
  for (const TDrawCommand& r : current_[b].Log) {
    target.Mask = inForce != 255 ? &level : nullptr;
    if (r.Kind == kDrawLevel) {
      // Refilled only on a change, as grey g: level 128 fills 0xFF808080.
      if (r.Alpha != inForce) {
        const uint32_t g = uint32_t(std::clamp(r.Alpha, 0, 255));
        FillRows(level, top, bottom, 0xFF000000u | g << 16 | g << 8 | g);
      }
      inForce = r.Alpha;
      continue;
    }
    if (r.Kind == kDrawLevelPolygon) {
      DrawRecord(r, level, top, bottom, filterOverride);
      inForce = 4095;
      continue;
    }
    DrawRecord(r, target, top, bottom, filterOverride);
  }
  target.Mask = nullptr;
  // A band that used a level leaves its level rows white again, as SetSize left them, so the next
  // band or frame starts from full level.
  if (inForce != 255) FillRows(level, top, bottom, 0xFFFFFFFFu);
}

void TARGB8888CellDraw::DrawRecord(const TDrawCommand& r, TALSGBitmap& target, int32_t top, int32_t bottom,
                                   uint8_t filterOverride) {
  TALSGBitmap* dst = &target;
  if (dst->Width <= 0 || dst->Height <= 0) return;
  // A nonzero override replaces every record's filter.
  const int32_t filter = filterOverride != 0 ? filterOverride : r.Filter;
  if (r.Kind == kDrawBlit) {
    if (!r.Image || !r.Image->Bitmap()) return;
    // Blits take the rounded source rectangle from corners 0 and 2, clipped to the band's rows.
    RuleBlitBuffer(*r.Image->Bitmap(), *dst, r.X[0], r.Y[0], SaturatingTrunc(std::round(r.U[0])),
                   SaturatingTrunc(std::round(r.V[0])), SaturatingTrunc(std::round(r.U[2])),
                   SaturatingTrunc(std::round(r.V[2])), r.Alpha, r.Param1, top, bottom);
    return;
  }
  TQuadRecord q;
  q.Count = VertexCount(r);
  for (int k = 0; k < 4; ++k) {
    // A half-pixel shift puts integer coordinates on pixel centres.
    q.X[k] = r.X[k] - 0.5f;
    q.Y[k] = r.Y[k] - 0.5f;
    q.Z[k] = r.Z[k];
  }
  QuadDrawOptions o;
  o.clipTop = top;
  o.clipBottom = bottom;
  o.smooth = filter == 2;
  o.mode = RendererModeForImageMode(uint8_t(r.Mode));
  o.tint = r.MulColor & 0xFFFFFF;
  o.addColor = r.AddColor & 0xFFFFFF;
  o.alpha = std::clamp(r.Alpha, 0, 255);
  if (o.alpha == 0) return;
  // Without an image the quad is filled with MulColor.
  if (!r.Image) {
    FillQuad(*dst, q, r.MulColor, r.AddColor, o);
    return;
  }
  const TALSGBitmap* src = r.Image->Bitmap();
  // Texture coordinates are normalised by the image's reported size, which a provider may answer,
  // not by the buffer's size.
  const int32_t w = r.Image->GetWidth(), h = r.Image->GetHeight();
  if (!src || w <= 0 || h <= 0) return;
  o.sourceHasAlpha = r.Image->HasAlpha() ? 1 : 0;
  for (int k = 0; k < 4; ++k) {
    q.U[k] = r.U[k] / float(w);
    q.V[k] = r.V[k] / float(h);
  }
  const TALSGBitmap* src2 = r.Image2 ? r.Image2->Bitmap() : nullptr;
  const int32_t w2 = r.Image2 ? r.Image2->GetWidth() : 0, h2 = r.Image2 ? r.Image2->GetHeight() : 0;
  // Image2 counts only with a buffer and a positive size; the three two-image kinds draw nothing
  // without it.
  const bool second = src2 && w2 > 0 && h2 > 0;
  if (second) {
    for (int k = 0; k < 4; ++k) {
      q.U2[k] = r.U2[k] / float(w2);
      q.V2[k] = r.V2[k] / float(h2);
    }
  }
  switch (r.Kind) {
    case kDrawCrossFade: {
      if (!second) return;
      const int32_t weight = r.Param1;
      // Weight 0 shows only the first image, and 255 only the second with its own alpha answer.
      // Any weight in between goes to effect 3, which mixes both.
      if (weight == 0) {
        kel::DrawQuad(*dst, q, src, o);
      } else if (weight == 255) {
        TQuadRecord q2 = q;
        for (int k = 0; k < 4; ++k) {
          q2.U[k] = q.U2[k];
          q2.V[k] = q.V2[k];
        }
        o.sourceHasAlpha = r.Image2->HasAlpha() ? 1 : 0;
        kel::DrawQuad(*dst, q2, src2, o);
      } else {
        DrawQuadEffect(*dst, q, src, o, 3, 0, std::clamp(weight, 0, 255), src2);
      }
      return;
    }
    case kDrawEffect2:
      if (!second) return;
      // Param1 0 draws the first image alone.
      if (r.Param1 == 0) {
        kel::DrawQuad(*dst, q, src, o);
      } else {
        DrawQuadEffect(*dst, q, src, o, 1, 0, std::clamp(r.Param1, 0, 255), src2);
      }
      return;
    case kDrawEffect3:
      if (!second) return;
      // Param1 255 draws the first image alone; otherwise Param2, raised to at least 0, goes to
      // effect 2.
      if (r.Param1 == 255) {
        kel::DrawQuad(*dst, q, src, o);
      } else {
        DrawQuadEffect(*dst, q, src, o, 2, uint32_t(std::max(r.Param2, 0)), std::clamp(r.Param1, 0, 255), src2);
      }
      return;
    default:
      kel::DrawQuad(*dst, q, src, o);
      return;
  }
}

// ---- present ----

std::vector<std::pair<int32_t, int32_t>> TARGB8888CellDraw::DirtyBands() const {
  std::vector<std::pair<int32_t, int32_t>> bands;
  for (int32_t b = 0; b < BandCount(); ++b) {
    // Row ranges [top, bottom) of the bands present_ still counts, as the last Render left them.
    if (present_[b] > 0) bands.emplace_back(b * kBandRows, std::min((b + 1) * kBandRows, height_));
  }
  return bands;
}

bool TARGB8888CellDraw::DrawToDDraw(TDDDD7& ddraw, int x, int y, bool forced, bool, int screenWidth,
                                    int screenHeight) {
  const TALSGBitmap* b = frame_.Bitmap();
  if (!b || b->Width <= 0 || b->Height <= 0) return false;
  std::vector<TDDDD7::RowBand> bands;
  for (const auto& [top, bottom] : DirtyBands()) bands.push_back({top, bottom});
  // Stride / 4 is the row step in pixels, negative for the bottom-up buffer, passed along with row
  // 0's address.
  return ddraw.PresentFrame(b->Rows[0], b->Width, b->Height, b->Stride / 4, x, y, screenWidth, screenHeight, bands,
                            forced);
}

bool TARGB8888CellDraw::SaveFrameToStream(Stream& stream) {
  TALSGBitmap* b = frame_.Bitmap();
  if (!b) return false;
  for (int32_t y = 0; y < b->Height; ++y) {
    uint32_t* row = b->Pixel(0, y);
    // Alpha is forced to 255 in the live frame buffer itself and HasAlpha is cleared, so the BMP
    // comes out opaque.
    for (int32_t x = 0; x < b->Width; ++x) row[x] |= 0xFF000000u;
  }
  b->HasAlpha = 0;
  return frame_.SaveToStream(&stream);
}

}  // namespace kel
