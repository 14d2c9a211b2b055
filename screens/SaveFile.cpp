/*
 * Writes and reads the interim save envelope. The body is built in memory as the tag, a flag word,
 * the seven information texts as stream strings, then the thumbnail and the payload, each with a
 * u32 length in front; WriteCheckedStream wraps it for the target. On save the payload is
 * compressed first and enciphered second, and load undoes these in reverse order. Load writes
 * nothing to the members until every field is read and decoded, so a failed load leaves the object
 * as it was.
 */
#include "screens/SaveFile.h"

#include <cstring>

#include "foundation/ByteReader.h"
#include "foundation/CheckedStream.h"
#include "foundation/Compressor.h"
#include "foundation/Scrambler.h"
#include "foundation/StreamString.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

constexpr std::string_view kTag = "kelsave-interim1";  // 16 bytes
// The flags record how the payload was written, so load reads them from the file rather than
// needing the caller's arguments again.
constexpr uint32_t kEnciphered = 1, kCompressed = 2;

}  // namespace

bool TKelSaveData::SaveToFile(const platform::GameFileSystem& files, std::string_view path, bool encrypt,
                              bool compress) {
  MemoryStream out;
  // The file is written only when the whole envelope was built.
  return SaveToStream(out, encrypt, compress) && files.WriteFile(path, out.Bytes());
}

bool TKelSaveData::LoadFromFile(const platform::GameFileSystem& files, std::string_view path, bool loadThumbnail,
                                bool loadData) {
  std::string bytes;
  // Reading stops at kMaxSaveFileBytes.
  if (!files.ReadFile(path, bytes, platform::kMaxSaveFileBytes)) return false;
  MemoryStream in(std::move(bytes));
  return LoadFromStream(in, loadThumbnail, loadData);
}

bool InterimSaveData::SaveThumbnailToStream(Stream& stream) const {
  return !thumbnail_.empty() && stream.WriteBytes(thumbnail_);
}

bool InterimSaveData::SaveToStream(Stream& target, bool encrypt, bool compress) {
  std::string payload = compress ? CompressBytes(data_) : data_;
  if (encrypt) ScrambleBlock(payload.data(), payload.size(), ScrambleMode::Encipher, key_);
  MemoryStream body;
  body.WriteBytes(kTag);
  body.WriteU32((encrypt ? kEnciphered : 0) | (compress ? kCompressed : 0));
  // Each text is cut to at most 0xFFFF bytes before it is written.
  for (const std::string& text : info_) WriteStreamString(&body, text.substr(0, 0xFFFF));
  body.WriteU32(static_cast<uint32_t>(thumbnail_.size()));
  body.WriteBytes(thumbnail_);
  body.WriteU32(static_cast<uint32_t>(payload.size()));
  body.WriteBytes(payload);
  return WriteCheckedStream(body, target);
}

bool InterimSaveData::LoadFromStream(Stream& source, bool loadThumbnail, bool loadData) {
  std::unique_ptr<MemoryStream> body = ReadCheckedStream(source);
  if (!body) return false;
  ByteReader r(body->Bytes());
  if (r.Bytes(kTag.size()) != kTag) return false;
  const uint32_t flags = r.U32();
  std::array<std::string, 7> info;
  for (std::string& text : info) text = r.StreamString();
  // The thumbnail stays a view into the body; it is copied only if the caller asks for it.
  const std::string_view thumbnail = r.Bytes(r.U32());
  std::string payload(r.Bytes(r.U32()));
  // One check after all the reads covers a body that ends early anywhere in the header.
  if (!r.ok()) return false;
  if (flags & kEnciphered) ScrambleBlock(payload.data(), payload.size(), ScrambleMode::Decipher, key_);
  if (flags & kCompressed) {
    std::string plain;
    if (!DecompressBytes(payload, true, plain)) return false;
    payload = std::move(plain);
  }
  // The texts are always replaced; the thumbnail and data are replaced only when asked for.
  info_ = std::move(info);
  if (loadThumbnail) thumbnail_.assign(thumbnail);
  if (loadData) data_ = std::move(payload);
  return true;
}

}  // namespace kel
