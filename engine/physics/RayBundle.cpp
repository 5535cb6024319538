#include "engine/physics/RayBundle.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine {

void RayBundle::Clear() {
    world_ = nullptr;
    whole_ = false;
    leaves_.clear();
}

const btDbvtBroadphase* RayBundle::TreesOf(const btCollisionWorld& world) {
    return dynamic_cast<const btDbvtBroadphase*>(world.getBroadphase());
}

void RayBundle::Gather(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi) {
    Gather(world, TreesOf(world), lo, hi);
}

void RayBundle::Gather(const btCollisionWorld& world, const btDbvtBroadphase* trees, const btVector3& lo,
                       const btVector3& hi) {
    Clear();
    world_ = &world;
    lo_ = lo;
    hi_ = hi;
    if (!trees) {
        whole_ = true;
        return;
    }
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // The moving set first, then the fixed one, each depth first with the second child
    // taken before the first: the order in which a ray's own walk reaches the leaves.
    for (const btDbvt& tree : trees->m_sets) {
        if (!tree.m_root) continue;
        stack_.clear();
        stack_.push_back(tree.m_root);
        while (!stack_.empty()) {
            const btDbvtNode* node = stack_.back();
            stack_.pop_back();
            if (!Intersect(node->volume, box)) continue;
            if (node->isinternal()) {
                stack_.push_back(node->childs[0]);
                stack_.push_back(node->childs[1]);
            } else {
                leaves_.push_back(node);
            }
        }
    }
}

void RayBundle::Cast(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback) const {
    if (!world_) return;
    const auto inside = [this](const btVector3& p) {
        return p.x() >= lo_.x() && p.y() >= lo_.y() && p.z() >= lo_.z() && p.x() <= hi_.x() && p.y() <= hi_.y() &&
               p.z() <= hi_.z();
    };
    if (whole_ || !inside(from) || !inside(to)) {
        world_->rayTest(from, to, callback);
        return;
    }
    // Set up as Bullet sets up a single ray: the direction's inverse (a huge number for a
    // zero component), its signs, and the ray's length along it.
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        signs[i] = inverse[i] < btScalar(0);
    }
    const btScalar length = dir.dot(to - from);
    btTransform fromPose, toPose;
    fromPose.setIdentity();
    fromPose.setOrigin(from);
    toPose.setIdentity();
    toPose.setOrigin(to);
    for (const btDbvtNode* leaf : leaves_) {
        if (callback.m_closestHitFraction == btScalar(0)) return;  // nothing can come nearer
        btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
        btScalar tmin = 1;
        if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0, length)) continue;
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback.needsCollision(object->getBroadphaseHandle())) continue;
        btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(), object->getWorldTransform(),
                                        callback);
    }
}

}  // namespace engine
