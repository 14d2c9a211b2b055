/*
 * Lists font families that fontconfig reports as supporting Japanese, each under a CP932 face
 * name, and adds Windows face names that map onto installed substitutes. The constructor runs Scan
 * once. Its results are families_, which lists substitutes first and then installed faces in face
 * order, and hostOfFace_, which maps a lower-cased face to the fontconfig family used for
 * matching.
 */
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

#include "platform/AsciiLower.h"
#include "platform/Cp932.h"
#include "platform/FontEnumerator.h"

namespace kel::platform {

namespace {

// A Windows face and the installed families that can stand for it, best first.
struct Alias {
  const char* face;  // CP932
  // Pitch reported for the face whichever substitute is found.
  uint8_t pitch;
  // Order matters: the first installed candidate wins.
  std::vector<const char*> candidates;
};

const std::vector<Alias>& Aliases() {
  static const std::vector<Alias> aliases = {
      {"\x82l\x82r \x83S\x83V\x83" "b\x83N",  // ＭＳ ゴシック
       kFixedPitch,
       {"IPAGothic", "IPAexGothic", "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic", "Noto Sans CJK JP"}},
      {"\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N",  // ＭＳ Ｐゴシック
       kVariablePitch,
       {"IPAPGothic", "IPAexGothic", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP"}},
      {"\x82l\x82r \x96\xBE\x92\xA9",  // ＭＳ 明朝
       kFixedPitch,
       {"IPAMincho", "IPAexMincho", "TakaoMincho", "Noto Serif CJK JP"}},
      {"\x82l\x82r \x82o\x96\xBE\x92\xA9",  // ＭＳ Ｐ明朝
       kVariablePitch,
       {"IPAPMincho", "IPAexMincho", "TakaoPMincho", "Noto Serif CJK JP"}},
      {"MS UI Gothic", kVariablePitch, {"IPAPGothic", "IPAexGothic", "VL PGothic", "Noto Sans CJK JP"}},
      {"\x83\x81\x83" "C\x83\x8A\x83I",  // メイリオ
       kVariablePitch,
       {"Noto Sans CJK JP", "IPAexGothic", "IPAPGothic", "VL PGothic"}},
  };
  return aliases;
}

class FontconfigEnumerator : public FontEnumerator {
 public:
  FontconfigEnumerator() { Scan(); }

  std::vector<FontFamily> Families() const override { return families_; }

  // Case-insensitive through ASCII lower-casing. An unknown face gives an empty string.
  std::string HostFamily(std::string_view face) const override {
    auto it = hostOfFace_.find(AsciiLower(face));
    return it != hostOfFace_.end() ? it->second : std::string();
  }

 private:
  void Scan() {
    // Collects every name of every listed family, in all languages, so candidates match any of
    // them.
    std::map<std::string, std::string> installed;  // lower-cased host name (any language) -> host name
    std::map<std::string, FontFamily> own;         // CP932 face -> family, sorted by face
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* japanese = FcLangSetCreate();
    // Restricts the listing to fonts fontconfig marks as covering Japanese.
    FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, japanese);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    for (int f = 0; fonts && f < fonts->nfont; ++f) {
      FcPattern* font = fonts->fonts[f];
      // The name a Japanese system shows is the family's Japanese name when it has one.
      std::string shown, first;
      FcChar8* family = nullptr;
      // The names of a family are indexed in parallel with FC_FAMILYLANG, so index i of both
      // describes one name.
      for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        std::string name(reinterpret_cast<const char*>(family));
        installed.emplace(AsciiLower(name), name);
        // The first name is kept as the host name that later matching asks fontconfig for.
        if (i == 0) first = name;
        FcChar8* lang = nullptr;
        if (shown.empty() && FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(lang)) == "ja") {
          shown = name;
        }
      }
      if (shown.empty()) shown = first;
      std::string face = Utf8ToCp932(shown);
      // The round trip skips names with characters that CP932 cannot hold.
      if (shown.empty() || Cp932ToUtf8(face) != shown) continue;  // no CP932 form
      int spacing = FC_PROPORTIONAL;
      // A font without a spacing value counts as proportional.
      FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
      bool fixed = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
      // Several patterns of one family yield the same face; emplace keeps the first.
      own.emplace(face, FontFamily{face, kShiftJisCharSet, fixed ? kFixedPitch : kVariablePitch});
      hostOfFace_.emplace(AsciiLower(face), first);
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(japanese);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);

    for (const Alias& alias : Aliases()) {
      // A substitute is added only when no installed family already shows this face.
      if (own.count(alias.face)) continue;  // the real face is installed
      for (const char* candidate : alias.candidates) {
        auto it = installed.find(AsciiLower(candidate));
        if (it == installed.end()) continue;
        families_.push_back({alias.face, kShiftJisCharSet, alias.pitch});
        hostOfFace_.emplace(AsciiLower(alias.face), it->second);
        break;
      }
    }
    for (auto& [face, family] : own) families_.push_back(family);
  }

  std::vector<FontFamily> families_;
  std::map<std::string, std::string> hostOfFace_;  // lower-cased CP932 face -> host family
};

}  // namespace

std::unique_ptr<FontEnumerator> MakeFontconfigEnumerator() { return std::make_unique<FontconfigEnumerator>(); }

}  // namespace kel::platform
