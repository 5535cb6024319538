#pragma once
// The minimap in a corner of the HUD: the streets of the city around the hero drawn from
// the road network the city was built with (and the sea), the hero's marker pointing where
// he faces, the destination (held on the rim when it is off the map), the enemies that have
// the hero as their target, and the player's car or bike while the hero is not in it.
//
// It turns with the camera (what is ahead is up) or stays north-up (north is +z, where the
// docks lie), and zooms out as the hero goes faster. Everything it shows follows the world,
// so under a freeze (time scale 0) it stands still with the rest of the HUD.
//
// Outside a level (no mission controller), `hero` and `destination` name what it shows.
// It never takes the pointer, and on a screen too narrow for it beside the buttons on the
// right it shrinks, down to `minSide`, below which it is not drawn.
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/ui/UiGraphic.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace traffic {
class RoadNetwork;
}

namespace game {

class GameplayManager;

class Minimap : public engine::UiGraphic {
public:
    bool northUp = false;        // false: turns with the camera
    float range = 80;            // metres from the middle to the rim, standing still
    float rangePerSpeed = 3.5f;  // and this much more per m/s of speed
    float maxRange = 240;
    float zoomTime = 0.8f;                          // seconds to follow a change of speed
    float minSide = 150;                            // canvas units
    float rightReserve = 560;                       // canvas units kept free at the right for the buttons
    engine::Ref<engine::Entity> hero, destination;  // used without a mission controller
    engine::Color background{0.10f, 0.13f, 0.16f, 0.86f};
    engine::Color streetColor{0.78f, 0.78f, 0.74f, 1};
    engine::Color waterColor{0.18f, 0.42f, 0.58f, 1};
    engine::Color heroColor{1, 1, 1, 1};
    engine::Color destinationColor{1.0f, 0.82f, 0.10f, 1};
    engine::Color enemyColor{0.92f, 0.18f, 0.16f, 1};
    engine::Color vehicleColor{0.30f, 0.62f, 1.0f, 1};

    static void Register(engine::TypeBuilder<Minimap>& type);

    void OnLive() override;
    void OnFrame() override;
    void Emit(engine::OverlayWriter& out, const engine::ScreenRect& rect, float scale, const engine::Color& tint) override;

    // What the map shows now (updated every frame).
    engine::Vec3 Centre() const { return centre_; }
    float Range() const { return range_; }
    // Where a world point lands on a map drawn in `rect` (pixels), and whether it lies
    // inside the map.
    engine::Vec2 ToMap(const engine::ScreenRect& rect, const engine::Vec3& world, bool* inside = nullptr) const;
    // The part of the layout rectangle the map takes on this screen (top-left aligned).
    engine::ScreenRect MapRect(const engine::ScreenRect& rect, float scale) const;

private:
    struct Marker {
        engine::Vec3 at;
        int kind;  // 0 destination, 1 enemy, 2 vehicle
    };
    GameplayManager* Manager();
    void Follow();
    void LoadStreets();

    engine::Ref<GameplayManager> manager_;
    double managerTry_ = -1e9;
    engine::Ref<traffic::RoadNetwork> network_;
    double networkTry_ = -1e9;
    double enemiesAt_ = -1e9;
    std::vector<engine::Ref<engine::Entity>> enemies_;  // those after the hero, refreshed now and then
    // Street shapes in the ground plane (x, z), four corners each, and the sea's.
    std::vector<engine::Vec2> streets_;
    std::vector<engine::Vec2> water_;
    bool streetsLoaded_ = false;

    engine::Vec3 centre_{0, 0, 0};
    engine::Vec3 up_{0, 0, 1};      // the world direction shown as up
    engine::Vec3 facing_{0, 0, 1};  // where the hero (or his vehicle) faces
    float range_ = 80;
    bool hasHero_ = false;
    std::vector<Marker> markers_;
};

}  // namespace game
