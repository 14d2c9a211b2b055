/*
 * Keeps a name table: names are case-folded into FoldedName, which carries a bucket sum that picks
 * the bucket and a hash that speeds the compare, and each record maps a name to an offset in one
 * shared data buffer. Find asks a name cache first, then scans the bucket. Saved tables are a
 * 32-byte header (tag, bucket count, record count, data size, packed size) and a body of bucket
 * records and data, compressed and then scrambled with a fixed key; loading undoes these in
 * reverse.
 */
#include "foundation/HashTable.h"

#include <cstring>
#include <stdexcept>

#include "foundation/ArchiveKeys.h"
#include "foundation/ByteReader.h"
#include "foundation/CaseFold.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "foundation/StreamString.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kTagSize = 16;
constexpr size_t kMaxBucketRecords = 65535;
// A hash companion holds a few bytes per archive entry; anything near this is not one.
constexpr uint64_t kMaxHashFileBytes = uint64_t{256} << 20;

}  // namespace

// The bucket count holds for the table's life; LoadFromStream throws for a table saved with
// another.
THashTable::THashTable(uint32_t bucketCount) : bucketCount_(bucketCount) {
  if (bucketCount == 0) throw std::invalid_argument("hash table without buckets");
  buckets_.resize(bucketCount);
}

FoldedName::FoldedName(std::string_view name) {
  CaseFold(name, key);
  Sum();
}

FoldedName FoldedName::FromFolded(std::string_view folded) {
  FoldedName n;
  n.key = folded;
  n.Sum();
  return n;
}

void FoldedName::Sum() {
  // One pass for both sums: the bucket sum of byte * position and StringHash.
  uint32_t s = 0, h = 0;
  for (size_t i = 0; i < key.size(); ++i) {
    const auto b = static_cast<uint32_t>(static_cast<uint8_t>(key[i]));
    // Positions wrap at 256 for the bucket sum and at 16 for the hash's shift; for "ab", s = 97*1
    // + 98*2 = 293 and h = (97 << 1) + (98 << 2) = 586.
    s += b * static_cast<uint32_t>((i + 1) & 255);
    h += b << ((i + 1) & 15);
  }
  hash = h;
  bucketSum = s;
}

uint32_t THashTable::BucketOf(uint32_t bucketSum) const {
  // The usual sizes (256, 512) are powers of two: a mask, not a division.
  return (bucketCount_ & (bucketCount_ - 1)) == 0 ? bucketSum & (bucketCount_ - 1) : bucketSum % bucketCount_;
}

bool THashTable::Find(const FoldedName& name, uint64_t& offset) {
  const std::string& key = name.key;
  if (key.empty()) return false;
  // The cache answers 0 for "absent", so a block at offset 0 is always found by the scan.
  if (uintptr_t cached = nameCache_.GetValue(key, name.hash, 0)) {
    offset = cached;
    return true;
  }
  for (const Record& rec : buckets_[BucketOf(name.bucketSum)]) {
    if (rec.hash == name.hash && rec.name == key) {
      offset = rec.offset;
      // Caches the hit so the next lookup of this name skips the scan.
      nameCache_.Add(key, static_cast<uintptr_t>(rec.offset));
      return true;
    }
  }
  return false;
}

bool THashTable::SetData(std::string_view name, const void* buffer, size_t size) {
  const FoldedName folded(name);
  const std::string& key = folded.key;
  if (key.empty()) return false;
  uint64_t offset = 0;
  if (!Find(folded, offset)) {
    std::vector<Record>& bucket = buckets_[BucketOf(folded.bucketSum)];
    // A bucket's record count is saved as a u16, so it is capped at 65535.
    if (bucket.size() >= kMaxBucketRecords) return false;
    // A new name's block starts at the end of the shared data; a known name's block is overwritten
    // at its offset.
    offset = data_.size();
    bucket.push_back(Record{key, offset, folded.hash});
    nameCache_.Add(key, static_cast<uintptr_t>(offset));
    ++count_;
  }
  // Like a memory stream, writing past the end extends the data.
  if (offset + size > data_.size()) data_.resize(static_cast<size_t>(offset + size));
  if (size) std::memcpy(data_.data() + offset, buffer, size);
  return true;
}

bool THashTable::GetData(std::string_view name, void* buffer, size_t size) {
  return GetFoldedData(FoldedName(name), buffer, size);
}

bool THashTable::GetFoldedData(std::string_view key, void* buffer, size_t size) {
  return GetFoldedData(FoldedName::FromFolded(key), buffer, size);
}

bool THashTable::GetFoldedData(const FoldedName& name, void* buffer, size_t size) {
  uint64_t offset = 0;
  if (!Find(name, offset)) return false;
  // A null buffer or zero size only asks whether the name exists, as THashFilePack::Exists does.
  if (!buffer || size == 0) return true;
  // Written so offset + size cannot overflow.
  if (offset > data_.size() || size > data_.size() - offset) return false;
  std::memcpy(buffer, data_.data() + offset, size);
  return true;
}

