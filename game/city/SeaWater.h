#pragma once
// The sea beyond the quay, as a trigger volume from the water's surface down past the
// seabed: the hero who goes into it, on foot or in the vehicle he drives or rides, drowns.
// He dies as from any other harm (his health runs out, so the level is lost as after any
// death), instead of standing on the seabed or driving about under the water.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
class Collider;
class Entity;
}  // namespace engine

namespace game {

class GameplayManager;

class SeaWater : public engine::Component {
public:
    // The mission controller that names the hero and his vehicles; looked up when unset.
    engine::Ref<GameplayManager> manager;

    void OnZoneEnter(engine::Collider& other) override;
    // Whether `o` is the hero, or the vehicle he is in, or a part of either.
    bool CarriesHero(const engine::Entity& o) const;
    int Drowned() const { return drowned_; }

private:
    const GameplayManager* Manager() const;
    int drowned_ = 0;
};

}  // namespace game
