/*
 * Keeps one process-wide TWaveDataManager, made on first use with a bound of 0 or replaced by
 * CreateWaveDataManager. Sound requests go through the cache's Load by key, or straight to a fresh
 * decode when the key holds "$$$".
 */
#include "sound/WaveDataManager.h"

#include <algorithm>

#include "foundation/CaseFold.h"
#include "sound/WaveLoader.h"

namespace kel {
namespace {

std::unique_ptr<TWaveDataManager>& Instance() {
  static std::unique_ptr<TWaveDataManager> instance;
  return instance;
}

std::shared_ptr<MemoryStream> Decode(Stream* stream, int64_t length, std::string_view name) {
  if (!stream) return nullptr;
  const int64_t start = stream->Position();
  std::shared_ptr<MemoryStream> block = LoadSoundByExtension(stream, name);
  // The loaders seek to the stream's start themselves, so the position is set to the end of the
  // block afterwards. For example, start 100, length 50 and size 120 give 120. A negative length
  // counts as 0.
  stream->Seek(std::min(start + std::max<int64_t>(length, 0), stream->Size()), SeekOrigin::Begin);
  return block;
}

}  // namespace

std::string TWaveDataManager::MakeKey(std::string_view name) const { return CaseFold(name); }

std::shared_ptr<MemoryStream> TWaveDataManager::GetWaveData(Stream* stream, int64_t size, std::string_view name,
                                                            std::string_view key) {
  if (key.find("$$$") != std::string_view::npos) return Decode(stream, size, name);
  return Load(stream, size, name, key);
}

std::shared_ptr<MemoryStream> TWaveDataManager::CreateItem(Stream* stream, int64_t length, std::string_view name) {
  return Decode(stream, length, name);
}

void CreateWaveDataManager(uint64_t limitBytes) {
  Instance() = std::make_unique<TWaveDataManager>();
  Instance()->SetMaxSize(limitBytes);
}

TWaveDataManager& WaveDataManager() {
  if (!Instance()) CreateWaveDataManager(0);
  return *Instance();
}

}  // namespace kel
