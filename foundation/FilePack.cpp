/*
 * Reads a game archive from its end backwards: the footer gives the version, entry count and index
 * offset; versions 2.0 and 3.0 also check an enciphered text in the key block and load the name
 * table just before it; then the index fills the parallel entries_ and names_ vectors. Open resets
 * everything and keeps failed_ set until every check passes. ReadEntry then reads an entry's
 * stored bytes, checks their checksum, deciphers them with the pack key and the key stream from
 * SetKeyStream, and decompresses them.
 */
#include "foundation/FilePack.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "foundation/ArchiveKeys.h"
#include "foundation/ByteReader.h"
#include "foundation/CaseFold.h"
#include "foundation/Checksum.h"
#include "foundation/Compressor.h"
#include "foundation/EntryCipher.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"

namespace kel {

namespace {

constexpr uint64_t kFooterSize = 28;
constexpr uint64_t kKeyBlockSize = 1060;
constexpr size_t kRecordSize = 28;
// The least an index entry takes: the two length bytes of an empty name's stream string plus the
// record; the next constant is the most, with a 65535-byte name.
constexpr size_t kMinIndexEntry = 2 + kRecordSize;
constexpr size_t kMaxIndexEntry = 2 + 65535 + kRecordSize;
// Entries this large are never verified.
constexpr uint32_t kChecksumLimit = 0x1000000;

// Atomic because ReadEntry, which may run on several threads, reads it while the setting can
// change.
std::atomic<bool> g_checksumCheck{true};

}  // namespace

void SetChecksumCheck(bool on) { g_checksumCheck = on; }
bool ChecksumCheck() { return g_checksumCheck; }

// Open's result is not kept here; a missing file leaves an empty pack whose Failed() is false.
TFilePack::TFilePack(const std::filesystem::path& fileName, bool keepOpen) : keepOpen_(keepOpen), fileName_(fileName) {
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) Open(fileName, 0, 0);
}

void TFilePack::Reset() {
  hashIndex_.reset();
  file_.reset();
  entries_.clear();
  names_.clear();
  indexOffset_ = 0;
  baseOffset_ = endOffset_ = 0;
  failed_ = false;
  key_ = 0;
  version_ = 0;
}

bool TFilePack::Open(const std::filesystem::path& fileName, uint64_t endOffset, uint64_t baseOffset) {
  Reset();
  fileName_ = fileName;
  failed_ = true;  // until every check has passed
  auto file = platform::RandomAccessFile::Open(fileName);
  if (!file) return false;
  // Equal offsets, such as the constructor's 0 and 0, take the whole file: a 5000-byte file gives
  // base 0 and end 5000.
  if (endOffset == baseOffset) {
    baseOffset_ = 0;
    endOffset_ = file->Size();
  } else {
    if (baseOffset > endOffset || endOffset > file->Size()) return false;
    baseOffset_ = baseOffset;
    endOffset_ = endOffset;
  }
  // Not even room for the footer.
  if (endOffset_ - baseOffset_ < kFooterSize) return false;

  uint8_t footer[kFooterSize];
  if (!file->ReadAt(endOffset_ - kFooterSize, footer, kFooterSize)) return false;
  std::string_view tagBytes(reinterpret_cast<const char*>(footer), 16);
  // The tag is read up to its first NUL and folded, so "FilePackVer2.0" matches and gives version
  // 20.
  std::string tag = CaseFold(tagBytes.substr(0, tagBytes.find('\0')));
  uint32_t version = tag == "filepackver1.0" ? 10 : tag == "filepackver2.0" ? 20 : tag == "filepackver3.0" ? 30 : 0;
  // A failure drops whatever the index had read so far, so a failed pack holds no entries;
  // version_ stays 0 from Reset.
  if (version == 0 || !OpenVersion(*file, version, footer)) {
    entries_.clear();
    names_.clear();
    hashIndex_.reset();
    key_ = 0;
    return false;
  }
  version_ = version;
  failed_ = false;
  // Without keepOpen the handle closes when this returns, and ReadEntry reopens the file by name.
  if (keepOpen_) file_ = std::move(file);
  return true;
}

bool TFilePack::OpenVersion(platform::RandomAccessFile& file, uint32_t version, const uint8_t* footer) {
  const uint64_t length = endOffset_ - baseOffset_;
  uint32_t count = GetU32(footer + 16);
  indexOffset_ = GetU64(footer + 20);
  // Version 1.0 has no key block: its index runs up to the footer and its names use the fixed name
  // key.
  if (version == 10) return ReadIndex(file, count, length - kFooterSize, keys::kArchiveNameKey);

  if (length < kKeyBlockSize + kFooterSize) return false;
  uint8_t block[kKeyBlockSize];
  if (!file.ReadAt(endOffset_ - kKeyBlockSize - kFooterSize, block, kKeyBlockSize)) return false;
  // Only version 3.0 derives key_ from the key block; version 2.0 keeps the 0 set by Reset.
  if (version == 30) key_ = Checksum64(block + 36, 256) & 0x0FFFFFFF;
  uint8_t check[32];
  std::memcpy(check, block, 32);
  // The block's first 32 bytes, deciphered with key_, must read the check text up to their NUL, so
  // a wrong key or a foreign file stops here.
  ScrambleBlock(check, 32, ScrambleMode::Decipher, key_);
  std::string_view checkText(reinterpret_cast<const char*>(check), 32);
  if (checkText.substr(0, checkText.find('\0')) != keys::kArchiveCheckText) return false;

  // The name table ends where the key block begins, and must end exactly there: bytes left
  // between the two mean a damaged or foreign archive, whose index is not to be trusted.
  const uint64_t tableSize = GetU32(block + 32);
  // Relative to the base: length 10000 gives tableEnd 10000 - 1060 - 28 = 8912, and a 500-byte
  // table is read from base + 8412.
  const uint64_t tableEnd = length - kKeyBlockSize - kFooterSize;
  if (tableSize > tableEnd) return false;
  MemoryStream table;
  table.SetSize(static_cast<size_t>(tableSize));
  if (!file.ReadAt(baseOffset_ + tableEnd - tableSize, table.Bytes().data(), static_cast<size_t>(tableSize))) {
    return false;
  }
  hashIndex_ = std::make_unique<THashTable>(256);
  // The table must use up exactly its bytes, no fewer.
  if (!hashIndex_->LoadFromStream(table) || static_cast<uint64_t>(table.Position()) != tableSize) return false;

  // The index ends where the name table starts; version 3.0 names are deciphered with key_.
  return ReadIndex(file, count, tableEnd - tableSize, version == 30 ? key_ : keys::kArchiveNameKey);
}

