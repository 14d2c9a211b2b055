#pragma once
// What the processor offers beyond the SSE2 the program is built for, asked once: the few
// routines with a wider path choose it at run time and give the same results either way.

namespace kel {

enum class CpuFeature { Sse41, Avx, Avx2 };

bool CpuHas(CpuFeature feature);

}  // namespace kel
