/*
 * Writes and reads a save. SetHeader fills in the time and the texts. SaveToStream stamps the
 * magic, the flags, the version and the enciphered check string, then writes the header, the
 * thumbnail and the payload, each of the last two led by a 32-bit size, into a body passed to
 * WriteCheckedStream. LoadFromStream undoes this: it checks the envelope, the magic, the
 * deciphered check string and the version before taking the header, then optionally keeps the
 * thumbnail and deciphers and unpacks the payload. Enciphered and Compressed read their flags from
 * the same header.
 */
#include "screens/KelSaveFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <span>

#include "foundation/ByteReader.h"
#include "foundation/CheckedStream.h"
#include "foundation/Compressor.h"
#include "foundation/LittleEndian.h"
#include "foundation/RecordBlock.h"
#include "foundation/Scrambler.h"
#include "foundation/TextRoutines.h"
#include "graphics/ARGB8888.h"
#include "graphics/BmpCodec.h"

namespace kel {

namespace {

constexpr std::string_view kMagic = "KELSAVE110";
constexpr size_t kFlagEnciphered = 16, kFlagCompressed = 17, kTimeOffset = 18, kCheckOffset = 666;
constexpr size_t kVersionOffset = 698, kTextField = 128;
// The first five fields follow each other (26+128=154 … 538+128=666); the check string fills
// 666–697 and the version 698–701, so the last two fields start at 702 and 830.
constexpr std::array<size_t, TKelSaveData::kInfoTexts> kTextOffsets = {26, 154, 282, 410, 538, 702, 830};

// The text of a zero-padded field: up to its first zero byte.
std::string_view FieldText(std::span<const uint8_t> field) {
  // A field with no zero byte gives its full length, since npos leaves substr unclipped.
  const std::string_view all(reinterpret_cast<const char*>(field.data()), field.size());
  return all.substr(0, all.find('\0'));
}

}  // namespace

std::string ClipSjisString122(std::string_view text) {
  size_t n = 0;
  while (n < 122 && n < text.size()) n += IsSJISLeadByte(text[n]) && n + 1 < text.size() ? 2 : 1;
  return std::string(text.substr(0, n));
}

KelSaveFile::KelSaveFile(uint32_t key) : key_(key) {}

void KelSaveFile::Clear() {
  header_.fill(0);
  thumbnail_.clear();
  data_.clear();
  hasData_ = false;
}

void KelSaveFile::SetHeader(const InfoTexts& texts) {
  // The whole header is zeroed here, so the flags, version and check string exist only after
  // SaveToStream writes them.
  header_.fill(0);
  std::copy(kMagic.begin(), kMagic.end(), header_.begin());
  // The time is stored as the bit pattern of a double, which SaveTime turns back into a double.
  PutU64(header_.data() + kTimeOffset, std::bit_cast<uint64_t>(EncodeSaveTime(Now())));
  for (size_t i = 0; i < kTextOffsets.size(); ++i)
    PutShortString(std::span<uint8_t>(header_).subspan(kTextOffsets[i], kTextField), ClipSjisString122(texts[i]));
}

std::string KelSaveFile::InfoText(int index) const {
  if (index < 0 || index >= kInfoTexts) return {};
  return GetShortString(std::span<const uint8_t>(header_).subspan(kTextOffsets[static_cast<size_t>(index)], kTextField));
}

void KelSaveFile::SetInfoText(int index, std::string_view text) {
  if (index < 0 || index >= kInfoTexts) return;
  PutShortString(std::span<uint8_t>(header_).subspan(kTextOffsets[static_cast<size_t>(index)], kTextField), text);
}

double KelSaveFile::SaveTime() const { return std::bit_cast<double>(GetU64(header_.data() + kTimeOffset)); }

void KelSaveFile::SetData(std::string payload) {
  data_ = std::move(payload);
  hasData_ = true;
}

void KelSaveFile::SetThumbnail(const TARGB8888& picture) {
  if (const TALSGBitmap* bitmap = picture.Bitmap()) thumbnail_ = EncodeBmp15(*bitmap);
  else thumbnail_.clear();
}

bool KelSaveFile::SaveToStream(Stream& target, bool encipher, bool compress) {
  if (!hasData_) return false;
  // A save without its magic could never be read back, whatever the header held before.
  std::fill_n(header_.begin(), 16, uint8_t{0});
  std::copy(kMagic.begin(), kMagic.end(), header_.begin());
  header_[kFlagEnciphered] = encipher ? 1 : 0;
  header_[kFlagCompressed] = compress ? 1 : 0;
  PutU32(header_.data() + kVersionOffset, static_cast<uint32_t>(kVersion));
  std::copy(kSaveCheckString.begin(), kSaveCheckString.end(), header_.begin() + kCheckOffset);
  // The check string is enciphered in place under key_; loading deciphers it and compares, so a
  // save read with another key is refused.
  ScrambleBlock(header_.data() + kCheckOffset, kSaveCheckString.size(), ScrambleMode::Encipher, key_);

  // Compression comes before encipherment; loading undoes them in reverse order.
  std::string payload = compress ? CompressBytes(data_) : data_;
  if (encipher) ScrambleBlock(payload.data(), payload.size(), ScrambleMode::Encipher, key_);
  constexpr size_t kMaxField = std::numeric_limits<uint32_t>::max();
  // The sizes are stored as 32 bits; anything larger fails before anything is written.
  if (thumbnail_.size() > kMaxField || payload.size() > kMaxField) return false;

  MemoryStream body;
  body.WriteAll(header_.data(), header_.size());
  body.WriteU32(static_cast<uint32_t>(thumbnail_.size()));
  body.WriteBytes(thumbnail_);
  body.WriteU32(static_cast<uint32_t>(payload.size()));
  body.WriteBytes(payload);
  // The checksum and the scrambler both leave a tail shorter than a block unguarded: zeros
  // after the payload (which readers never look at) make every byte of the save count.
  const size_t tail = static_cast<size_t>(body.Size()) % 8;
  if (tail != 0) body.WriteBytes(std::string(8 - tail, '\0'));
  return WriteCheckedStream(body, target);
}

bool KelSaveFile::LoadFromStream(Stream& source, bool loadThumbnail, bool loadPayload) {
  // Clear runs first, so a failed load leaves no data behind.
  Clear();
  std::unique_ptr<MemoryStream> body = ReadCheckedStream(source);
  if (!body) return false;
  ByteReader r(body->Bytes());
  const std::string_view header = r.Bytes(kHeaderSize);
  if (!r.ok()) return false;
  // The header is checked in a local copy and moved into header_ only after every check passes.
  std::array<uint8_t, kHeaderSize> read{};
  std::memcpy(read.data(), header.data(), kHeaderSize);

  std::array<uint8_t, 32> check{};
  std::copy_n(read.begin() + kCheckOffset, check.size(), check.begin());
  ScrambleBlock(check.data(), check.size(), ScrambleMode::Decipher, key_);
  // The magic must be followed by a zero byte within the first 16 bytes; a version newer than
  // kVersion is refused and older ones are accepted.
  if (FieldText(std::span<const uint8_t>(read).first(16)) != kMagic || FieldText(check) != kSaveCheckString ||
      GetI32(read.data() + kVersionOffset) > kVersion)
    return false;

  // Both sizes must lie inside the body, whatever is asked for.
  const std::string_view thumbnail = r.Bytes(r.U32());
  const std::string_view payload = r.Bytes(r.U32());
  if (!r.ok()) return false;
  header_ = read;
  if (loadThumbnail) thumbnail_.assign(thumbnail);
  // With no payload asked for, the load succeeds with HasData false and the header ready for
  // InfoText.
  if (!loadPayload) return true;
  std::string plain(payload);
  if (Enciphered()) ScrambleBlock(plain.data(), plain.size(), ScrambleMode::Decipher, key_);
  if (Compressed()) {
    std::string unpacked;
    // A failed decompression clears the header that was just taken as well.
    if (!DecompressBytes(plain, true, unpacked)) {
      Clear();
      return false;
    }
    plain = std::move(unpacked);
  }
  SetData(std::move(plain));
  return true;
}

}  // namespace kel
