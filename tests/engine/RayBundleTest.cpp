// A bundle of rays cast through one walk of the broadphase hears exactly what each ray
// cast on its own through the world hears: the same objects, in the same order, with the
// same nearest hit (ties between equally near surfaces included), on a small Bullet world
// with fixed and moving entries, a triangle mesh, a volume without contact response and
// another broadphase.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/RayBundle.h"

namespace {

// The nearest hit, as a wheel asks for it (never its own chassis nor a volume without
// contact response), writing down every result offered on the way.
struct Listener : btCollisionWorld::ClosestRayResultCallback {
    Listener(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        heard.emplace_back(r.m_collisionObject, r.m_hitFraction);
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* self;
    std::vector<std::pair<const btCollisionObject*, btScalar>> heard;
};

// The callback fills only x, y and z of its hit point (the fourth float stays whatever the
// stack held), and btVector3's == compares all four: compare the three that mean something.
std::array<btScalar, 3> Xyz(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// A street of boxes: the ground, two kerbs whose tops are level with each other and
// overlap (equally near hits), a ramp made of triangles, a resting crate and a rolling
// ball (moving entries), a sensor volume without contact response, and a chassis the
// rays start inside.
class RayWorld {
public:
    explicit RayWorld(bool treeBroadphase) {
        if (treeBroadphase) broadphase_ = std::make_unique<btDbvtBroadphase>();
        else broadphase_ = std::make_unique<btSimpleBroadphase>();
        world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, broadphase_.get(), &solver_, &config_);
        world_->setGravity(btVector3(0, -9.81f, 0));
        world_->setForceUpdateAllAabbs(false);  // as the engine's world: resting entries are not refreshed
        Fixed(Box(btVector3(20, 0.5f, 20)), btVector3(0, -0.5f, 0));
        Fixed(Box(btVector3(2, 0.1f, 2)), btVector3(-3, 0.1f, 0));
        Fixed(Box(btVector3(2, 0.1f, 2)), btVector3(-2, 0.1f, 0.5f));
        mesh_.addTriangle(btVector3(2, 0, -2), btVector3(6, 0, -2), btVector3(6, 0.8f, 2));
        mesh_.addTriangle(btVector3(2, 0, -2), btVector3(6, 0.8f, 2), btVector3(2, 0.8f, 2));
        shapes_.push_back(std::make_unique<btBvhTriangleMeshShape>(&mesh_, true));
        Fixed(shapes_.back().get(), btVector3(0, 0, 0));
        Moving(Box(btVector3(0.5f, 0.5f, 0.5f)), btVector3(0, 0.5f, 4), 20);
        Moving(Ball(0.4f), btVector3(-4, 0.4f, -4), 5)->setLinearVelocity(btVector3(1.5f, 0, 0.5f));
        btCollisionObject* sensor = Fixed(Box(btVector3(1.5f, 1, 1.5f)), btVector3(0, 0.5f, -3));
        sensor->setCollisionFlags(sensor->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        sensor->forceActivationState(DISABLE_DEACTIVATION);
        chassis_ = Moving(Box(btVector3(0.9f, 0.3f, 2)), btVector3(8, 2, 8), 1200);
        // A few steps: resting entries move over to the broadphase's fixed set, moving
        // ones stay in the other.
        for (int i = 0; i < 4; ++i) world_->stepSimulation(1.f / 50, 0, 1.f / 50);
    }
    ~RayWorld() {
        for (auto& o : objects_) {
            if (auto* rb = btRigidBody::upcast(o.get())) world_->removeRigidBody(rb);
            else world_->removeCollisionObject(o.get());
        }
    }
    btCollisionWorld& World() { return *world_; }
    const btCollisionObject* Chassis() const { return chassis_; }

private:
    btCollisionShape* Box(const btVector3& half) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        return shapes_.back().get();
    }
    btCollisionShape* Ball(float radius) {
        shapes_.push_back(std::make_unique<btSphereShape>(radius));
        return shapes_.back().get();
    }
    btCollisionObject* Fixed(btCollisionShape* shape, const btVector3& at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        o->setActivationState(ISLAND_SLEEPING);  // as the engine's fixed geometry
        world_->addCollisionObject(o.get());
        objects_.push_back(std::move(o));
        return objects_.back().get();
    }
    btRigidBody* Moving(btCollisionShape* shape, const btVector3& at, float mass) {
        btVector3 inertia(0, 0, 0);
        shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
        auto body = std::make_unique<btRigidBody>(info);
        body->setActivationState(DISABLE_DEACTIVATION);
        btRigidBody* rb = body.get();
        world_->addRigidBody(rb);
        objects_.push_back(std::move(body));
        return rb;
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btSequentialImpulseConstraintSolver solver_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    btTriangleMesh mesh_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
    const btCollisionObject* chassis_ = nullptr;
};

struct BundleCase {
    std::string name;
    btVector3 centre;     // the middle of four wheels' tops, 1.6 m by 2.6 m apart
    float length;         // each ray's length, straight down
    bool treeBroadphase;
    bool strayRay;        // one more ray leaves the gathered box for the ramp (it must go through the world)
};
void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.name; }

class RayBundleCases : public ::testing::TestWithParam<BundleCase> {};

TEST_P(RayBundleCases, EachRayHearsWhatItsOwnCastHears) {
    const BundleCase& c = GetParam();
    RayWorld scene(c.treeBroadphase);
    std::vector<std::pair<btVector3, btVector3>> rays;
    for (float dx : {-0.8f, 0.8f})
        for (float dz : {-1.3f, 1.3f}) {
            const btVector3 top = c.centre + btVector3(dx, 0, dz);
            rays.emplace_back(top, top - btVector3(0, c.length, 0));
        }
    btVector3 lo = rays[0].first, hi = rays[0].first;
    for (const auto& [from, to] : rays) {
        lo.setMin(from), lo.setMin(to), hi.setMax(from), hi.setMax(to);
    }
    engine::RayBundle bundle;
    bundle.Gather(scene.World(), lo, hi);
    if (c.strayRay) rays.emplace_back(c.centre, btVector3(4, 0.3f, c.centre.z()));
    int hits = 0;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const auto& [from, to] = rays[i];
        Listener alone(from, to, scene.Chassis());
        scene.World().rayTest(from, to, alone);
        Listener bundled(from, to, scene.Chassis());
        bundle.Cast(from, to, bundled);
        SCOPED_TRACE("ray " + std::to_string(i));
        ASSERT_EQ(bundled.heard, alone.heard);
        EXPECT_EQ(bundled.m_collisionObject, alone.m_collisionObject);
        EXPECT_EQ(bundled.m_closestHitFraction, alone.m_closestHitFraction);
        EXPECT_EQ(Xyz(bundled.m_hitNormalWorld), Xyz(alone.m_hitNormalWorld));
        EXPECT_EQ(Xyz(bundled.m_hitPointWorld), Xyz(alone.m_hitPointWorld));
        hits += alone.hasHit();
    }
    EXPECT_GT(hits, 0) << "a case in which no ray hits anything shows nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayBundleCases,
    ::testing::Values(BundleCase{"OnFlatGround", btVector3(8, 0.6f, -8), 1.2f, true, false},
                      BundleCase{"OverTwoKerbsLevelWithEachOther", btVector3(-2.5f, 0.8f, 0.2f), 1.5f, true, false},
                      BundleCase{"OnTheRampOfTriangles", btVector3(4, 1.5f, 0), 2.f, true, false},
                      BundleCase{"OverTheCrate", btVector3(0.5f, 1.6f, 2.8f), 3.f, true, false},
                      BundleCase{"ThroughTheSensor", btVector3(0.5f, 1.6f, -2.8f), 3.f, true, false},
                      BundleCase{"AcrossTheRollingBall", btVector3(-3.1f, 1.2f, -2.7f), 2.f, true, false},
                      BundleCase{"FromInsideItsOwnChassis", btVector3(8, 2.f, 8), 2.5f, true, false},
                      BundleCase{"WithARayLeavingTheBox", btVector3(-2.5f, 0.8f, 0.2f), 1.5f, true, true},
                      BundleCase{"OnAnotherBroadphase", btVector3(-2.5f, 0.8f, 0.2f), 1.5f, false, false}),
    [](const ::testing::TestParamInfo<BundleCase>& info) { return info.param.name; });

}  // namespace
