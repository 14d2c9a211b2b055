#pragma once
// Decoded effect sounds kept by name, so that a sound played again is not decoded again.
// Names containing "$$$" are generated on the fly and are decoded on every request.

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Cache.h"
#include "foundation/Stream.h"

namespace kel {

class TWaveDataManager : public TCache<MemoryStream> {
 public:
  std::string MakeKey(std::string_view name) const override;
  // The decoded block of length bytes of the stream (nullptr when it does not decode); hand
  // it back with Release.
  std::shared_ptr<MemoryStream> GetWaveData(Stream* stream, int64_t size, std::string_view name,
                                            std::string_view key);

 protected:
  std::shared_ptr<MemoryStream> CreateItem(Stream* stream, int64_t length, std::string_view name) override;
  uint64_t GetItemSize(const MemoryStream& item) const override { return item.Bytes().size(); }
};

// Replaces the process's manager by a new one with that size bound.
void CreateWaveDataManager(uint64_t limitBytes);
// The process's manager (made with a bound of 0 on first use).
TWaveDataManager& WaveDataManager();

}  // namespace kel
