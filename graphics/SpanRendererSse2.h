#pragma once
// SSE2 row routine of the quad renderers: samples a run of texels into a small buffer (or reads
// an unscaled row in place), applies the effect and hands the run to the pipeline routine
// chosen for the draw. Rows whose coordinates would leave the guard ring go through the scalar
// reference, which holds them inside it; the pixels are the same either way.

#include "graphics/SpanRenderer.h"

namespace kel {

void RenderSpanSse2(const SpanDraw& draw, PipelineSpanFn pipeline, const SpanRow& row);

// count texels along a row into out (coordinates as SteppedCoords gives them). The texels must
// lie inside the guard ring.
void SampleBilinearSpanSse2(const SpanTexture& texture, SpanStepping stepping, SpanCoords coords,
                            uint32_t* out, int32_t count);

}  // namespace kel
