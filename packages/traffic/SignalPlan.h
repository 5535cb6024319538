#pragma once
// The traffic lights' timing: approaches from opposite sides share a phase, and the phases
// of an intersection take turns of green, amber and all red, each intersection shifted by
// its own offset so that neighbouring lights do not all change at once.
#include "packages/traffic/NodeInfo.h"

namespace traffic {

enum class Signal { Green = 0, Amber = 1, Red = 2 };

struct SignalPlan {
    float greenTime = 12, amberTime = 3, allRedTime = 1.5f;

    float Slot() const { return greenTime + amberTime + allRedTime; }
    // The signal shown to `approach` of `node` at game time `time` (green where no lights run).
    Signal Of(const NodeInfo& node, int approach, double time) const;
    // Seconds until that signal changes next (infinite where no lights run).
    float TimeLeft(const NodeInfo& node, int approach, double time) const;
};

}  // namespace traffic
