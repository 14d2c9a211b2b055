#pragma once
// The 32-bit checksum over 16-bit lanes that guards archive entries and envelopes, and the
// 16-bit CRC that the system prints as hexadecimal text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kel {

// 0 below 8 bytes; the last length mod 8 bytes are not covered.
uint32_t Checksum64(const void* buffer, size_t length);

// Reflected polynomial 0x8408, the data bit entering at the top: four upper-case hex digits.
std::string Crc16Hex(const void* buffer, size_t length);

}  // namespace kel
