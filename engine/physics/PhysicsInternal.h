#pragma once
// Helpers shared by the physics sources (not for game code).
#include <cstdint>

#include "engine/physics/BulletConvert.h"
#include "engine/physics/Physics.h"

namespace engine {
class Entity;
}

namespace engine::physics_detail {

// Marks the Bullet objects the engine made (their user pointer is a Link); objects made
// by other code on top of Bullet are left alone.
inline constexpr int kLinkMarker = 0x51570b0d;

const Link* LinkOf(const btCollisionObject* object);
int LayerOf(const Link& link);
// The largest transform version from the object up to the root, skipping `exclude`: it
// changes whenever the object's world placement may have changed by hand.
std::uint64_t ChainVersion(const Entity& object, const Entity* exclude);
bool Finite(const Vec3& v);
bool Finite(const Quat& q);

}  // namespace engine::physics_detail