void THashTable::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
  nameCache_.Clear();
  data_.clear();
  count_ = 0;
}

bool THashTable::Parse(std::string_view body, bool withHashes, uint32_t count, uint32_t dataSize) {
  ByteReader r(body);
  // Two length bytes of the name's stream string, the u64 offset, and in version 1.3 a u32 hash.
  const size_t recordSize = 2 + 8 + (withHashes ? 4 : 0);  // the least a record takes
  uint64_t total = 0;
  for (auto& bucket : buckets_) {
    uint16_t n = r.U16();
    // Checked before reserve, so a forged count cannot reserve more records than the body could
    // hold.
    if (!r.HasItems(n, recordSize)) return false;
    bucket.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
      std::string name = r.StreamString();
      uint64_t offset = r.U64();
      if (withHashes) r.U32();  // recomputed below
      // An offset may equal dataSize, a block of zero bytes at the end.
      if (!r.ok() || offset > dataSize) return false;
      uint32_t hash = StringHash(name);
      bucket.push_back(Record{std::move(name), offset, hash});
    }
    total += n;
  }
  std::string_view data = r.Bytes(dataSize);
  // The header's count must agree with the buckets, or Count would misreport every table read.
  if (!r.ok() || total != count) return false;
  data_.assign(data);
  count_ = count;
  return true;
}

bool THashTable::LoadFromStream(Stream& stream) {
  Clear();
  uint8_t header[kHeaderSize] = {};
  size_t got = stream.Read(header, kHeaderSize);
  std::string_view tagBytes(reinterpret_cast<const char*>(header), kTagSize);
  std::string tag = CaseFold(tagBytes.substr(0, tagBytes.find('\0')));
  bool v12 = tag == "hashver1.2";
  // The tag is checked before the short read: an empty stream leaves the zeroed header, an empty
  // tag, and throws.
  if (!v12 && tag != "hashver1.3") throw HashTableError(kHashTableHeaderMessage);
  if (got < kHeaderSize) return false;
  if (GetU32(header + 16) != BucketCount()) throw HashTableError(kHashTableSizeMessage);
  uint32_t count = GetU32(header + 20);
  uint32_t dataSize = GetU32(header + 24);
  uint32_t packedSize = GetU32(header + 28);

  std::string packed;
  if (!stream.ReadBytes(packed, packedSize)) return false;
  ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Decipher, keys::kHashTableKey);
  std::string body;
  // On any failure Clear removes what Parse had added, so no half-read table remains.
  if (!DecompressBytes(packed, false, body) || !Parse(body, !v12, count, dataSize)) {
    Clear();
    return false;
  }
  return true;
}

bool THashTable::SaveToStream(Stream& stream) const {
  MemoryStream body;
  try {
    for (const auto& bucket : buckets_) {
      body.WriteU16(static_cast<uint16_t>(bucket.size()));
      for (const Record& rec : bucket) {
        WriteStreamString(&body, rec.name);
        body.WriteU64(rec.offset);
        body.WriteU32(rec.hash);
      }
    }
  } catch (const StreamStringTooLong&) {
    return false;
  }
  body.WriteBytes(data_);
  std::string packed = CompressBytes(body.Bytes());
  ScrambleBlock(packed.data(), packed.size(), ScrambleMode::Encipher, keys::kHashTableKey);

  uint8_t header[kHeaderSize] = {};
  // Always saved as version 1.3 with hashes; the zeroed rest of the 16 tag bytes ends the tag with
  // the NUL the loader looks for.
  std::memcpy(header, "HashVer1.3", 10);
  PutU32(header + 16, BucketCount());
  PutU32(header + 20, count_);
  PutU32(header + 24, static_cast<uint32_t>(data_.size()));
  PutU32(header + 28, static_cast<uint32_t>(packed.size()));
  return stream.WriteAll(header, kHeaderSize) && stream.WriteBytes(packed);
}

bool THashTable::LoadFromFile(const std::filesystem::path& fileName) {
  std::string bytes;
  bool tooLarge = false;
  uint64_t size = 0;
  // Reading stops at kMaxHashFileBytes; only an oversized file is logged, as a warning, and any
  // failure leaves the table empty.
  if (!platform::ReadHostFile(fileName, bytes, kMaxHashFileBytes, &tooLarge, &size)) {
    if (tooLarge) {
      LogWarning(fileName.string(), "file too large (" + std::to_string(size) + " bytes, at most " +
                                        std::to_string(kMaxHashFileBytes) + "): not read");
    }
    Clear();
    return false;
  }
  MemoryStream stream(std::move(bytes));
  // Can still throw HashTableError for a foreign tag or another bucket count.
  return LoadFromStream(stream);
}

}  // namespace kel
