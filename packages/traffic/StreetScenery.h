#pragma once
// The look of the streets: one ground collider under the whole network, asphalt,
// sidewalks, curbs and markings merged into two meshes, and the traffic lights on the
// right of every signalled approach, whose lamps follow the signals.
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class Engine;
class Entity;
class MeshDrawer;
}  // namespace engine

namespace traffic {

class RoadNetwork;

class StreetScenery {
public:
    // Builds the scenery of `network` (already built) under its object, replacing what was built.
    void Build(engine::Engine& e, RoadNetwork& network);
    // Destroys what was built.
    void Clear();
    // Lights the lamp of each head that its signal shows now.
    void UpdateSignals(const RoadNetwork& network);

private:
    struct SignalHead {
        int node, approach;
        engine::Ref<engine::MeshDrawer> lamps[3];  // red, amber, green
        int shown = -1;
    };
    std::vector<SignalHead> heads_;
    engine::Ref<engine::Entity> root_;
};

}  // namespace traffic
