#pragma once
// Writes ".b" animation files in every version the player reads, for tests and the demo
// game: the new family from a motion data (each layer's version picks its layer tag and
// key record size) and the old family from old-form layers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "animation/ABMPData.h"
#include "animation/ABMPKey.h"

namespace kel {

struct AnimationImageDesc {
  int32_t Version = 13;  // abimgdat10..13
  std::string Name;
  std::string FileName;  // written from version 11 on
  uint8_t Kind = 2;
  int32_t OriginX = 0, OriginY = 0, OriginZ = 0;
  std::string Data;
};

struct AnimationSoundDesc {
  int32_t Version = 11;  // absnddat10..11
  std::string Name;
  std::string FileName;  // written in version 11
  uint8_t Kind = 1;
  std::string Data;
};

struct AnimationFileDesc {
  int32_t FileVersion = 12;  // abmp10..12
  int32_t DataVersion = 13;  // abdata10..13
  uint32_t SubVersion = 1;   // abdata13: 1 and up store the time step
  std::vector<AnimationImageDesc> Images;
  std::vector<AnimationSoundDesc> Sounds;
};

// The new family. Layers whose version is outside 10..17 are written as 17. Throws
// std::invalid_argument for versions the format does not have or counts above 255.
std::string WriteAnimationFile(const TABMPData10& data, const AnimationFileDesc& desc);
// The motion-data block alone (tag, length, compressed motion data).
std::string WriteMotionDataBlock(const TABMPData10& data, int32_t dataVersion, uint32_t subVersion);

struct OldLayerDesc {
  std::string Name;
  std::array<TABMPOldKey, 32> Keys{};
};
struct OldMotionDesc {
  std::string Name;
  std::vector<OldLayerDesc> Layers;
};
struct OldAnimationDesc {
  std::vector<OldMotionDesc> Motions;
  uint8_t ImageKind = 2;  // 0 ".bmp", 1 ".jpg", 2 or 3 ".png"
  std::string Image;
  struct Sound {
    std::string Name;
    std::string Data;
  };
  std::vector<Sound> Sounds;
};

// The old family ("ABMP7"). Names are cut to 31 bytes.
std::string WriteOldAnimationFile(const OldAnimationDesc& desc);

// Width and height from the header of an embedded PNG or BMP file; false for other data.
bool ProbeImageSize(std::string_view data, int32_t& width, int32_t& height);

}  // namespace kel
