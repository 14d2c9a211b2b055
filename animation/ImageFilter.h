#pragma once
// Filter strings of animation images: commands separated by "\", fields by ","; field 0 is
// the keyword, the rest integers (decimal or "$" hexadecimal; empty or unreadable fields take
// their defaults). Each keyword maps onto one whole-image operation.

#include <cstdint>
#include <memory>
#include <string_view>

namespace kel {

class TARGB8888;

// The whole-image operations the keywords run (the image effects; tests record them).
class TImageFilterOperations {
 public:
  virtual ~TImageFilterOperations() = default;
  virtual void Zoom(TARGB8888& image, int32_t x, int32_t y, float scaleX, float scaleY);
  virtual void Zoom2(TARGB8888& image, int32_t x, int32_t y, float scaleX, float scaleY);
  virtual void Stretch(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void Blur(TARGB8888& image, int32_t width, int32_t height);
  virtual void Bright(TARGB8888& image, float brightness, float contrast);
  virtual void Gamma(TARGB8888& image, float gamma);
  virtual void Range(TARGB8888& image, int32_t low, int32_t high);
  virtual void ToneLine(TARGB8888& image, int32_t inLow, int32_t outLow, int32_t outHigh, int32_t inHigh);
  virtual void ColorEffect(TARGB8888& image, int64_t colour, int32_t mode);
  virtual void Chroma(TARGB8888& image, float value);
  virtual void Mirror(TARGB8888& image, bool horizontal, bool vertical);
};

// Runs the commands of the filter string (case-folded first) on the image in order.
void ApplyImageFilter(TARGB8888& image, std::string_view filter, TImageFilterOperations& operations);

// The operations image entries use (the image effects unless replaced).
TImageFilterOperations& ImageFilterOperations();
void SetImageFilterOperations(std::unique_ptr<TImageFilterOperations> operations);

}  // namespace kel
