/*
 * Pairs an archive with an optional companion name table; when the companion exists it maps each
 * name to a u16 entry index that the archive then reads, and a failure of either part marks the
 * pair failed.
 */
#include "foundation/HashFilePack.h"

#include "foundation/LittleEndian.h"

namespace kel {

THashFilePack::THashFilePack(const std::filesystem::path& baseName, bool keepOpen)
    : THashFilePack(std::filesystem::path(baseName).replace_extension(".pack"),
                    std::filesystem::path(baseName).replace_extension(".hash"), keepOpen) {}

THashFilePack::THashFilePack(const std::filesystem::path& packFileName, const std::filesystem::path& hashFileName,
                             bool keepOpen)
    : hashFileName_(hashFileName), packFileName_(packFileName) {
  std::error_code ec;
  if (std::filesystem::exists(hashFileName_, ec)) {
    hashTable_ = std::make_unique<THashTable>(512);
    // A companion that fails to load is still kept (emptied by its loader), so lookups ask it and
    // find nothing instead of falling back to the archive's own index.
    if (!hashTable_->LoadFromFile(hashFileName_)) failed_ = true;
  }
  if (std::filesystem::exists(packFileName_, ec)) {
    pack_ = std::make_unique<TFilePack>(packFileName_, keepOpen);
    failed_ = failed_ || pack_->Failed();
  }
}

bool THashFilePack::Exists(const FoldedName& name) {
  if (!pack_) return false;
  if (hashTable_) return hashTable_->GetFoldedData(name, nullptr, 0);
  return pack_->FindIndex(name) >= 0;
}

std::unique_ptr<MemoryStream> THashFilePack::OpenEntry(std::string_view name) {
  if (!pack_) return nullptr;
  try {
    if (hashTable_) {
      uint8_t block[2];
      if (!hashTable_->GetData(name, block, 2)) return nullptr;
      return pack_->ReadEntry(GetU16(block));
    }
    return pack_->ReadByName(name);
  } catch (const std::exception&) {
    // Any std::exception from lookup or read becomes one FilePackError naming the requested entry.
    throw FilePackError(kPackReadFailedMessage + std::string(name));
  }
}

}  // namespace kel
