#pragma once
// The traffic agents (cars, pedestrians, the player and whatever else is tagged to be
// avoided) in a coarse grid over the streets, refreshed at most once per physics step from
// the objects' current placement, so the AI can ask cheaply for whatever is near a path.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "packages/vehicle/SiblingCache.h"

namespace engine {
class Engine;
class Entity;
class PhysicsWorld;
class Body;
}  // namespace engine

namespace traffic {

// Something the AI must not run into.
enum class AgentKind { Car = 0, Pedestrian = 1, Player = 2 };
struct AgentState {
    const engine::Referable* key = nullptr;  // the registering component (identity only)
    engine::Ref<engine::Entity> object;
    const engine::Entity* self = nullptr;  // the same object, for identity tests only (never followed)
    AgentKind kind = AgentKind::Car;
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 heading{0, 0, 1};
    float speed = 0;
    float radius = 0.4f;
    float halfLength = 0;  // along the heading, beyond the radius
};

class AgentGrid {
public:
    void Register(const engine::Referable* key, engine::Entity& object, AgentKind kind, float radius, float halfLength);
    void Unregister(const engine::Referable* key);
    void Clear();
    // The next Refresh takes a new snapshot even without a physics step.
    void Invalidate() { stamp_ = ~std::uint64_t(0); }
    std::size_t CarCount() const;
    std::size_t PedestrianCount() const;

    // Takes a snapshot if a physics step happened since the last one; the grid covers the
    // box `lo`-`hi` (and a margin), the objects tagged `tags` join as players.
    void Refresh(const engine::Engine& e, const std::vector<std::string>& tags, const engine::Vec3& lo, const engine::Vec3& hi) const;
    // From the last snapshot.
    const std::vector<AgentState>& Agents() const { return agents_; }
    void Near(const engine::Vec3& p, float range, std::vector<const AgentState*>& out) const;
    // How far above or below `p` an agent may be and still count as near it: less than
    // the height of a deck over a road.
    static constexpr float kStorey = 4.f;

private:
    struct Registered {
        const engine::Referable* key;
        engine::Ref<engine::Entity> object;
        AgentKind kind;
        float radius, halfLength;
        mutable vehicle::SiblingCache<engine::Body> body{};  // the object's, for its speed
    };
    void RefreshNow(const engine::Engine& e, const std::vector<std::string>& tags, const engine::Vec3& lo,
                    const engine::Vec3& hi) const;

    // What Near's tests read of an agent (the ends of its segment, its height, its
    // radius), packed in cell order: a query walks a few cells' worth of neighbouring
    // memory instead of full states spread over the whole list.
    struct Packed {
        engine::Vec3 from, to;
        float height, radius;
        int index;  // into agents_
    };

    std::vector<Registered> registered_;
    mutable std::vector<AgentState> agents_;
    mutable std::vector<int> cellStart_, cellItems_;
    mutable std::vector<Packed> packed_;
    mutable std::vector<int> cellOf_, fill_;  // the sort's scratch, kept between steps
    mutable int cellsX_ = 0, cellsZ_ = 0;
    mutable float cellSize_ = 8;
    mutable engine::Vec3 gridOrigin_{0, 0, 0};
    mutable std::uint64_t stamp_ = ~std::uint64_t(0);
    mutable std::vector<engine::Ref<engine::Entity>> tagged_;
    mutable const engine::PhysicsWorld* physics_ = nullptr;  // the engine's, once there is one
    mutable double taggedAt_ = -1e9;
};

}  // namespace traffic
