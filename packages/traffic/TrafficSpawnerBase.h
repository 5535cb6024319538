#pragma once
// The city's population: a spawner keeps up to `maxCars` traffic cars and up to
// `maxPedestrians` pedestrians alive within `spawnRadius` of the player, for as long as
// its object is active. New ones appear on a lane or a sidewalk at least
// `minSpawnDistance` away and never where the main camera looks; those that wander beyond
// `despawnRadius` (out of sight), end up upside down or lose the road go back to the
// pool, to come out again elsewhere; so do cars that have stood a long while before
// something solid in their lane that will not move (a wreck), and the queue behind them
// in turn. Pooled objects are children of the spawner, so
// deactivating the spawner's object takes its population off the streets at once.
//
// A car the player took (its traffic car is player-controlled, or it was moved out from
// under the spawner) is no longer the spawner's concern until it is handed back.
//
// Three kinds, as the levels choose them: traffic with pedestrians
// (TrafficPedestrianSpawner), traffic only (TrafficSpawner) and pedestrians only
// (PedestrianSpawner).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/vehicle/CallbackList.h"

namespace engine {
class Entity;
}

namespace traffic {

class RoadNetwork;

class TrafficSpawnerBase : public engine::Component {
public:
    bool spawnCars = true;
    bool spawnPedestrians = true;
    std::vector<engine::Ref<engine::Entity>> carTemplates;
    std::vector<engine::Ref<engine::Entity>> pedestrianTemplates;
    int maxCars = 20;
    int maxPedestrians = 30;
    float spawnRadius = 120;
    float minSpawnDistance = 35;
    float despawnRadius = 150;
    int poolCars = 0;         // most cars ever made; 0: maxCars + 4
    int poolPedestrians = 0;  // 0: maxPedestrians + 6
    float checkInterval = 0.25f;  // seconds between looks at the population
    int spawnsPerCheck = 2;
    float carHeight = 0.5f;   // a new car is put this high above its lane and settles
    // empty: the object tagged `playerTag`, else the main camera. A player whose collider is
    // off (hidden while it drives or rides) counts from the main camera, which follows the vehicle.
    engine::Ref<engine::Entity> player;
    std::string playerTag = "Player";
    engine::Ref<RoadNetwork> network;        // empty: the scene's

    // Called with each car or pedestrian as it comes out of the pool.
    vehicle::CallbackList<engine::Entity&> onSpawned;

    int AliveCars() const;
    int AlivePedestrians() const;
    std::size_t PooledCars() const { return cars_.size(); }
    std::size_t PooledPedestrians() const { return pedestrians_.size(); }
    // Where the spawner counts from: the player, the main camera, or itself.
    engine::Vec3 Center() const;
    // Inside the main camera's view (with a margin)?
    bool InView(const engine::Vec3& p) const;
    // One look at the population now (Update does it every `checkInterval`).
    void Tick();

    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;

private:
    struct Member {
        engine::Ref<engine::Entity> object;
        float trouble = 0;  // seconds upside down or off the road
        float held = 0;     // seconds standing before (or pressed against) something solid
    };
    bool Ours(const engine::Entity& o) const;
    bool SpawnCar(RoadNetwork& n, const engine::Vec3& center);
    bool SpawnPedestrian(RoadNetwork& n, const engine::Vec3& center);
    engine::Entity* TakeFromPool(std::vector<Member>& pool, int limit, const std::vector<engine::Ref<engine::Entity>>& templates,
                                     const engine::Vec3& p, const engine::Quat& q);
    void ResetCar(engine::Entity& car);
    RoadNetwork* Network();

    std::vector<Member> cars_, pedestrians_;
    float timer_ = 0;
    mutable engine::Ref<engine::Entity> foundPlayer_;
    mutable double foundAt_ = -1e9;
    double lastLookup_ = -1e9;
};

}  // namespace traffic
