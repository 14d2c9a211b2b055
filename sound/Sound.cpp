/*
 * Derives the volumes of groups 0..15 from the system settings and applies them only when at least
 * one of them has changed.
 */
#include "sound/Sound.h"

#include <algorithm>
#include <array>

#include "foundation/SystemData.h"

namespace kel {

namespace {

// A volume times a multiplier of 256ths, kept in range whatever the settings hold.
int32_t Scaled(int32_t volume, int32_t multiplier) {
  // The product is taken in 64 bits so that large settings cannot overflow, and the result is
  // clamped to 0..256; for example, volume 200 with multiplier 384 gives 200*384/256 = 300, which
  // is clamped to 256.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{volume} * multiplier / 256, 0, 256));
}

}  // namespace

bool TSound::ApplyConfigVolumes(const TSystemData& c) {
  std::array<int32_t, 16> v{};
  v[0] = c.BGMMute == 1 ? 0 : Scaled(c.BGMVolume, c.MulBGMVolume);
  v[1] = c.VOICEMute == 1 ? 0 : Scaled(c.VOICEVolume, c.MulVOICEVolume);
  v[2] = c.SEMute == 1 ? 0 : Scaled(c.SEVolume, c.MulSEVolume);
  // The extra kinds take no multiplier; they fill groups from 3 on and are clamped straight to
  // 0..256.
  for (int i = 0; i < kExVolumeCount; ++i) v[3 + i] = c.ExMute[i] == 1 ? 0 : std::clamp(c.ExVolume[i], 0, 256);
  bool differs = false;
  // Comparing all sixteen first means unchanged settings never trigger ApplyGroupVolumes.
  for (int g = 0; g < 16; ++g) differs |= v[g] != GroupVolume(g);
  if (!differs) return false;
  for (int g = 0; g < 16; ++g) SetGroupVolume(g, v[g]);
  ApplyGroupVolumes();
  return true;
}

}  // namespace kel
