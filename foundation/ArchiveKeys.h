#pragma once
// The fixed keys of our stored formats: the block scrambler, the name cipher, the hash-table
// stream and the archive cipher modes. The archive reader and the archive writer both take
// them from here; data written with other values cannot be read back.

#include <cstdint>
#include <string_view>

namespace kel::keys {

// Block scrambler: k = (length + key) XOR kScrambleKeyMask; lanes start at
// kScrambleLaneStart and step by kScrambleLaneStep.
inline constexpr uint32_t kScrambleKeyMask = 0x5A3C96E1u;
inline constexpr uint32_t kScrambleLaneStart = 0x3B9F27C5u;
inline constexpr uint32_t kScrambleLaneStep = 0x9E3779B9u;

// Name cipher: only the low 8 bits matter.
inline constexpr uint8_t kNameMask = 0xA7;

// Scrambles the packed body of every hash-table stream.
inline constexpr uint32_t kHashTableKey = 0x6B8E1D42u;

// Names in the index of version 1.0 and 2.0 archives (version 3.0 uses the pack key).
inline constexpr uint32_t kArchiveNameKey = 0x0000003Du;

// The check field of the archive key block, scrambled with the pack key.
inline constexpr std::string_view kArchiveCheckText = "3rb58wjt-6ysk2vnqe7h4c1fpx9gm0u5";

// The generator-based entry cipher modes 2 and 3.
struct GeneratorCipherKeys {
  uint32_t seedA;           // seed accumulator A0
  uint32_t seedB;           // seed accumulator B0
  uint32_t lengthMask;
  uint32_t temperB;
  uint32_t temperC;
  uint32_t initMultiplier;  // odd, as the generator's seeding wants
};
inline constexpr GeneratorCipherKeys kCipherMode2{0x2C1B7F93u, 0x71D4A05Eu, 0x00A3F17Cu,
                                                   0x9A2B5E80u, 0xEF560000u, 0x6C078965u};
inline constexpr GeneratorCipherKeys kCipherMode3{0x4E8D12A7u, 0x1F6B39C4u, 0x005C2E91u,
                                                   0x8D2E7A00u, 0xDFC40000u, 0x5851F42Du};

}  // namespace kel::keys
