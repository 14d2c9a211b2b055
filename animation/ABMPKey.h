#pragma once
// One key of an animation layer: the values a layer shows from the key's time on. In the
// file a key is a packed little-endian record of 57, 92, 145 or 162 bytes (older layer
// versions store a prefix); in memory every key is the whole record as typed fields. The
// comment of each field gives its record offset.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kel {

constexpr size_t kKeyRecordSize = 162;
using TABMPKeyRecord = std::array<uint8_t, kKeyRecordSize>;

// A property controller: a wave added to one field of the layer state.
struct TABMPController {
  uint8_t Wave = 0;  // 0 = off
  uint8_t Target = 0;
  uint8_t Curve = 0;
  uint8_t Strength = 100;
  std::array<int16_t, 4> P{};

  bool operator==(const TABMPController&) const = default;
};

struct TABMPKey {
  int32_t Time = 0;                    // 0
  uint8_t Kind = 0;                    // 4
  uint8_t Blend = 0;                   // 5
  uint8_t ImageA = 0;                  // 6
  uint8_t ImageB = 0;                  // 7
  std::array<int16_t, 4> RectA{};      // 8: x, y, width, height
  int32_t PlayA = 0;                   // 16
  int32_t PlayB = 0;                   // 20
  int16_t PosX = 0, PosY = 0;          // 24
  int16_t SizeX = 100, SizeY = 100;    // 28
  int16_t Priority = 0;                // 32
  int16_t RotZ = 0;                    // 34, degrees
  uint32_t AddColor = 0;               // 36
  uint32_t MulColor = 0xFFFFFF;        // 40
  uint8_t Opacity = 255;               // 44
  uint8_t RectCurve = 0;               // 45
  uint8_t RectStrength = 100;          // 46
  uint8_t ImageAnchorCode = 0;         // 47
  uint8_t PlaceCurve = 0;              // 48
  uint8_t PlaceStrength = 100;         // 49
  uint8_t PlaceAnchorCode = 0;         // 50
  uint8_t ColorCurve = 0;              // 51
  uint8_t Event = 0;                   // 52
  std::array<uint8_t, 4> OldEventArgs{};  // 53
  uint8_t EffectValue = 255;           // 57
  uint8_t EffectMode = 0;              // 58
  uint8_t ColorStrength = 100;         // 59
  uint8_t PlayCurve = 1;               // 60
  uint8_t PlayStrength = 100;          // 61
  uint8_t IndexCurve = 0;              // 62
  uint8_t IndexStrength = 100;         // 63
  std::array<int16_t, 4> RectB{};      // 64
  int16_t RotX = 0, RotY = 0;          // 72, degrees
  uint8_t DepthScale = 100;            // 76, percent
  int32_t Depth = 0;                   // 77
  std::array<TABMPController, 4> Controllers{};  // 81, 12 bytes each
  // 129: image anchor x, y; placement anchor x, y (percent).
  std::array<uint16_t, 4> Anchors{};
  std::array<int16_t, 4> EventArgs{};  // 137
  uint8_t Filter = 0;                  // 145
  uint8_t Subdivision = 0;             // 146
  uint8_t RotationOrder = 0;           // 147
  uint8_t DepthMode = 0;               // 148
  uint8_t CompositorByte = 0;          // 149
  int16_t ScaleZ = 100;                // 150, percent
  std::array<int16_t, 4> Links{-1, -1, -1, -1};  // 152
  uint8_t ImageSnap = 1;               // 160
  uint8_t PlaceSnap = 1;               // 161

  bool operator==(const TABMPKey&) const = default;
};

// The whole record of a key, and a key from a whole record.
TABMPKeyRecord EncodeKey(const TABMPKey& key);
TABMPKey DecodeKey(const TABMPKeyRecord& record);

// A record of `size` bytes (57, 92, 145 or 162) brought to the whole form by the widening
// steps of the older versions (57 -> 92 -> 145 -> 162). The layer-wide part of the 92-byte
// step (sizes of a group-opening layer) is WidenGroupSizes.
TABMPKeyRecord WidenKeyRecord(const uint8_t* bytes, size_t size);

// The old family's 32-byte key.
constexpr size_t kOldKeySize = 32;
struct TABMPOldKey {
  int32_t Time = 0;
  std::array<uint16_t, 4> Rect{};      // x1, y1, x2, y2
  std::array<uint16_t, 4> Position{};  // x1, y1, x2, y2
  uint16_t Priority = 0;
  uint32_t Color = 0;  // 0xAARRGGBB
  uint8_t Type = 0;
  uint8_t RectCurve = 0, PlaceCurve = 0, ColorCurve = 0;
  uint8_t Event = 0, EventArg = 0;

  bool operator==(const TABMPOldKey&) const = default;
};

TABMPOldKey DecodeOldKey(const uint8_t* bytes);
void EncodeOldKey(const TABMPOldKey& key, uint8_t* out);
// The key an old key becomes; `previous` is the key before it in the layer (itself for key 0).
TABMPKey WidenOldKey(const TABMPOldKey& key, const TABMPOldKey& previous);

}  // namespace kel
