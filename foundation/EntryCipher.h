#pragma once
// The cipher modes of archive entries: 0 none, 2 and 3 driven by a 64-word generator seeded
// from the entry's name, its stored length, the pack key and the mount's key stream, and any
// other value the block scrambler with the pack key. Every block's key depends on the plain
// text before it, so an entry is deciphered whole with the length it was stored with.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kel {

// The most bytes of a key stream that take part.
inline constexpr size_t kMaxKeyStream = 2496;

void DecipherEntry(void* data, size_t length, uint32_t mode, std::string_view name, uint32_t packKey,
                   std::string_view keyStream);
void EncipherEntry(void* data, size_t length, uint32_t mode, std::string_view name, uint32_t packKey,
                   std::string_view keyStream);

}  // namespace kel