bool TFilePack::ReadIndex(platform::RandomAccessFile& file, uint32_t count, uint64_t indexEnd, uint32_t nameKey) {
  if (indexOffset_ > indexEnd || count > INT_MAX) return false;
  const uint64_t region = indexEnd - indexOffset_;
  // Each entry needs at least kMinIndexEntry bytes, so a count the region cannot hold is refused
  // before any allocation: a 300-byte region allows at most 10 entries.
  if (count > region / kMinIndexEntry) return false;
  // Never more than the largest index of this many entries could take.
  const uint64_t wanted = std::min<uint64_t>(region, static_cast<uint64_t>(count) * kMaxIndexEntry);
  std::string bytes(static_cast<size_t>(wanted), '\0');
  if (!file.ReadAt(baseOffset_ + indexOffset_, bytes.data(), bytes.size())) return false;

  const uint64_t length = endOffset_ - baseOffset_;
  ByteReader r(bytes);
  entries_.reserve(count);
  names_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = CipherName(r.StreamString(), true, nameKey);
    FilePackEntry e;
    e.offset = r.U64();
    e.storedSize = r.U32();
    e.size = r.U32();
    e.compressed = r.U32();
    e.cipherMode = r.U32();
    e.checksum = r.U32();
    // r.ok() catches a truncated index; offset is checked first so length - offset cannot wrap,
    // and together the checks keep every entry inside the archive.
    if (!r.ok() || e.offset > length || e.storedSize > length - e.offset) return false;
    entries_.push_back(e);
    names_.push_back(std::move(name));
  }
  return true;
}

int TFilePack::FindIndex(const FoldedName& name) {
  const std::string& key = name.key;
  if (key.empty()) return -1;
  if (hashIndex_) {
    uint8_t block[2];
    // With a name table, the entry index is the table's two stored bytes; one past the entries
    // counts as absent.
    if (!hashIndex_->GetFoldedData(name, block, 2)) return -1;
    uint16_t index = GetU16(block);
    return index < entries_.size() ? index : -1;
  }
  // Without a name table the folded key is compared with each stored name as it stands, first
  // match wins.
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == key) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<MemoryStream> TFilePack::ReadEntry(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  const FilePackEntry& e = entries_[static_cast<size_t>(index)];
  const std::string& name = names_[static_cast<size_t>(index)];

  std::unique_ptr<platform::RandomAccessFile> reopened;
  const platform::RandomAccessFile* file = file_.get();
  // No kept handle: the file is reopened for this read and closed just after it, before
  // deciphering and decompressing.
  if (!file) {
    reopened = platform::RandomAccessFile::Open(fileName_);
    file = reopened.get();
  }
  std::string bytes(e.storedSize, '\0');
  if (!file || !file->ReadAt(baseOffset_ + e.offset, bytes.data(), bytes.size())) {
    throw FilePackError(kPackReadFailedMessage + name);
  }
  reopened.reset();

  // The checksum covers the stored bytes, so it is checked before deciphering; entries of 16 MB or
  // more, or with the setting off, skip it.
  if (e.storedSize < kChecksumLimit && ChecksumCheck() && Checksum64(bytes.data(), bytes.size()) != e.checksum) {
    // Both handlers, when set, hear of the mismatch before the entry is refused.
    if (OnChecksumError) OnChecksumError(name);
    if (ChecksumErrorProc) ChecksumErrorProc(name);
    return nullptr;
  }
  // Deciphers in place over the whole stored length, the same length the entry was enciphered
  // with.
  DecipherEntry(bytes.data(), bytes.size(), e.cipherMode, name, key_, keyStream_);
  if (e.compressed) {
    // Version 1.0 archives may hold compressed data without the magic.
    std::string plain;
    if (!DecompressBytes(bytes, version_ >= 20, plain)) return nullptr;
    bytes = std::move(plain);
  }
  return std::make_unique<MemoryStream>(std::move(bytes));
}

void TFilePack::SetKeyStream(const MemoryStream* stream) {
  if (!stream) {
    keyStream_.clear();
    return;
  }
  const std::string& bytes = stream->Bytes();
  // Keeps at most kMaxKeyStream bytes: a 4000-byte stream keeps 2496, a 100-byte stream all 100.
  keyStream_.assign(bytes, 0, std::min(bytes.size(), kMaxKeyStream));
}

}  // namespace kel
