#pragma once
// An archive with its optional ".hash" companion: a 512-bucket name table of u16 entry
// indexes that, when present, answers every lookup in place of the archive's own index.

#include <filesystem>
#include <memory>
#include <string_view>

#include "foundation/FilePack.h"
#include "foundation/HashTable.h"

namespace kel {

class THashFilePack {
 public:
  // baseName with its extension replaced by ".hash" and ".pack". Missing files leave the
  // parts out; a companion that cannot be read makes the pair Failed(). Throws HashTableError
  // when either name table is of another kind.
  THashFilePack(const std::filesystem::path& baseName, bool keepOpen);
  // The two host files named apart, for a caller that has resolved each name on its own
  // (host file names are case-sensitive; the game's are not).
  THashFilePack(const std::filesystem::path& packFileName, const std::filesystem::path& hashFileName, bool keepOpen);

  bool Exists(std::string_view name) { return Exists(FoldedName(name)); }
  // For a lookup that asks many archives: the name folded once.
  bool Exists(const FoldedName& name);
  // nullptr when absent (or on a checksum mismatch or broken data, see TFilePack::ReadEntry);
  // any failure to read throws FilePackError with the system's message and the name.
  std::unique_ptr<MemoryStream> OpenEntry(std::string_view name);

  bool Failed() const { return failed_; }
  TFilePack* Pack() { return pack_.get(); }
  const std::filesystem::path& HashFileName() const { return hashFileName_; }
  const std::filesystem::path& PackFileName() const { return packFileName_; }

 private:
  bool failed_ = false;
  std::unique_ptr<THashTable> hashTable_;
  std::unique_ptr<TFilePack> pack_;
  std::filesystem::path hashFileName_;
  std::filesystem::path packFileName_;
};

}  // namespace kel
