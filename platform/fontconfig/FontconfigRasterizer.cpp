#include <fontconfig/fontconfig.h>

#include "platform/Cp932.h"
#include "platform/FontEnumerator.h"
#include "platform/freetype/FreetypeRasterizer.h"

namespace kel::platform {

namespace {

// The face's own family when installed, else the family that stands for a Windows face;
// fontconfig's best match for Japanese text otherwise.
FontFile MatchFile(FcConfig* config, const FontEnumerator& faces, const std::string& face, bool bold) {
  std::string family = faces.HostFamily(face);
  if (family.empty()) family = Cp932ToUtf8(face);
  FontFile result;
  FcPattern* pattern = config ? FcPatternCreate() : nullptr;
  if (!pattern) return result;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution steps fill in defaults that FcFontMatch expects before matching.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      // The reported boldness comes from the match's weight, so a bold request answered by a
      // regular file reports regular.
      result = {reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_DEMIBOLD};
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

// Finds font files for the FreeType rasterizer through a private fontconfig configuration. The
// enumerator and the configuration are created together on the first Locate.
class FontconfigRasterizer : public FreetypeRasterizer {
 public:
  FontconfigRasterizer() = default;
  ~FontconfigRasterizer() override {
    if (config_) FcConfigDestroy(config_);
  }
  FontconfigRasterizer(const FontconfigRasterizer&) = delete;
  FontconfigRasterizer& operator=(const FontconfigRasterizer&) = delete;

 protected:
  FontFile Locate(const std::string& face, bool bold) override {
    // Until the first call, neither the fonts nor the configuration are loaded.
    if (!faces_) {  // the font scan waits for the first text
      faces_ = MakeFontconfigEnumerator();
      config_ = FcInitLoadConfigAndFonts();
    }
    return MatchFile(config_, *faces_, face, bold);
  }

 private:
  std::unique_ptr<FontEnumerator> faces_;
  FcConfig* config_ = nullptr;  // our own, so nothing is left in fontconfig's global state
};

}  // namespace

std::unique_ptr<GlyphRasterizer> MakeFontconfigRasterizer() { return std::make_unique<FontconfigRasterizer>(); }

// Builds a fresh configuration and enumerator on every call and asks for the regular weight. The
// index is written only when a pointer is given; without a match the path is empty.
std::string MatchFontFile(std::string_view face, int* index) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  const FontFile file = MatchFile(config, *MakeFontconfigEnumerator(), std::string(face), false);
  FcConfigDestroy(config);
  if (index) *index = file.index;
  return file.path;
}

}  // namespace kel::platform
