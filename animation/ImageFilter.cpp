/*
 * Parses animation filter strings and runs each command on an image through a replaceable
 * operations object. ApplyImageFilter case-folds the string, splits it into commands and then into
 * fields, and RunCommand maps the keyword in field 0 to one call with defaults filled in. The
 * default operations forward to the image effects. A replacement installed through
 * SetImageFilterOperations is what ImageFilterOperations returns from then on.
 */
#include "animation/ImageFilter.h"

#include <array>
#include <string>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/TextRoutines.h"
#include "foundation/TextToInteger.h"
#include "graphics/ImageEffects.h"

namespace kel {

namespace {

// Fields 1..4 of a command; missing ones read as empty.
struct Fields {
  // Index 0 holds the keyword and 1..4 the arguments; an empty or unparsable argument takes the
  // caller's fallback.
  std::array<std::string, 5> text;

  bool Present(size_t i) const { return !text[i].empty(); }
  int32_t Int(size_t i, int32_t fallback) const {
    int32_t v = 0;
    return TryTextToInt(text[i], v) ? v : fallback;
  }
  int64_t Int64(size_t i, int64_t fallback) const {
    int64_t v = 0;
    return TryTextToInt64(text[i], v) ? v : fallback;
  }
  // Integer percent to a fraction, divided in double: "50" gives 0.5 and "-25" gives -0.25.
  float Percent(size_t i, int32_t fallback) const { return static_cast<float>(Int(i, fallback) / 100.0); }
};

void RunCommand(TARGB8888& image, const Fields& f, TImageFilterOperations& op) {
  const std::string& key = f.text[0];
  if (key == "zoom" || key == "zoom2") {
    // With field 3 given, the vertical scale is field 4 (1.0 when empty); without field 3 both
    // scales are 1.0. For example, "zoom,10,20,50" calls Zoom(image, 10, 20, 0.5, 1.0).
    float sx = f.Percent(3, 100);
    float sy = f.Present(3) ? f.Percent(4, 100) : sx;
    if (key == "zoom") {
      op.Zoom(image, f.Int(1, 0), f.Int(2, 0), sx, sy);
    } else {
      op.Zoom2(image, f.Int(1, 0), f.Int(2, 0), sx, sy);
    }
  } else if (key == "stretch") {
    op.Stretch(image, f.Int(1, 0), f.Int(2, 0), f.Int(3, 0), f.Int(4, 0));
  } else if (key == "blur") {
    // An empty field 2 repeats the width, so "blur,8" blurs 8 by 8; a bare "blur" gives 4 by 4.
    int32_t w = f.Int(1, 4);
    op.Blur(image, w, f.Present(2) ? f.Int(2, 4) : w);
  } else if (key == "bright") {
    op.Bright(image, f.Percent(1, 0), f.Percent(2, 0));
  } else if (key == "gamma") {
    op.Gamma(image, f.Percent(1, 100));
  } else if (key == "range") {
    op.Range(image, f.Int(1, 0), f.Int(2, 255));
  } else if (key == "toneline") {
    op.ToneLine(image, f.Int(1, 0), f.Int(2, 0), f.Int(3, 255), f.Int(4, 255));
  } else if (key == "color") {
    int32_t mode = f.Int(2, 0);
    // Only modes 0..5 run, passed on as 3..8; any other mode skips the command. The colour is read
    // as 64-bit and cut to its low 32 bits in ColorEffect.
    if (mode >= 0 && mode <= 5) op.ColorEffect(image, f.Int64(1, 0), mode + 3);
  } else if (key == "chroma") {
    op.Chroma(image, f.Percent(1, 0));
  } else if (key == "mirror") {
    // Only an exact 1 flips; any other value leaves that axis alone.
    op.Mirror(image, f.Int(1, 0) == 1, f.Int(2, 0) == 1);
  }
}

std::unique_ptr<TImageFilterOperations>& Installed() {
  // Built on first use so that the default operations exist before anything is installed.
  static std::unique_ptr<TImageFilterOperations> operations = std::make_unique<TImageFilterOperations>();
  return operations;
}

}  // namespace

void TImageFilterOperations::Zoom(TARGB8888& image, int32_t x, int32_t y, float scaleX, float scaleY) {
  kel::Zoom(image, static_cast<float>(x), static_cast<float>(y), scaleX, scaleY);
}
void TImageFilterOperations::Zoom2(TARGB8888& image, int32_t x, int32_t y, float scaleX, float scaleY) {
  kel::Zoom2(image, static_cast<float>(x), static_cast<float>(y), scaleX, scaleY);
}
void TImageFilterOperations::Stretch(TARGB8888& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  kel::Stretch(image, x1, y1, x2, y2);
}
void TImageFilterOperations::Blur(TARGB8888& image, int32_t width, int32_t height) { kel::Blur(image, width, height); }
void TImageFilterOperations::Bright(TARGB8888& image, float brightness, float contrast) {
  kel::Bright(image, brightness, contrast);
}
void TImageFilterOperations::Gamma(TARGB8888& image, float gamma) { kel::Gamma(image, gamma); }
void TImageFilterOperations::Range(TARGB8888& image, int32_t low, int32_t high) { kel::Range(image, low, high); }
void TImageFilterOperations::ToneLine(TARGB8888& image, int32_t inLow, int32_t outLow, int32_t outHigh,
                                      int32_t inHigh) {
  kel::ToneLine(image, inLow, outLow, outHigh, inHigh);
}
void TImageFilterOperations::ColorEffect(TARGB8888& image, int64_t colour, int32_t mode) {
  kel::ColorEffect(image, static_cast<uint32_t>(colour), mode);
}
void TImageFilterOperations::Chroma(TARGB8888& image, float value) { kel::Chroma(image, value); }
void TImageFilterOperations::Mirror(TARGB8888& image, bool horizontal, bool vertical) {
  kel::Mirror(image, horizontal, vertical);
}

void ApplyImageFilter(TARGB8888& image, std::string_view filter, TImageFilterOperations& operations) {
  std::string folded = CaseFold(filter);
  for (const std::string& command : SplitText("\\", folded, false, 0, false)) {
    Fields f;
    std::vector<std::string> parts = SplitText(",", command, false, 0, false);
    // Fields past index 4 are ignored, and missing ones stay empty so they take their defaults.
    // Unknown keywords fall through RunCommand and do nothing.
    for (size_t i = 0; i < f.text.size() && i < parts.size(); ++i) f.text[i] = parts[i];
    RunCommand(image, f, operations);
  }
}

TImageFilterOperations& ImageFilterOperations() { return *Installed(); }

void SetImageFilterOperations(std::unique_ptr<TImageFilterOperations> operations) {
  // A null argument restores the default operations, so ImageFilterOperations always has an object
  // to return.
  Installed() = operations ? std::move(operations) : std::make_unique<TImageFilterOperations>();
}

}  // namespace kel
