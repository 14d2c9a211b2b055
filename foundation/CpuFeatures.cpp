#include "foundation/CpuFeatures.h"

namespace kel {

#if defined(__x86_64__) || defined(__i386__)

bool CpuHas(CpuFeature feature) {
  // Asked before the static constructors may have run, so the probe is started here.
  static const bool probed = [] {
    __builtin_cpu_init();
    return true;
  }();
  static const bool sse41 = probed && __builtin_cpu_supports("sse4.1");
  static const bool avx = probed && __builtin_cpu_supports("avx");
  static const bool avx2 = probed && __builtin_cpu_supports("avx2");
  switch (feature) {
    case CpuFeature::Sse41: return sse41;
    case CpuFeature::Avx: return avx;
    case CpuFeature::Avx2: return avx2;
  }
  return false;
}

#else

bool CpuHas(CpuFeature) { return false; }

#endif

}  // namespace kel
