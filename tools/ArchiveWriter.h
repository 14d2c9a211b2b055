#pragma once
// Writes the archives the player reads: all three versions, with or without compression, in
// every cipher mode, with or without the ".hash" companion, and the identifier archive. The
// player itself never writes archives; tests, kelpack and the demo game use this.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kel::tools {

class ArchiveWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ArchiveEntry {
  std::string name;  // CP932, "\" separators
  std::string data;
};

struct ArchiveOptions {
  int version = 3;          // 1, 2 or 3
  bool compress = false;
  uint32_t cipherMode = 0;  // 0 none, 2 and 3 generator-based, any other the block scrambler
  bool hashCompanion = false;
  std::string keyStream;    // what the player will be given at mount (modes 2 and 3)
  // Version 3's key bytes; drawn at random (each 0..254) when absent.
  std::optional<std::array<uint8_t, 256>> keyBytes;
};

// The archive's bytes with the entries in the order given. Throws ArchiveWriteError for
// names that fold to the same name, empty or over-long names, or more entries than the
// version's index can address (65536 with a name table).
std::string BuildArchive(const std::vector<ArchiveEntry>& entries, const ArchiveOptions& options);
// The ".hash" companion: every name folded, with its u16 position in `names`.
std::string BuildHashCompanion(const std::vector<std::string>& names);
// Writes packPath (and, when asked, packPath with the extension ".hash") atomically.
void WriteArchiveFiles(const std::filesystem::path& packPath, const std::vector<ArchiveEntry>& entries,
                       const ArchiveOptions& options);

// Every regular file under srcDir, sorted by entry name: the relative path with "\"
// separators, turned from UTF-8 into CP932. Throws for a name without a CP932 form.
std::vector<ArchiveEntry> CollectEntries(const std::filesystem::path& srcDir);

// The identifier archive; the entries' names are the IDs (at most 255 bytes).
std::string BuildIdArchive(const std::vector<ArchiveEntry>& entries, bool compress);

}  // namespace kel::tools
