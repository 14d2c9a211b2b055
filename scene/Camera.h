#pragma once
// The scene camera as the script frame reads it: position in pixels, zooms and angle in
// thousandths.

#include <cstdint>

#include "foundation/Stream.h"

namespace kel {

class TCamera {
 public:
  virtual ~TCamera() = default;
  virtual int32_t X() const = 0;
  virtual int32_t Y() const = 0;
  virtual int32_t ZoomX() const = 0;
  virtual int32_t ZoomY() const = 0;
  virtual int32_t Angle() const = 0;
  virtual void Update(int elapsed) = 0;
  virtual void Reset() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
