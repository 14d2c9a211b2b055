#pragma once
// Small colour routines over 0xAARRGGBB words.

#include <cstdint>

namespace kel {

// Windows colour 0x00BBGGRR to 0x02RRGGBB.
constexpr uint32_t ColorToArgb(uint32_t color) {
  return 0x02000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

namespace argb_detail {
constexpr uint32_t Ch(uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; }
}  // namespace argb_detail

// Per channel (all four): (c0 * (255 - t) + c1 * t) div 255, t in 0..255.
constexpr uint32_t ArgbLerp(uint32_t c0, uint32_t c1, uint32_t t) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    out |= ((argb_detail::Ch(c0, k) * (255 - t) + argb_detail::Ch(c1, k) * t) / 255) << (8 * k);
  }
  return out;
}

// Per channel: a * b div 255.
constexpr uint32_t ArgbMultiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= (argb_detail::Ch(a, k) * argb_detail::Ch(b, k) / 255) << (8 * k);
  return out;
}

// Per channel: min(a + b, 255).
constexpr uint32_t ArgbAddSaturate(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t s = argb_detail::Ch(a, k) + argb_detail::Ch(b, k);
    out |= (s > 255 ? 255 : s) << (8 * k);
  }
  return out;
}

}  // namespace kel
