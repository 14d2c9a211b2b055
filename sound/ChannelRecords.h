#pragma once
// The fixed-size state records of the sound channels: the unit of the sound part of a game
// save. An effect channel's record is 274 bytes, a streamed channel's 1313, little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

inline constexpr size_t kEffectRecordBytes = 274;
inline constexpr size_t kStreamRecordBytes = 1313;
inline constexpr int kEqualiserBands = 256;

struct TEffectChannelRecord {
  std::string name;  // at most 127 bytes
  int32_t volume = 256;
  uint8_t status = 0;  // 0 empty, 1 stopped, 2 playing once, 3 playing looped
  int32_t group = 0;
  int32_t flags = 0;
  uint8_t fromMemory = 0;
  int32_t reserved = 0;
  uint32_t memoryId = 0;

  bool Write(Stream& out) const;
  bool Read(Stream& in);
};

struct TStreamChannelRecord {
  std::string name;
  int32_t volume = 256;
  int32_t volumeFadeMs = 0;
  int32_t skipSilence = 0;
  int32_t positionMs = 0;
  uint8_t status = 0;  // 0 closed, 1 stopped, 2 playing once, 3 playing looped
  std::array<float, kEqualiserBands> bands;
  int32_t group = 0;
  int32_t flags = 0;
  int32_t agcLimit = 0;
  float decodeSeconds = 0;
  int32_t agcStep = 0;
  int32_t agcGain = 0;
  int32_t agcQuiet = 0;
  int32_t pan = 0;
  int32_t panFadeMs = 0;

  TStreamChannelRecord() { bands.fill(1.0f); }
  bool Write(Stream& out) const;
  bool Read(Stream& in);
};

// The name cut to 127 bytes without splitting a double-byte character.
std::string CutRecordName(std::string_view name);

}  // namespace kel
