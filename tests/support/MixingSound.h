#pragma once
// A silent sound system whose call-back list the test runs by hand, as the mixer would.

#include "sound/NullSound.h"
#include "sound/SSoundCallBack.h"

namespace kel::test {

class MixingSound : public NullSound {
 public:
  TSSoundCallBack* SoundCallBacks() override { return &list; }
  TSSoundCallBack list;
};

}  // namespace kel::test
