// A ".b" file on arbitrary bytes loaded as an animation (image entries decoded, nested
// animations loaded), then played: every motion is advanced in a few long and short steps,
// hit-tested and drawn into a small compositor log.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "animation/AnimationBMP.h"
#include "foundation/ErrorLog.h"
#include "graphics/ARGB8888CellDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::SetErrorLogFolder({});
  kel::TAnimationBMP anim;
  anim.DayFraction = [] { return 0.25; };
  kel::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  if (!anim.LoadFromStream(&stream, "fuzz.b")) return 0;
  kel::TARGB8888CellDraw target;
  target.SetSize(64, 64);
  const size_t motions = std::min<size_t>(anim.Data().MotionCount(), 8);
  for (size_t m = 0; m < motions; ++m) {
    anim.SetMotion(static_cast<int32_t>(m), false);
    for (int32_t elapsed : {0, 17, 333, 5000}) {
      anim.Update(&target, elapsed, kel::IdentityMatrix(), 0, false, 0);
      anim.HitTest(10, 10);
      kel::TAnimationDrawArgs args;
      args.Target = &target;
      anim.Draw(args);
    }
    target.ClearLogs();
  }
  kel::ClearErrorLog();
  return 0;
}
