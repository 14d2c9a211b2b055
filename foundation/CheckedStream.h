#pragma once
// The checksummed envelope: u32 magic 0xFD324D4E, u32 Checksum64 of the body, u32 body
// length, then the body.

#include <cstdint>
#include <memory>

#include "foundation/Stream.h"

namespace kel {

inline constexpr uint32_t kCheckedStreamMagic = 0xFD324D4Eu;

// Writes the envelope of the whole source (rewound first); false when dest takes fewer bytes.
bool WriteCheckedStream(MemoryStream& source, Stream& dest);
// Reads an envelope at the source's position: the body, rewound, or nullptr for a short
// header, a wrong magic, a body longer than the bytes left, or a checksum mismatch. The
// source's position has then moved past what was read.
std::unique_ptr<MemoryStream> ReadCheckedStream(Stream& source);

}  // namespace kel
