/*
 * Gives a display surface pixel memory and sends its rows up to the window's picture. A back
 * buffer owns width x height pixels, while the primary locks the back buffer's memory through its
 * owner. Between Lock and Unlock, callers note the rows they wrote with MarkRows. Unlock merges
 * the noted bands and uploads each one, or uploads every row when nothing was noted or too many
 * bands came in. Every upload calls the owner's NoteUpload, so the next frame is shown.
 */
#include "graphics/DDDDGenSurface.h"

#include <algorithm>

#include "graphics/DDDD7.h"

namespace kel {

TDDDDGenSurface::TDDDDGenSurface(TDDDD7& owner, int width, int height, bool primary)
    : owner_(owner), width_(width), height_(height), primary_(primary) {
  if (!primary_) pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

bool TDDDDGenSurface::Lock(TDDDDSurfaceDesc& desc) {
  if (owner_.SurfacesUnavailable()) return false;
  TDDDDGenSurface* memory = primary_ ? owner_.BackBuffer() : this;
  // Nothing to hand out, as for a primary whose owner has no back buffer.
  if (!memory || memory->pixels_.empty()) return false;
  if (primary_ && !owner_.CanDraw()) return false;
  desc.Pixels = memory->pixels_.data();
  desc.Pitch = memory->width_ * 4;
  desc.Width = memory->width_;
  desc.Height = memory->height_;
  // Each lock starts a fresh record of marked rows.
  locked_ = true;
  marking_ = false;
  overflow_ = false;
  marked_.clear();
  return true;
}

void TDDDDGenSurface::MarkRows(int top, int bottom) {
  if (!locked_) return;
  // Set even for an empty range, so MarkRows(0, 0) turns off the upload-every-row default and an
  // unchanged frame uploads nothing.
  marking_ = true;
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  if (top >= bottom) return;
  // Bands are few per frame (one per 100 rows at most); past the cap everything goes up.
  if (marked_.size() < kMaxBands) {
    marked_.emplace_back(top, bottom);
  } else {
    overflow_ = true;
  }
}

void TDDDDGenSurface::Unlock() {
  if (!locked_) return;
  locked_ = false;
  if (primary_) return;
  // A primary has no rows of its own, so it never uploads.
  if (!marking_ || overflow_) {
    UploadAll();
  } else if (!marked_.empty()) {
    // Sorted bands that overlap or touch are merged. For example, (10,20), (20,30) and (40,50)
    // upload [10,30) and then [40,50).
    std::sort(marked_.begin(), marked_.end());
    int top = marked_[0].first, bottom = marked_[0].second;
    for (const auto& [t, b] : marked_) {
      if (t > bottom) {
        Upload(top, bottom);
        top = t;
      }
      bottom = std::max(bottom, b);
    }
    Upload(top, bottom);
  }
  marked_.clear();
}

void TDDDDGenSurface::FillRect(const TDDDDRect& rect, uint32_t colour) {
  if (primary_) return;
  // Corners given in either order are swapped into place.
  const int left = std::max(std::min(rect.Left, rect.Right), 0);
  const int right = std::min(std::max(rect.Left, rect.Right), width_);
  const int top = std::max(std::min(rect.Top, rect.Bottom), 0);
  const int bottom = std::min(std::max(rect.Top, rect.Bottom), height_);
  if (left >= right || top >= bottom) return;
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = &pixels_[static_cast<size_t>(y) * width_];
    std::fill(row + left, row + right, colour);
  }
  // Uploads at once, whether or not the surface is locked.
  Upload(top, bottom);
}

void TDDDDGenSurface::UploadAll() {
  if (!primary_) Upload(0, height_);
}

void TDDDDGenSurface::Upload(int top, int bottom) {
  if (top >= bottom) return;
  owner_.Window().UploadRows(&pixels_[static_cast<size_t>(top) * width_], width_, top, bottom);
  owner_.NoteUpload();
}

}  // namespace kel
