/*
 * Derives an approach's light, and the seconds until it changes, from game time, the node's offset
 * and the approach's phase alone, so no state is kept between calls.
 */
#include "packages/traffic/SignalPlan.h"

#include <cmath>
#include <limits>

namespace traffic {

Signal SignalPlan::Of(const NodeInfo& n, int approach, double time) const {
    if (!n.signals || approach < 0 || static_cast<std::size_t>(approach) >= n.approaches.size()) return Signal::Green;
    const float slot = Slot();
    const float cycle = n.phaseCount * slot;
    // A zero cycle would make fmod return NaN, which fails both range tests below and would show
    // red.
    if (!(cycle > 0)) return Signal::Green;
    const float t = std::fmod(static_cast<float>(time) + n.offset, cycle);
    const float local = t - n.approaches[static_cast<std::size_t>(approach)].phase * slot;
    if (local >= 0 && local < greenTime) return Signal::Green;
    if (local >= greenTime && local < greenTime + amberTime) return Signal::Amber;
    return Signal::Red;
}

float SignalPlan::TimeLeft(const NodeInfo& n, int approach, double time) const {
    if (!n.signals || approach < 0 || static_cast<std::size_t>(approach) >= n.approaches.size())
        return std::numeric_limits<float>::infinity();
    const float slot = Slot();
    const float cycle = n.phaseCount * slot;
    const float t = std::fmod(static_cast<float>(time) + n.offset, cycle);
    const float start = n.approaches[static_cast<std::size_t>(approach)].phase * slot;
    const float local = t - start;
    if (local >= 0 && local < greenTime) return greenTime - local;
    if (local >= greenTime && local < greenTime + amberTime) return greenTime + amberTime - local;
    // Red: wait for this phase's next start. With default times and two phases, phase 1 starts at
    // 16.5: t = 5 leaves 11.5, and t = 32 leaves 17.5 because the added cycle keeps the difference
    // positive.
    return std::fmod(start - t + cycle, cycle);
}

}  // namespace traffic
