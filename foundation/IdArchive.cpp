/*
 * Finds one entry of an ID-addressed archive and returns its bytes in a memory stream.
 * ReadIdArchiveEntry checks the header tag, reads the whole directory in one call, then compares
 * each record's ID with the wanted one, both lower-cased. The first match is sought and read, and
 * expanded when the header asks for it. Every format problem ends in Broken(), so a caller sees
 * one error kind for any damaged input, and LoadIdArchiveEntry only opens the file for the reader.
 */
#include "foundation/IdArchive.h"

#include <algorithm>
#include <cstring>

#include "foundation/CaseFold.h"
#include "foundation/Compressor.h"
#include "foundation/FileReadStream.h"
#include "foundation/LittleEndian.h"

namespace kel {

namespace {

constexpr size_t kIdHeaderSize = 256;
constexpr size_t kIdRecordSize = 268;
constexpr size_t kIdSize = 256;

[[noreturn]] void Broken() { throw EQDAError(kQdaFormatMessage); }

// Builds the message from the text before the "%s" marker, then the ID, then the text after the
// marker's two characters.
std::string NotFoundMessage(std::string_view id) {
  std::string_view text = kQdaNotFoundMessage;
  size_t at = text.find("%s");
  return std::string(text.substr(0, at)).append(id).append(text.substr(at + 2));
}

}  // namespace

std::unique_ptr<MemoryStream> ReadIdArchiveEntry(Stream& stream, std::string_view id) {
  uint8_t header[kIdHeaderSize];
  if (!stream.ReadExact(header, kIdHeaderSize) || std::memcmp(header + 4, "QDA0", 4) != 0) Broken();
  const uint32_t compression = GetU32(header);
  const uint32_t count = GetU32(header + 8);
  // Rejects a count whose directory cannot fit in the bytes left, before anything is allocated:
  // with 1000 bytes left at most 3 records of 268 bytes fit, so a count of 4 is broken. A negative
  // Remaining counts as 0.
  if (count > static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)) / kIdRecordSize) Broken();
  std::string directory;
  if (!stream.ReadBytes(directory, count * kIdRecordSize)) Broken();

  const std::string wanted = AnsiLowerCase(id);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* rec = reinterpret_cast<const uint8_t*>(directory.data()) + i * kIdRecordSize;
    std::string_view entryId(reinterpret_cast<const char*>(rec + 12), kIdSize);
    // The ID ends at its first zero byte, or fills all 256 bytes when there is none.
    entryId = entryId.substr(0, entryId.find('\0'));
    if (AnsiLowerCase(entryId) != wanted) continue;

    const uint32_t offset = GetU32(rec);
    const uint32_t storedSize = GetU32(rec + 4);
    const uint32_t size = GetU32(rec + 8);
    // The match itself says an entry was found, not the stream position: data at offset 0 is found too.
    if (stream.Seek(offset, SeekOrigin::Begin) < 0) Broken();
    std::string data;
    // Compression 1 means byte-pair blocks that must expand to exactly size bytes. Any other value
    // reads size bytes as they are, and storedSize goes unused.
    if (compression == 1) {
      std::string packed;
      if (size > kMaxDecompressedSize || !stream.ReadBytes(packed, storedSize) ||
          !DecodePairBlocks(packed, false, size, data)) {
        Broken();
      }
    } else if (!stream.ReadBytes(data, size)) {
      Broken();
    }
    return std::make_unique<MemoryStream>(std::move(data));
  }
  // Reached when no record matches, which includes an archive with no entries.
  throw EQDAError(NotFoundMessage(id));
}

std::unique_ptr<MemoryStream> LoadIdArchiveEntry(const std::filesystem::path& fileName, std::string_view id) {
  auto file = platform::RandomAccessFile::Open(fileName);
  if (!file) Broken();
  FileReadStream stream(std::move(file));
  return ReadIdArchiveEntry(stream, id);
}

}  // namespace kel
