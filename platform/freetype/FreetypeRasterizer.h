#pragma once
// The glyph rasteriser over FreeType. Which font file draws a face is left to the
// subclass (fontconfig, or one pinned file).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <unordered_map>
#include <string>
#include <utility>

#include "platform/GlyphRasterizer.h"

namespace kel::platform {

struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;  // the file's own weight is bold: no emboldening needed
};

class FreetypeRasterizer : public GlyphRasterizer {
 public:
  FreetypeRasterizer();
  ~FreetypeRasterizer() override;
  FreetypeRasterizer(const FreetypeRasterizer&) = delete;
  FreetypeRasterizer& operator=(const FreetypeRasterizer&) = delete;

  TextExtent Render(const FontDescription& font, uint16_t code, int originX, uint8_t* surface, int width,
                    int height) override;

 protected:
  // The file that draws the face (CP932, without "@") at that weight; empty path when none.
  virtual FontFile Locate(const std::string& face, bool bold) = 0;

 private:
  struct SizedFace {
    FT_Face face = nullptr;
    bool embolden = false;
    int ascent = 0;      // pixels from the cell top to the baseline
    FT_Pos strength = 0;  // emboldening in 26.6
  };
  bool Prepare(const FontDescription& font, SizedFace& out);
  FT_Face OpenFace(const FontFile& file);
  uint32_t CodePoint(uint16_t code);
  // The face's vertical forms, read once.
  const std::unordered_map<uint16_t, uint16_t>& VerticalForms(FT_Face face);

  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;  // open files
  std::map<std::pair<std::string, bool>, FontFile> located_;
  std::map<FT_Face, std::unordered_map<uint16_t, uint16_t>> verticalForms_;
  std::unordered_map<uint16_t, uint32_t> codePoints_;  // CP932 code -> Unicode, at most 65536 entries
  FontDescription lastFont_;
  SizedFace lastFace_;
  bool haveLast_ = false;
};

}  // namespace kel::platform
