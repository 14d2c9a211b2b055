#pragma once
// The installed font families that can show Japanese text, as the game sees them: CP932
// face names with a character set and the pitch bits of the original platform. The common
// Windows Japanese faces ("ＭＳ ゴシック", "ＭＳ 明朝", ...) are offered as aliases of
// installed families, so games that name them find a font.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

constexpr uint8_t kShiftJisCharSet = 128;
constexpr uint8_t kFixedPitch = 1;     // bit 0 of the pitch-and-family byte
constexpr uint8_t kVariablePitch = 2;  // bit 1

struct FontFamily {
  std::string name;  // CP932
  uint8_t charSet = kShiftJisCharSet;
  uint8_t pitchAndFamily = kVariablePitch;

  bool operator==(const FontFamily&) const = default;
};

class FontEnumerator {
 public:
  virtual ~FontEnumerator() = default;
  // The families in a stable order.
  virtual std::vector<FontFamily> Families() const = 0;
  // The installed host family (UTF-8) a face name stands for; empty when none.
  virtual std::string HostFamily(std::string_view face) const = 0;
};

// Families from fontconfig (the Japanese-capable ones), with the Windows face aliases.
std::unique_ptr<FontEnumerator> MakeFontconfigEnumerator();

}  // namespace kel::platform
