#pragma once
// The statistics of the last frame a renderer drew, as benchmark counters (the report reads
// them by these names).
#include <benchmark/benchmark.h>

#include "engine/render/Renderer.h"

namespace bench {

inline void PutRenderCounters(benchmark::State& state, const engine::RenderStats& s) {
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["scene_draw_calls"] = s.sceneDrawCalls;
    state.counters["shadow_draw_calls"] = s.shadowDrawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["shadow_triangles"] = static_cast<double>(s.shadowTriangles);
    state.counters["visible"] = s.visibleRenderers;
    state.counters["culled"] = s.culledRenderers;
}

}  // namespace bench
