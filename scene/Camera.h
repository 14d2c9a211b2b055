#pragma once
// The scene camera: a position in pixels, two zooms (x 1000, never below 1 after a move)
// and an angle in thousandths of a turn, with a timed move of all five along a curve.
// Its state is one 161-byte block that the game save stores as it lies.

#include <cstdint>

#include "foundation/Stream.h"

namespace kel {

class TCamera {
 public:
  static constexpr int kBlockSize = 161;

  TCamera() { Reset(); }

  int32_t X() const { return x_.current; }
  int32_t Y() const { return y_.current; }
  int32_t ZoomX() const { return zoomX_.current; }
  int32_t ZoomY() const { return zoomY_.current; }
  int32_t Angle() const { return angle_.current; }
  uint8_t MoveMode() const { return mode_; }
  int32_t Elapsed() const { return elapsed_; }
  int32_t Duration() const { return duration_; }

  // Home: (0, 0), zoom 1 x 1, angle 0, linear moves, nothing moving.
  void Reset();
  void MoveTo(int32_t time, float x, float y, float zoomX, float zoomY, float angle);
  // Applies from the next update on, to the running move as well.
  void SetMoveMode(uint8_t mode) { mode_ = mode; }
  void Update(int32_t elapsed);

  bool SaveToStream(Stream& stream) const;
  // Reads a whole block; zoom fields that read 0 become 1000. False (and no change) when
  // the stream ends first.
  bool LoadFromStream(Stream& stream);

 private:
  struct Track {
    int32_t current = 0, start = 0, target = 0;
  };
  static int32_t Curve(uint8_t mode, int32_t a, int32_t b, int32_t progress);

  Track x_, y_;
  int32_t elapsed_ = 0, duration_ = 0;
  uint8_t mode_ = 1;
  Track zoomX_, zoomY_, angle_;
};

}  // namespace kel
