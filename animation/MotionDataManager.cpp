/*
 * Supplies the cache hooks for motion data: key folding, building an item from a stream block, and
 * a size estimate. CreateItem copies the block's bytes, parses them, and repositions the stream
 * whether or not the parse worked.
 */
#include "animation/MotionDataManager.h"

#include "animation/ABMPFile.h"
#include "foundation/ByteReader.h"
#include "foundation/CaseFold.h"

namespace kel {

std::string TMotionDataManager::MakeKey(std::string_view name) const { return CaseFold(name); }

std::shared_ptr<TABMPData10> TMotionDataManager::CreateItem(Stream* stream, int64_t length, std::string_view name) {
  if (!stream) return nullptr;
  int64_t start = stream->Position();
  std::string bytes;
  // A length of 0 or below reads everything that remains.
  int64_t take = length > 0 ? std::min(length, stream->Remaining()) : stream->Remaining();
  if (take < 0 || !stream->ReadBytes(bytes, static_cast<size_t>(take))) return nullptr;
  auto data = std::make_shared<TABMPData10>(nullptr, std::string(name));
  ByteReader reader(bytes);
  bool ok = ReadMotionDataBlock(reader, *data);
  // With a length of 0, the stream lands just past what the parser consumed.
  stream->Seek(start + (length != 0 ? length : static_cast<int64_t>(reader.pos())), SeekOrigin::Begin);
  if (!ok) return nullptr;
  return data;
}

uint64_t TMotionDataManager::GetItemSize(const TABMPData10& item) const { return item.TotalKeyCount() * 57; }

TMotionDataManager& MotionDataManager() {
  static TMotionDataManager manager;
  return manager;
}

}  // namespace kel
