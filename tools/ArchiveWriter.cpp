/*
 * Builds packed archives for the content tools. CollectEntries turns a folder into entries sorted
 * by CP932 name. BuildArchive lays out, in order: entry data, an index of enciphered names with
 * offsets and sizes, for versions 2 and 3 a name hash table and a 1060-byte key block, and a
 * 28-byte trailer with the tag, entry count and index offset. WriteArchiveFiles stores the archive
 * and, when asked, a ".hash" companion. BuildIdArchive writes a separate layout of header, fixed
 * directory records and data. Every check failure throws ArchiveWriteError before a byte is
 * written.
 */
#include "tools/ArchiveWriter.h"
#include "tools/ToolOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>

#include "foundation/ArchiveKeys.h"
#include "foundation/CaseFold.h"
#include "foundation/Checksum.h"
#include "foundation/Compressor.h"
#include "foundation/EntryCipher.h"
#include "foundation/HashTable.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "foundation/StreamString.h"
#include "platform/Cp932.h"
#include "platform/GameFileSystem.h"

namespace kel::tools {

namespace {

// Table values are u16 indexes 0..65535, so 65536 entries is the most a name table can address.
constexpr size_t kMaxIndexed = 65536;  // u16 indexes of the name tables

void Append32(std::string& out, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}
void Append64(std::string& out, uint64_t v) {
  uint8_t b[8];
  PutU64(b, v);
  out.append(reinterpret_cast<const char*>(b), 8);
}

std::string SaveTable(const THashTable& table) {
  MemoryStream s;
  if (!table.SaveToStream(s)) throw ArchiveWriteError("name table cannot be stored");
  return s.TakeBytes();
}

// Names folded, checked for collisions and lengths; the entry indexes in a table.
THashTable IndexTable(const std::vector<std::string>& names, uint32_t buckets) {
  if (names.size() > kMaxIndexed) throw ArchiveWriteError("more than 65536 entries for a name table");
  THashTable table(buckets);
  for (size_t i = 0; i < names.size(); ++i) {
    uint8_t index[2];
    PutU16(index, static_cast<uint16_t>(i));
    if (!table.SetData(names[i], index, 2)) throw ArchiveWriteError("name table bucket full at " + names[i]);
  }
  return table;
}

// Duplicates are found after CaseFold, so "StartUp.s" and "startup.S" clash. The message shows the
// name converted from CP932 to UTF-8.
void CheckNames(const std::vector<ArchiveEntry>& entries) {
  std::set<std::string> seen;
  for (const ArchiveEntry& e : entries) {
    if (e.name.empty()) throw ArchiveWriteError("empty entry name");
    if (e.name.size() > kMaxStreamString) throw ArchiveWriteError("entry name over 65535 bytes");
    if (!seen.insert(CaseFold(e.name)).second) {
      throw ArchiveWriteError("two entries fold to the same name: " + platform::Cp932ToUtf8(e.name));
    }
  }
}

// Each byte is drawn from 0..254 by std::random_device, so 255 never occurs in generated key
// bytes.
std::array<uint8_t, 256> RandomKeyBytes() {
  std::random_device device;
  std::uniform_int_distribution<int> byte(0, 254);
  std::array<uint8_t, 256> keyBytes;
  for (uint8_t& b : keyBytes) b = static_cast<uint8_t>(byte(device));
  return keyBytes;
}

}  // namespace

// The companion's table has 512 buckets and stores each name as given, mapped to its position in
// the list.
std::string BuildHashCompanion(const std::vector<std::string>& names) { return SaveTable(IndexTable(names, 512)); }

std::string BuildArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options) {
  if (options.version < 1 || options.version > 3) throw ArchiveWriteError("archive version must be 1, 2 or 3");
  CheckNames(entries);
  const bool named = options.version >= 2;
  if (named && entries.size() > kMaxIndexed) throw ArchiveWriteError("more than 65536 entries for a name table");

  std::array<uint8_t, 256> keyBytes{};
  uint32_t key = 0;
  if (options.version == 3) {
    // For version 3, the key bytes come from the options or are random, and the key is the low 28
    // bits of their checksum. Versions 1 and 2 keep key 0 and all-zero key bytes.
    keyBytes = options.keyBytes ? *options.keyBytes : RandomKeyBytes();
    key = Checksum64(keyBytes.data(), keyBytes.size()) & 0x0FFFFFFF;
  }
  // Names are enciphered with the derived key in version 3 and with the fixed kArchiveNameKey
  // otherwise.
  const uint32_t nameKey = options.version == 3 ? key : keys::kArchiveNameKey;
  const std::string_view keyStream =
      std::string_view(options.keyStream).substr(0, std::min(options.keyStream.size(), kMaxKeyStream));

  std::string out, index;
  std::vector<std::string> storedNames;
  for (const ArchiveEntry& e : entries) {
    // Version 1.0 finds names by exact comparison of the folded name.
    std::string name = named ? e.name : CaseFold(e.name);
    // Data is compressed first, then enciphered in place. The checksum in the index covers these
    // stored bytes, not the original data.
    std::string stored = options.compress ? CompressBytes(e.data) : e.data;
    if (stored.size() > UINT32_MAX || e.data.size() > UINT32_MAX) throw ArchiveWriteError("entry over 4 GB");
    EncipherEntry(stored.data(), stored.size(), options.cipherMode, name, key, keyStream);

    // Index record: the enciphered name as a stream string, then u64 data offset, u32 stored size,
    // u32 original size, u32 compressed flag, u32 cipher mode and u32 checksum.
    MemoryStream nameField;
    WriteStreamString(&nameField, CipherName(name, false, nameKey));
    index += nameField.Bytes();
    Append64(index, out.size());
    Append32(index, static_cast<uint32_t>(stored.size()));
    Append32(index, static_cast<uint32_t>(e.data.size()));
    Append32(index, options.compress ? 1 : 0);
    Append32(index, options.cipherMode);
    Append32(index, Checksum64(stored.data(), stored.size()));
    out += stored;
    storedNames.push_back(std::move(name));
  }
  // Data starts at offset 0 and the index follows all of it. The trailer records the index's
  // offset.
  const uint64_t indexOffset = out.size();
  out += index;

  if (named) {
    // Versions 2 and 3 add a 256-bucket table of the names as stored. After it comes a 1060-byte
    // block: 32 check bytes scrambled with the key, the table's size at 32, the key bytes at 36
    // for version 3, and zeros after that.
    std::string table = SaveTable(IndexTable(storedNames, 256));
    out += table;
    uint8_t block[1060] = {};
    std::memcpy(block, keys::kArchiveCheckText.data(), 32);
    ScrambleBlock(block, 32, ScrambleMode::Encipher, key);
    PutU32(block + 32, static_cast<uint32_t>(table.size()));
    if (options.version == 3) std::memcpy(block + 36, keyBytes.data(), 256);
    out.append(reinterpret_cast<const char*>(block), sizeof block);
  }

  // The trailer is the 16-byte tag (e.g. "filepackver2.0"), the entry count and the index offset,
  // 28 bytes in all at the file's end.
  char tag[16] = {};
  std::snprintf(tag, sizeof tag, "filepackver%d.0", options.version);
  out.append(tag, 16);
  Append32(out, static_cast<uint32_t>(entries.size()));
  Append64(out, indexOffset);
  return out;
}

