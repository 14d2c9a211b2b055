#pragma once
// The byte-pair compressor and its stream: u32 magic 0xFF435031, u32 flags (bit 0: block
// lengths are u16), u32 uncompressed size, then blocks of (pair table, packed length,
// packed bytes). The legacy layout has no magic and no flags: u32 size, then blocks with u32
// lengths.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

inline constexpr uint32_t kCompressedMagic = 0xFF435031u;
// Declared sizes above this are refused.
inline constexpr uint32_t kMaxDecompressedSize = 0x20000000u;

enum class CompressMode { Compress = 0, Decompress = 1 };

// Compress packs the whole source from its start. Decompress reads the source's bytes from
// its start to its size, whatever its position; strict requires the magic. The result is a
// new stream at position 0, or nullptr for a broken stream. The caller keeps the source and
// drops it when it is no longer wanted.
std::unique_ptr<MemoryStream> CompressStream(const MemoryStream& source, CompressMode mode, bool strict = true);

std::string CompressBytes(std::string_view data);
// False for a missing magic (when strict), a declared size above the limit, or a broken
// stream: a table or block running past its bytes, an expansion past the declared size or
// past the 256-entry stack, or an output shorter than declared.
bool DecompressBytes(std::string_view packed, bool strict, std::string& out);

// The blocks alone, without the stream header (the identifier archive stores them so).
void EncodePairBlocks(std::string_view data, bool u16Lengths, std::string& out);
// Expands blocks up to the end of `blocks`; true only when the output is exactly
// expectedSize bytes long.
bool DecodePairBlocks(std::string_view blocks, bool u16Lengths, size_t expectedSize, std::string& out);

}  // namespace kel
