#pragma once
// SSE2 span routines of the pixel pipeline (x86-64 baseline). They give exactly the pixels of
// the scalar reference in BlendKernels.h; the tests hold them to it.

#include "graphics/BlendKernels.h"

namespace kel {

// The routine specialised for this pipeline's path, kernel, mask, tint and add; chosen once
// per draw. On machines without SSE2 it is the scalar reference.
PipelineSpanFn SelectPipelineSpanSse2(const PixelPipeline& pipeline);

void EffectSpanSse2(const EffectParams& params, const uint32_t* a, const uint32_t* b, uint32_t* out,
                    int count);

}  // namespace kel
