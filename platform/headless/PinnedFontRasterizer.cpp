/*
 * Builds a FreeType-based rasterizer whose font lookup ignores the requested name and flag. Every
 * font it is asked to locate resolves to the one file given at construction.
 */
#include "platform/freetype/FreetypeRasterizer.h"

namespace kel::platform {

namespace {

class PinnedFontRasterizer : public FreetypeRasterizer {
 public:
  explicit PinnedFontRasterizer(std::string file) : file_(std::move(file)) {}

 protected:
  FontFile Locate(const std::string&, bool) override { return {file_, 0, false}; }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<GlyphRasterizer> MakePinnedFontRasterizer(std::string fontFile) {
  return std::make_unique<PinnedFontRasterizer>(std::move(fontFile));
}

}  // namespace kel::platform
