#pragma once
// A handful of short rays cast close together in one Bullet world (a car's suspension
// rays, four a step): the broadphase's trees are walked once for the box around all of
// them instead of once a ray. Each ray then meets the gathered objects in the order a ray
// cast of its own would meet them (the trees' depth-first order, the moving set before the
// fixed one) and under the same box test, so its callback hears exactly what
// btCollisionWorld::rayTest would tell it, ties between equally near hits included.
//
// The gathered objects stand for the world as it was at Gather: use it while nothing is
// added, removed or moved in the broadphase (within one vehicle's update, say). A ray that
// leaves the gathered box, or a world on another broadphase, goes through rayTest itself.
#include <btBulletCollisionCommon.h>

#include <vector>

struct btDbvtNode;
class btDbvtBroadphase;

namespace engine {

class RayBundle {
public:
    // Collects the broadphase entries whose boxes overlap [lo, hi].
    void Gather(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi);
    // The same, with the world's tree broadphase found beforehand by TreesOf (null when it
    // has another): a caller gathering in the same world step after step asks only once.
    void Gather(const btCollisionWorld& world, const btDbvtBroadphase* trees, const btVector3& lo, const btVector3& hi);
    static const btDbvtBroadphase* TreesOf(const btCollisionWorld& world);
    // The same as world.rayTest(from, to, callback) for the world last gathered.
    void Cast(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const;

    bool Gathered() const { return world_ != nullptr; }
    void Clear();

private:
    const btCollisionWorld* world_ = nullptr;
    bool whole_ = false;  // not a tree broadphase: every ray asks the world
    btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
    std::vector<const btDbvtNode*> leaves_;
    std::vector<const btDbvtNode*> stack_;
};

}  // namespace engine
