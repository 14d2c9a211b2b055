#pragma once
// One game archive, read-only. Layout, from the end: a 28-byte footer (16-byte version tag
// "filepackver1.0" / "2.0" / "3.0" in any case, u32 entry count, u64 index offset), in
// versions 2.0 and 3.0 a 1060-byte key block and before it the name table (a 256-bucket
// "HashVer" table of u16 entry indexes), the index (per entry the enciphered name as a
// stream string and a 28-byte record), and the entry data before it. Entries are read by
// name: checksum (when on), decipher, decompress.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/HashTable.h"
#include "foundation/Stream.h"
#include "platform/RandomAccessFile.h"

namespace kel {

// Reading an entry failed; the message is the system's text followed by the entry name.
class FilePackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "パッケージからの読み込みに失敗しました:"
inline constexpr const char* kPackReadFailedMessage =
    "\x83p\x83" "b\x83P\x81[\x83W\x82\xA9\x82\xE7\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD:";

// The global switch of the "CRCCheck" setting (on by default): entries under 16 MB are
// verified against their checksum when it is on.
void SetChecksumCheck(bool on);
bool ChecksumCheck();

// Called with the entry name when an entry fails its checksum.
using ChecksumErrorHandler = std::function<void(const std::string& name)>;

struct FilePackEntry {
  uint64_t offset = 0;      // relative to the archive's base offset
  uint32_t storedSize = 0;  // bytes in the file
  uint32_t size = 0;        // uncompressed size (informative)
  uint32_t compressed = 0;  // nonzero: the stored bytes are a compressed stream
  uint32_t cipherMode = 0;
  uint32_t checksum = 0;    // Checksum64 of the stored bytes
};

class TFilePack {
 public:
  // Opens the archive when the file exists; a pack for a missing file stays empty.
  // Throws HashTableError when the name table is of another kind (the archive is failed).
  TFilePack(const std::filesystem::path& fileName, bool keepOpen);

  // The archive is the whole file when both offsets are equal, else [baseOffset, endOffset).
  // False, with Failed() set, for a foreign tag, a wrong check field, or any count, offset or
  // size that does not fit the file. Throws HashTableError as the constructor does.
  bool Open(const std::filesystem::path& fileName, uint64_t endOffset, uint64_t baseOffset);

  // Looks names up folded; -1 when absent. Not for concurrent use (the name table memoises).
  int FindIndex(std::string_view name) { return FindIndex(FoldedName(name)); }
  int FindIndex(const FoldedName& name);
  bool Contains(std::string_view name) { return FindIndex(name) >= 0; }

  // A new stream at position 0, or nullptr for an index out of range, a checksum mismatch
  // (reported to the handlers first) or a broken compressed stream. Throws FilePackError when
  // the file cannot be read. Safe to call from several threads at once.
  std::unique_ptr<MemoryStream> ReadEntry(int index) const;
  std::unique_ptr<MemoryStream> ReadByName(std::string_view name) { return ReadEntry(FindIndex(name)); }

  // Keeps a copy of the stream's first 2496 bytes for cipher modes 2 and 3; nullptr removes it.
  void SetKeyStream(const MemoryStream* stream);

  ChecksumErrorHandler OnChecksumError;
  ChecksumErrorHandler ChecksumErrorProc;

  bool Failed() const { return failed_; }
  uint32_t Version() const { return version_; }  // 10, 20 or 30 once open
  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<FilePackEntry>& Entries() const { return entries_; }
  uint32_t Key() const { return key_; }
  bool KeepOpen() const { return keepOpen_; }
  const std::filesystem::path& FileName() const { return fileName_; }
  uint64_t BaseOffset() const { return baseOffset_; }
  uint64_t EndOffset() const { return endOffset_; }
  uint64_t IndexOffset() const { return indexOffset_; }

 private:
  bool OpenVersion(platform::RandomAccessFile& file, uint32_t version, const uint8_t* footer);
  bool ReadIndex(platform::RandomAccessFile& file, uint32_t count, uint64_t indexEnd, uint32_t nameKey);
  void Reset();

  std::unique_ptr<THashTable> hashIndex_;
  std::unique_ptr<platform::RandomAccessFile> file_;  // while open with keepOpen
  std::vector<FilePackEntry> entries_;
  std::vector<std::string> names_;
  uint64_t indexOffset_ = 0;
  bool keepOpen_;
  std::filesystem::path fileName_;
  uint64_t baseOffset_ = 0;
  uint64_t endOffset_ = 0;
  bool failed_ = false;
  uint32_t key_ = 0;
  uint32_t version_ = 0;
  std::string keyStream_;
};

}  // namespace kel
