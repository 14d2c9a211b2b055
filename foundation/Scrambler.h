#pragma once
// The keyed block scrambler over 8-byte blocks and the name cipher of the archive index.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

enum class ScrambleMode { Encipher = 0, Decipher = 1 };

// Scrambles whole 8-byte blocks in place; the last length mod 8 bytes stay as they are.
// Every block's key depends on length, key and all earlier plain text, so data must be
// deciphered with the length it was enciphered with.
void ScrambleBlock(void* buffer, size_t length, ScrambleMode mode, uint32_t key);

// Its own inverse: deciphering and enciphering are the same operation; `decode` only
// documents the caller's intent.
std::string CipherName(std::string_view text, bool decode, uint32_t key);

}  // namespace kel