// The companion is built from the unfolded entry names and written before the archive. An
// exception from either write stops the rest.
void WriteArchiveFiles(const std::filesystem::path& packPath, const std::vector<ArchiveEntry>& entries,
                       const ArchiveOptions& options) {
  std::string pack = BuildArchive(entries, options);
  if (options.hashCompanion) {
    std::vector<std::string> names;
    for (const ArchiveEntry& e : entries) names.push_back(e.name);
    std::string hash = BuildHashCompanion(names);
    // "data0.pack" gets its companion at "data0.hash" beside it.
    auto hashPath = std::filesystem::path(packPath).replace_extension(".hash");
    if (!platform::WriteHostFileAtomic(hashPath, hash)) throw ArchiveWriteError(CannotWrite(hashPath));
  }
  if (!platform::WriteHostFileAtomic(packPath, pack)) throw ArchiveWriteError(CannotWrite(packPath));
}

std::vector<ArchiveEntry> CollectEntries(const std::filesystem::path& srcDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(srcDir, ec)) throw ArchiveWriteError("not a folder: " + srcDir.string());
  std::vector<ArchiveEntry> entries;
  // Errors are collected in ec instead of thrown. They end the loop and are reported once it
  // exits.
  for (fs::recursive_directory_iterator it(srcDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    // Relative paths use '/' and are turned into '\\'. A name whose UTF-8 does not survive the
    // round trip through CP932 is refused, not stored altered.
    std::string utf8 = it->path().lexically_relative(srcDir).generic_string();
    std::replace(utf8.begin(), utf8.end(), '/', '\\');
    std::string name = platform::Utf8ToCp932(utf8);
    if (platform::Cp932ToUtf8(name) != utf8) throw ArchiveWriteError("no CP932 form for the name " + utf8);
    ArchiveEntry e{std::move(name), {}};
    if (!platform::ReadHostFile(it->path(), e.data)) throw ArchiveWriteError("cannot read " + it->path().string());
    entries.push_back(std::move(e));
  }
  if (ec) throw ArchiveWriteError("cannot list " + srcDir.string() + ": " + ec.message());
  // The sort compares the CP932 bytes, so index order is byte order and an upper-case 'S' sorts
  // before 'e'.
  std::sort(entries.begin(), entries.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
  return entries;
}

// Header (256 bytes): u32 compressed flag, "QDA0" at 4, entry count at 8. Each directory record is
// 268 bytes: u32 offset, stored size, original size, then the name from byte 12, zero-padded. Data
// begins at 256 + 268 × count, so two entries start at 792.
std::string BuildIdArchive(const std::vector<ArchiveEntry>& entries, bool compress) {
  std::string header(256, '\0');
  auto* h = reinterpret_cast<uint8_t*>(header.data());
  PutU32(h, compress ? 1 : 0);
  std::memcpy(h + 4, "QDA0", 4);
  PutU32(h + 8, static_cast<uint32_t>(entries.size()));

  std::string directory, data;
  const size_t dataStart = 256 + entries.size() * 268;
  for (const ArchiveEntry& e : entries) {
    if (e.name.size() > 255) throw ArchiveWriteError("ID over 255 bytes: " + e.name);
    std::string stored;
    if (compress) {
      EncodePairBlocks(e.data, false, stored);
    } else {
      stored = e.data;
    }
    uint64_t offset = dataStart + data.size();
    // Offsets and sizes are u32, so the data end must stay within UINT32_MAX.
    if (offset + stored.size() > UINT32_MAX) throw ArchiveWriteError("identifier archive over 4 GB");
    std::string rec(268, '\0');
    auto* r = reinterpret_cast<uint8_t*>(rec.data());
    PutU32(r, static_cast<uint32_t>(offset));
    PutU32(r + 4, static_cast<uint32_t>(stored.size()));
    PutU32(r + 8, static_cast<uint32_t>(e.data.size()));
    std::memcpy(r + 12, e.name.data(), e.name.size());
    directory += rec;
    data += stored;
  }
  return header + directory + data;
}

}  // namespace kel::tools
