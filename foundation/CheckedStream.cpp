/*
 * Wraps a memory stream's bytes in the checksummed envelope and unwraps it again. The writer sends
 * the magic, checksum, length and body in that order. The reader checks them in the same order and
 * returns a new stream only once the recomputed checksum matches.
 */
#include "foundation/CheckedStream.h"

#include "foundation/Checksum.h"

namespace kel {

bool WriteCheckedStream(MemoryStream& source, Stream& dest) {
  source.Seek(0, SeekOrigin::Begin);
  const std::string& body = source.Bytes();
  return dest.WriteU32(kCheckedStreamMagic) && dest.WriteU32(Checksum64(body.data(), body.size())) &&
         dest.WriteU32(static_cast<uint32_t>(body.size())) && dest.WriteAll(body.data(), body.size());
}

std::unique_ptr<MemoryStream> ReadCheckedStream(Stream& source) {
  uint32_t magic = 0, checksum = 0, length = 0;
  if (!source.ReadU32(magic) || magic != kCheckedStreamMagic) return nullptr;
  if (!source.ReadU32(checksum) || !source.ReadU32(length)) return nullptr;
  std::string body;
  if (!source.ReadBytes(body, length)) return nullptr;
  if (Checksum64(body.data(), body.size()) != checksum) return nullptr;
  return std::make_unique<MemoryStream>(std::move(body));
}

}  // namespace kel
