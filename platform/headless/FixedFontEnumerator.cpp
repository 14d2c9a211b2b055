/*
 * Builds the default family list: five Shift-JIS faces, each marked fixed or variable pitch, so
 * headless font enumeration returns the same answer everywhere.
 */
#include "platform/headless/FixedFontEnumerator.h"

namespace kel::platform {

FixedFontEnumerator::FixedFontEnumerator()
    : families_{
          {"\x82l\x82r \x83S\x83V\x83" "b\x83N", kShiftJisCharSet, kFixedPitch},           // ＭＳ ゴシック
          {"\x82l\x82r \x82o\x83S\x83V\x83" "b\x83N", kShiftJisCharSet, kVariablePitch},   // ＭＳ Ｐゴシック
          {"\x82l\x82r \x96\xBE\x92\xA9", kShiftJisCharSet, kFixedPitch},                  // ＭＳ 明朝
          {"\x82l\x82r \x82o\x96\xBE\x92\xA9", kShiftJisCharSet, kVariablePitch},          // ＭＳ Ｐ明朝
          {"MS UI Gothic", kShiftJisCharSet, kVariablePitch},
      } {}

}  // namespace kel::platform
