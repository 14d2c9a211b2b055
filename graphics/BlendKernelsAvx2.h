#pragma once
// AVX2 span routines of the pixel pipeline, used where the processor has AVX2 (checked at run
// time; SSE2 stays the baseline). They give exactly the pixels of the scalar reference in
// BlendKernels.h; the tests hold them to it. Only the commonest draw has one so far: the plain
// blend without mask, tint or add.

#include "graphics/BlendKernels.h"

namespace kel {

// The AVX2 routine of this pipeline; null where the processor lacks AVX2 or the pipeline has
// none (the SSE2 routine then serves).
PipelineSpanFn SelectPipelineSpanAvx2(const PixelPipeline& pipeline);

}  // namespace kel
