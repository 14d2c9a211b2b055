#pragma once
// A name-to-data-block table: the name index inside archives, the ".hash" companion files
// and the label logs. Names are stored folded; each record points at a block in one data
// buffer whose size the table's user knows. Stream form: 16-byte tag "HashVer1.3" (or
// "HashVer1.2" when reading), u32 bucket count, u32 record count, u32 data size, u32
// packed size, then the body compressed and scrambled.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"
#include "foundation/StringCache.h"

namespace kel {

// A stream of another kind or of another table size; the message is the system's text.
class HashTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "ファイルヘッダが異なります"
inline constexpr const char* kHashTableHeaderMessage =
    "\x83t\x83@\x83" "C\x83\x8B\x83w\x83" "b\x83_\x82\xAA\x88\xD9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";
// "ハッシュテーブルの大きさが異なります"
inline constexpr const char* kHashTableSizeMessage =
    "\x83n\x83" "b\x83V\x83\x85\x83" "e\x81[\x83u\x83\x8B\x82\xCC\x91\xE5\x82\xAB\x82\xB3\x82\xAA\x88\xD9\x82\xC8\x82\xE8\x82\xDC\x82\xB7";

// A folded name with its sums, made once for a lookup that asks many tables in turn (the
// data-file search over 16 archives).
struct FoldedName {
  // Folds the name (CaseFold).
  explicit FoldedName(std::string_view name);
  // For a name that is folded already.
  static FoldedName FromFolded(std::string_view key);

  std::string key;
  uint32_t hash = 0;       // StringHash(key)
  uint32_t bucketSum = 0;  // the sum of byte * (position AND 255) that picks the bucket

 private:
  FoldedName() = default;
  void Sum();
};

class THashTable {
 public:
  explicit THashTable(uint32_t bucketCount);

  // Overwrites the block of a present name, else appends a record and its block; false for
  // an empty name or a full bucket (65535 records).
  bool SetData(std::string_view name, const void* buffer, size_t size);
  // Copies size bytes of the name's block (none when buffer is null or size 0); false when
  // the name is absent or the block would run past the data.
  bool GetData(std::string_view name, void* buffer, size_t size);
  // GetData for a name that is folded already.
  bool GetFoldedData(std::string_view key, void* buffer, size_t size);
  bool GetFoldedData(const FoldedName& name, void* buffer, size_t size);
  void Clear();

  // Reads a table at the stream's position. Throws HashTableError for a foreign tag or
  // another bucket count; false, with the table empty, for a short or broken stream.
  bool LoadFromStream(Stream& stream);
  // Writes the "HashVer1.3" form; false when a name cannot be stored or the stream fails.
  bool SaveToStream(Stream& stream) const;
  // False when the file cannot be read; otherwise as LoadFromStream.
  bool LoadFromFile(const std::filesystem::path& fileName);

  uint32_t BucketCount() const { return bucketCount_; }
  uint32_t Count() const { return count_; }

 private:
  struct Record {
    std::string name;  // folded
    uint64_t offset;   // into data_
    uint32_t hash;     // StringHash(name)
  };
  uint32_t BucketOf(uint32_t bucketSum) const;
  // The block offset of a folded name, through the name cache; false when absent.
  bool Find(const FoldedName& name, uint64_t& offset);
  bool Parse(std::string_view body, bool withHashes, uint32_t count, uint32_t dataSize);

  uint32_t bucketCount_;
  std::vector<std::vector<Record>> buckets_;
  std::string data_;
  uint32_t count_ = 0;
  TStringCache nameCache_{32};
};

}  // namespace kel
