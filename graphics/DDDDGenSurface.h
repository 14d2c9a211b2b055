#pragma once
// One surface of the display: the back buffer the compositor writes each frame into, or
// the primary, which stands for the picture the window shows. Only the back buffer has
// memory of its own: 32-bit 0xAARRGGBB pixels, rows top-down.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kel {

class TDDDD7;

// What a lock hands out.
struct TDDDDSurfaceDesc {
  uint32_t* Pixels = nullptr;  // the top row
  int Pitch = 0;               // bytes from one row to the next
  int Width = 0, Height = 0;
};

struct TDDDDRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TDDDDGenSurface {
 public:
  // A primary wraps no memory of its own; a back buffer holds width x height pixels.
  TDDDDGenSurface(TDDDD7& owner, int width, int height, bool primary);
  TDDDDGenSurface(const TDDDDGenSurface&) = delete;
  TDDDDGenSurface& operator=(const TDDDDGenSurface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Locked() const { return locked_; }

  // Gives the surface's own rows (the primary gives the back buffer's); false while the
  // display is being rebuilt or cannot draw.
  bool Lock(TDDDDSurfaceDesc& desc);
  // Notes that rows top .. bottom - 1 were written under the current lock (an empty range
  // notes only that the caller marks what it writes).
  void MarkRows(int top, int bottom);
  // Sends the written rows to the picture: the marked bands, or every row when the caller
  // marked nothing at all. Nothing when not locked.
  void Unlock();
  // Fills the rectangle, cut to the surface, with a colour and sends those rows on.
  void FillRect(const TDDDDRect& rect, uint32_t colour);
  // Sends every row to the picture again.
  void UploadAll();

 private:
  void Upload(int top, int bottom);

  TDDDD7& owner_;
  int width_, height_;
  bool primary_;
  static constexpr size_t kMaxBands = 4096;

  bool locked_ = false, marking_ = false, overflow_ = false;
  std::vector<uint32_t> pixels_;
  std::vector<std::pair<int, int>> marked_;
};

}  // namespace kel
