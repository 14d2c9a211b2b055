#pragma once
// The cache through which animations of the same name share one copy of their motion data.
// Its size bound is 0: a motion data stays cached only while an animation holds it.

#include <memory>
#include <string>
#include <string_view>

#include "animation/ABMPData.h"
#include "foundation/Cache.h"

namespace kel {

class TMotionDataManager : public TCache<TABMPData10> {
 public:
  TMotionDataManager() { SetMaxSize(0); }

  // Names compare after name folding.
  std::string MakeKey(std::string_view name) const override;

 protected:
  // A motion data named `name` read from the motion-data block at the stream's position;
  // the stream then stands length bytes further on (when length is not 0).
  std::shared_ptr<TABMPData10> CreateItem(Stream* stream, int64_t length, std::string_view name) override;
  // 57 bytes per key.
  uint64_t GetItemSize(const TABMPData10& item) const override;
};

// The one instance every animation uses.
TMotionDataManager& MotionDataManager();

}  // namespace kel
