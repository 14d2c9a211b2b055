#pragma once
// The frame compositor. During a frame the scene logs draw commands instead of drawing;
// Render sorts them, distributes them over bands of 100 rows, compares each band's commands
// with the previous frame's and repaints only the bands that changed, into a frame image of
// the screen size. The present copies only the repainted bands.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/Stream.h"
#include "graphics/ARGB8888.h"
#include "graphics/BandWorkers.h"
#include "graphics/DrawLog.h"

namespace kel {

class TDDDD7;

// Integer-coordinate drawing: while on, every render places the corners of its polygons on
// whole pixels. Off by default.
void SetIntegerCoordinateDrawing(bool on);
bool IntegerCoordinateDrawing();

class TARGB8888CellDraw {
 public:
  static constexpr int32_t kBandRows = 100;
  static constexpr int32_t kBlendInFrames = 16;
  static constexpr float kBackgroundOrder = -65530.0f;
  // CentreX or CentreY of Render standing for half the frame.
  static constexpr int32_t kFrameCentre = 0x0FFFFFFF;

  TARGB8888CellDraw();
  ~TARGB8888CellDraw();

  // Bands are painted on this many threads (the caller included); the picture is the same
  // for any count. The default is up to 4.
  void SetThreadCount(int threads);
  int ThreadCount() const { return workers_->Count(); }

  void SetSize(int32_t width, int32_t height);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BandCount() const { return static_cast<int32_t>(current_.size()); }

  void Render(uint32_t backColor, bool interlaced, float offsetX, float offsetY, float scaleX, float scaleY,
              uint8_t filterOverride, int32_t priorityLimit, int32_t centreX = kFrameCentre,
              int32_t centreY = kFrameCentre);

  // Marks the bands the rows y1..y2 touch for repainting (x is not used).
  void InvalidateRect(float x1, float y1, float x2, float y2);
  void InvalidateAll();
  // Starts a blend-in: bands painted in the next 16 frames dissolve into the picture.
  void RequestFullRedraw() { blendInRequest_ = true; }
  void ClearLogs();
  void Reset();

  // Copies the whole frame (forced) or the bands painted by the last render into the display's
  // back buffer at (x, y) of a screenWidth x screenHeight area, and shows it.
  bool DrawToDDraw(TDDDD7& ddraw, int x, int y, bool forced, bool interlaced, int screenWidth,
                   int screenHeight);
  // Rows of the bands the next present copies.
  std::vector<std::pair<int32_t, int32_t>> DirtyBands() const;
  // The frame made opaque, as a BMP.
  bool SaveFrameToStream(Stream& stream);

  TARGB8888& FrameImage() { return frame_; }
  TARGB8888& WorkImage() { return work_; }
  TARGB8888& LevelImage() { return level_; }
  void SetDebugBands(bool on) { debugBands_ = on; }
  // Called with true before and false after the bands of a render are painted, so that a
  // benchmark can tell the pixel work from the logging, sorting and comparing around it.
  void SetPaintObserver(std::function<void(bool painting)> observer) { paintObserver_ = std::move(observer); }
  // Bands painted by the last render (for tests and the debug markers).
  int32_t PaintedBands() const { return paintedBands_; }
  const TDrawLogStack& FrameLog() const { return frameLog_; }
  const TDrawLogStack& BandLog(int32_t band) const { return previous_[band].Log; }

  // Logging. Order1 is the primary order, Order2 the secondary.
  struct Polygon2D {
    int32_t Count = 4;
    float X[4] = {}, Y[4] = {}, U[4] = {}, V[4] = {}, U2[4] = {}, V2[4] = {};
  };
  void DrawQuad(const Polygon2D& polygon, TARGB8888* image, int32_t filter, int32_t mode, uint32_t mulColor,
                uint32_t addColor, int32_t alpha, uint32_t playPosition, float order2, float order1);
  void DrawImageRect(TARGB8888* image, uint32_t playPosition, float x, float y, float sx1, float sy1, float sx2,
                     float sy2, float order1, int32_t alpha, uint32_t addColor, uint32_t mulColor, int32_t mode,
                     int32_t filter);
  void FillRect(uint32_t color, int32_t mode, float x1, float y1, float x2, float y2, float order1, float order2);
  void LogImageBlit(TARGB8888* image, int32_t alpha, float x, float y, float sx1, float sy1, float sx2, float sy2,
                    float order1, uint32_t addColor, uint32_t mulColor, int32_t mode, int32_t param);
  // Polygons with every other field filled in by the caller, split into gridX x gridY quads
  // when 2 <= gridX x gridY <= 16 (both at least 1) and the polygon has four vertices.
  void DrawImage(TDrawCommand record, int32_t gridX, int32_t gridY);
  void DrawImageEffect1(TDrawCommand record, int32_t gridX, int32_t gridY);
  void DrawImageEffect2(TDrawCommand record, int32_t gridX, int32_t gridY);
  void DrawImageEffect3(TDrawCommand record, int32_t gridX, int32_t gridY);
  void DrawOverlayImage(TDrawCommand record, int32_t gridX, int32_t gridY);
  void SetOverlayLevel(int32_t level, float order1, float order2);
  void LogQuad8(float offsetX, float offsetY, float offsetZ, float scaleX, float scaleY, float rotation,
                int32_t mode, int32_t filter, int32_t alpha, uint32_t addColor, uint32_t mulColor, float order1,
                float order2);
  void LogMarker7(float order1, float order2);
  void LogMarker9(float order1, float order2);
  // Appends one record as it is (stamps and sequence filled in); drops a degenerate quad.
  void AddRecord(TDrawCommand record);

 private:
  void LogSubdivided(TDrawCommand record, int32_t gridX, int32_t gridY);
  void Distribute(TDrawCommand& record, bool opaque, int32_t level);
  // Views of the three images for one thread: draws into them touch only the band's rows.
  struct Views {
    TALSGBitmap frame, work, level;
  };
  void PaintBand(int32_t band, TALSGBitmap& target, TALSGBitmap& level, uint8_t filterOverride);
  void DrawRecord(const TDrawCommand& r, TALSGBitmap& target, int32_t top, int32_t bottom, uint8_t filterOverride);

  bool debugBands_ = false;
  TARGB8888 work_, frame_, level_;
  int32_t width_ = 0, height_ = 0;
  std::vector<TCellDrawLogStack> previous_, current_;
  std::vector<uint8_t> invalid_;
  std::vector<int32_t> blendIn_, present_;
  bool blendInRequest_ = false;
  TDrawLogStack frameLog_;
  TCellDrawTransformStack transforms_;
  int32_t paintedBands_ = 0;
  std::unique_ptr<BandWorkers> workers_;
  std::vector<std::unique_ptr<Views>> views_;
  std::vector<int32_t> paintList_;  // bands painted this render, in order
  std::function<void(bool)> paintObserver_;
};

}  // namespace kel
