#pragma once
// Reader of the "Quadruple D Archive": entries addressed by a text ID, stored plain or
// byte-pair compressed. Header of 256 bytes (u32 compression, "QDA0", u32 entry count), then
// per entry 268 bytes (u32 data offset, u32 stored size, u32 uncompressed size, 256-byte
// zero-terminated ID).

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class EQDAError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Quadruple D Archiveの扱えるデータではありません"
inline constexpr const char* kQdaFormatMessage =
    "Quadruple D Archive\x82\xCC\x88\xB5\x82\xA6\x82\xE9\x83" "f\x81[\x83^\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "アーカイブ内には指定されたID '%s' を持つデータが見つかりません"
inline constexpr const char* kQdaNotFoundMessage =
    "\x83" "A\x81[\x83J\x83" "C\x83u\x93\xE0\x82\xC9\x82\xCD\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBDID '%s' "
    "\x82\xF0\x8E\x9D\x82\xC2\x83" "f\x81[\x83^\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";

// The data of the first entry whose ID matches without regard to case, rewound. Throws
// EQDAError with kQdaFormatMessage for a foreign or broken archive, and with
// kQdaNotFoundMessage (the ID filled in) when no entry has the ID.
std::unique_ptr<MemoryStream> ReadIdArchiveEntry(Stream& stream, std::string_view id);
// The same from a file opened read-only; a file that cannot be opened is a format error.
std::unique_ptr<MemoryStream> LoadIdArchiveEntry(const std::filesystem::path& fileName, std::string_view id);

}  // namespace kel
