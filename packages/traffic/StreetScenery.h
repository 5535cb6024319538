#pragma once
// The look of the streets: one ground collider under the whole network, asphalt,
// sidewalks, curbs and markings merged into meshes, and the traffic lights on the right of
// every signalled approach, whose lamps follow the signals. A big network is built in
// pieces on a coarse ground grid, so the renderer leaves out the pieces outside the view
// and a game can switch far pieces to their flat stand-in by distance.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Engine;
class Entity;
class MeshDrawer;
}  // namespace engine

namespace traffic {

class RoadNetwork;

// One cell's worth of the streets. `near` is the full look (surface and markings);
// `far`, built only when the network is cut into cells and off until someone switches it
// on, is the same pavement as flat tops alone, for views from beyond where markings and
// curbs can be made out. Each piece of surface or marking lies in the cell of its middle,
// so nothing is cut and nothing is doubled. The traffic lights of the cell's crossings are
// listed one by one: small enough to be left out much nearer than the pavement.
struct SceneryLight {
    engine::Vec3 position;  // the pole's foot, world space
    std::vector<engine::Ref<engine::MeshDrawer>> drawers;
};
struct SceneryPiece {
    int cellX = 0, cellZ = 0;
    engine::Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  // of the surface, world space
    std::vector<engine::Ref<engine::MeshDrawer>> near;
    engine::Ref<engine::MeshDrawer> far;
    std::vector<SceneryLight> lights;
};

class StreetScenery {
public:
    // Builds the scenery of `network` (already built) under its object, replacing what was
    // built: in pieces of `cell` (x, z; world space, from the origin) or, when it is not
    // positive, as one piece.
    void Build(engine::Engine& e, RoadNetwork& network, engine::Vec2 cell = {0, 0});
    const std::vector<SceneryPiece>& Pieces() const { return pieces_; }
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
    std::vector<SceneryPiece> pieces_;
    engine::Ref<engine::Entity> root_;
};

}  // namespace traffic
