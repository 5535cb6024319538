#include "packages/vehicle/SuspensionWheel.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "engine/physics/RayBundle.h"
#include "packages/vehicle/Sight.h"

namespace vehicle {

using engine::Quat;
using engine::Vec3;

namespace {
inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
constexpr float kTwoPi = 6.2831853f;
}  // namespace

QW_COMPONENT(SuspensionWheel) {
    type.Field("radius", &SuspensionWheel::radius)
        .Field("suspensionDistance", &SuspensionWheel::suspensionDistance)
        .Field("suspensionSpring", &SuspensionWheel::suspensionSpring)
        .Field("suspensionDamper", &SuspensionWheel::suspensionDamper)
        .Field("compressionDamper", &SuspensionWheel::compressionDamper)
        .Field("grip", &SuspensionWheel::grip)
        .Field("rollInfluence", &SuspensionWheel::rollInfluence)
        .Field("layerMask", &SuspensionWheel::layerMask)
        .Field("wheelModel", &SuspensionWheel::wheelModel)
        .Field("driveTorque", &SuspensionWheel::driveTorque)
        .Field("brakeTorque", &SuspensionWheel::brakeTorque)
        .Field("steering", &SuspensionWheel::steering)
        .Field("held", &SuspensionWheel::held);
}

// The Bullet side: one raycast vehicle per body, holding the wheels that hang from it,
// stepped by the world as an action. Wheels join and leave one at a time (the game
// switches them separately); the vehicle is rebuilt at the next step when they do.
struct SuspensionWheel::Rig {
    // Suspension rays stand on anything solid except the car itself.
    struct Raycaster : btVehicleRaycaster {
        Rig* rig = nullptr;
        void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
            struct Callback : btCollisionWorld::ClosestRayResultCallback {
                Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
                const btCollisionObject* self = nullptr;
                const engine::PhysicsWorld* physics = nullptr;
                int mask = -1;
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                    if (o == self || !o->hasContactResponse()) return false;
                    if (mask != -1 && physics) {
                        const engine::Collider* c = physics->ColliderOf(o);
                        if (c && !((static_cast<unsigned>(mask) >> (c->entity().layer & 31)) & 1u)) return false;
                    }
                    return ClosestRayResultCallback::needsCollision(proxy);
                }
            };
            // The vehicle casts its wheels' rays in order, once each per step.
            const std::size_t i = rig->castIndex++;
            const bool known = i < rig->wheels.size();
            Callback cb(from, to);
            cb.self = rig->chassis;
            cb.physics = rig->physics;
            cb.mask = known ? rig->wheels[i]->layerMask : -1;
            // GJK keeps hits on large boxes (a whole street as one box) within a millimetre;
            // the default convex cast can be centimetres off there, which shakes the car.
            cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
            // The vehicle places every wheel before its first ray, so the first one knows
            // where all of this step's rays go: the broadphase is walked once for the lot.
            if (i == 0) rig->GatherAroundWheels();
            rig->bundle.Cast(from, to, cb);
            if (known) rig->lastHits[i] = nullptr;
            if (!cb.hasHit()) return nullptr;
            btVector3 n = cb.m_hitNormalWorld.fuzzyZero() ? btVector3(0, 1, 0) : cb.m_hitNormalWorld.normalized();
            // The convex ray cast also tilts normals of flat ground by a thousandth or so,
            // which would push a standing car sideways; within half a degree of level, level.
            if (n.y() > 0.99996f) n = btVector3(0, 1, 0);
            result.m_hitPointInWorld = cb.m_hitPointWorld;
            result.m_hitNormalInWorld = n;
            result.m_distFraction = cb.m_closestHitFraction;
            if (known) rig->lastHits[i] = cb.m_collisionObject;
            return const_cast<btCollisionObject*>(cb.m_collisionObject);
        }
    };
    struct Action : btActionInterface {
        Rig* rig = nullptr;
        void updateAction(btCollisionWorld*, btScalar dt) override { rig->Step(static_cast<float>(dt)); }
        void debugDraw(btIDebugDraw*) override {}
    };

    engine::Engine* engine = nullptr;
    engine::PhysicsWorld* physics = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    btRigidBody* chassis = nullptr;
    engine::Ref<engine::Body> body;
    Raycaster raycaster;
    Action action;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<SuspensionWheel*> wheels;  // each leaves before it goes
    std::vector<const btCollisionObject*> lastHits;
    std::size_t castIndex = 0;
    engine::RayBundle bundle;  // this step's broadphase entries around the wheels' rays
    const btDbvtBroadphase* trees = nullptr;  // the world's, found once: a world keeps its broadphase
    bool dirty = true;

    static std::vector<std::unique_ptr<Rig>>& All() {
        static std::vector<std::unique_ptr<Rig>> rigs;
        return rigs;
    }

    static Rig* Join(SuspensionWheel& w, engine::Body& rb, engine::PhysicsWorld& physics) {
        Rig* rig = nullptr;
        for (auto& r : All())
            if (r->physics == &physics && r->chassis == rb.Bullet()) rig = r.get();
        if (!rig) {
            auto made = std::make_unique<Rig>();
            made->engine = &w.GetEngine();
            made->physics = &physics;
            made->world = physics.Bullet();
            made->trees = engine::RayBundle::TreesOf(*made->world);
            made->chassis = rb.Bullet();
            made->body = &rb;
            made->raycaster.rig = made.get();
            made->action.rig = made.get();
            made->world->addAction(&made->action);
            rig = made.get();
            All().push_back(std::move(made));
        }
        rig->wheels.push_back(&w);
        rig->dirty = true;
        return rig;
    }

    static void Leave(SuspensionWheel& w, Rig* rig) {
        std::erase(rig->wheels, &w);
        rig->dirty = true;
        if (!rig->wheels.empty()) return;
        // The world may already be gone when the engine tears down; then there is nothing
        // left to take the action out of.
        auto* physics = rig->engine->GetSubsystem<engine::PhysicsWorld>();
        if (physics && physics == rig->physics && physics->Bullet() == rig->world) rig->world->removeAction(&rig->action);
        std::erase_if(All(), [rig](const std::unique_ptr<Rig>& r) { return r.get() == rig; });
    }

    void Rebuild() {
        dirty = false;
        btRaycastVehicle::btVehicleTuning tuning;
        vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster);
        vehicle->setCoordinateSystem(0, 1, 2);  // right +X, up +Y, forward +Z
        for (SuspensionWheel* w : wheels)
            vehicle->addWheel(ToBt(w->localConnection_), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                              std::max(w->suspensionDistance, 0.01f), std::max(w->radius, 0.01f), tuning, false);
        lastHits.assign(wheels.size(), nullptr);
    }

    // The box round every wheel's ray as the vehicle has placed them for this step, with a
    // little room so that a ray grazing an entry's box is never left out of it.
    void GatherAroundWheels() {
        const int n = vehicle ? vehicle->getNumWheels() : 0;
        if (n == 0) {
            bundle.Clear();
            return;
        }
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        for (int k = 0; k < n; ++k) {
            const btWheelInfo& w = vehicle->getWheelInfo(k);
            const btVector3& top = w.m_raycastInfo.m_hardPointWS;
            const btVector3 end = top + w.m_raycastInfo.m_wheelDirectionWS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
            lo.setMin(top);
            lo.setMin(end);
            hi.setMax(top);
            hi.setMax(end);
        }
        const btVector3 room(0.05f, 0.05f, 0.05f);
        bundle.Gather(*world, trees, lo - room, hi + room);
    }

    void Step(float dt) {
        engine::Body* rb = body.Get();
        if (!rb || !rb->IsRegistered() || rb->Bullet() != chassis) {
            for (SuspensionWheel* w : wheels) w->grounded_ = false;
            return;
        }
        if (!chassis->isActive() || wheels.empty()) return;  // asleep: the last contacts stand
        if (std::all_of(wheels.begin(), wheels.end(), [](const SuspensionWheel* w) { return w->held; })) return;
        if (dirty || !vehicle || vehicle->getNumWheels() != static_cast<int>(wheels.size())) Rebuild();
        const float mass = chassis->getInvMass() > 0 ? 1.f / chassis->getInvMass() : 0.f;
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            const SuspensionWheel& c = *wheels[i];
            btWheelInfo& w = vehicle->getWheelInfo(static_cast<int>(i));
            const float r = std::max(c.radius, 0.01f);
            const float travel = std::max(c.suspensionDistance, 0.01f);
            w.m_wheelsRadius = r;
            w.m_suspensionRestLength1 = travel;
            w.m_maxSuspensionTravelCm = travel * 100.f;
            w.m_suspensionStiffness = std::max(c.suspensionSpring, 0.f);
            w.m_wheelsDampingRelaxation = std::max(c.suspensionDamper, 0.f);
            w.m_wheelsDampingCompression = std::max(c.compressionDamper, 0.f);
            w.m_frictionSlip = std::max(c.grip, 0.f);
            w.m_rollInfluence = std::clamp(c.rollInfluence, 0.f, 1.f);
            // A spring that can hold the body several times over before it gives.
            w.m_maxSuspensionForce = std::max(6000.f, mass * 9.81f * 4.f);
            const float brake = std::isfinite(c.brakeTorque) ? std::max(c.brakeTorque, 0.f) : 0.f;
            const float motor = std::isfinite(c.driveTorque) ? c.driveTorque : 0.f;
            // Bullet drops the brake while the wheel is driven; a braked wheel is not driven.
            w.m_engineForce = brake > 0 ? 0.f : motor / r;
            w.m_brake = brake / r * dt;  // the brake as the largest stopping impulse this step
            w.m_steering = std::isfinite(c.steering) ? glm::radians(c.steering) : 0.f;
        }
        castIndex = 0;
        vehicle->updateVehicle(dt);
        bundle.Clear();  // the world moves on before the next step
        const std::uint64_t step = physics->StepCount();
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->lastStep_ = step;
            wheels[i]->ReadBack(&vehicle->getWheelInfo(static_cast<int>(i)), dt, i < lastHits.size() ? lastHits[i] : nullptr);
        }
    }
};

SuspensionWheel::SuspensionWheel() = default;

SuspensionWheel::~SuspensionWheel() { Drop(); }

engine::Body* SuspensionWheel::attachedBody() const {
    engine::Body* rb = body_.Get();
    if (rb && rb->IsRunning()) return rb;
    for (const engine::Entity* o = &entity(); o; o = o->transform().Parent())
        if (auto* r = o->Get<engine::Body>(); r && r->IsRunning()) return r;
    return nullptr;
}

void SuspensionWheel::OnLive() {
    body_ = nullptr;
    grounded_ = false;
    Build();
}

void SuspensionWheel::OnDormant() { Drop(); }

void SuspensionWheel::OnDestroyed() { Drop(); }

void SuspensionWheel::Build() {
    engine::Body* rb = attachedBody();
    auto* physics = GetEngine().GetSubsystem<engine::PhysicsWorld>();
    if (rig_ && (!rb || !physics || rig_->physics != physics || rig_->chassis != rb->Bullet())) Drop();
    body_ = rb;
    if (rig_ || !rb || !physics || !rb->Bullet() || !physics->Bullet()) return;
    const engine::Transform& bt = rb->entity().transform();
    localConnection_ = glm::inverse(bt.rotation()) * (transform().position() - bt.position());
    wheelVersion_ = transform().Version();
    suspensionLength_ = suspensionDistance;
    rig_ = Rig::Join(*this, *rb, *physics);
}

void SuspensionWheel::Drop() {
    grounded_ = false;
    locked_ = false;
    skid_ = 1;
    suspensionForce_ = 0;
    hitCollider_ = nullptr;
    if (!rig_) return;
    Rig* rig = rig_;
    rig_ = nullptr;
    Rig::Leave(*this, rig);
}

bool SuspensionWheel::IsSimulating() const {
    auto* physics = GetEngine().GetSubsystem<engine::PhysicsWorld>();
    return rig_ && physics && lastStep_ + 1 == physics->StepCount();
}

void SuspensionWheel::OnPhysicsStep() {
    // A rotation that is no rotation (all four parts zero, say) would turn the wheel's
    // model into nonsense; the wheel's own rotation plays no part, so it becomes none.
    const engine::Quat lr = transform().localRotation();
    if (!std::isfinite(lr.w) || !std::isfinite(lr.x) || !std::isfinite(lr.y) || !std::isfinite(lr.z))
        transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    engine::Body* rb = body_.Get();
    if (!rig_ || !rb || !rb->IsRunning() || rig_->chassis != rb->Bullet()) {
        Build();
        rb = body_.Get();
        if (!rig_ || !rb) return;
    }
    // A wheel moved by hand (or the body's layout changed): new suspension top.
    if (transform().Version() != wheelVersion_) {
        const engine::Transform& bt = rb->entity().transform();
        localConnection_ = glm::inverse(bt.rotation()) * (transform().position() - bt.position());
        wheelVersion_ = transform().Version();
        rig_->dirty = true;
    }
    // Driving a sleeping body wakes it.
    if ((driveTorque != 0 || steering != 0) && rb->IsSleeping()) rb->WakeUp();
}

void SuspensionWheel::ReadBack(const void* wheelInfo, float dt, const btCollisionObject* ground) {
    const btWheelInfo& info = *static_cast<const btWheelInfo*>(wheelInfo);
    btRigidBody* chassis = rig_->chassis;
    const float r = std::max(radius, 0.01f);
    const float brake = std::isfinite(brakeTorque) ? std::max(brakeTorque, 0.f) : 0.f;
    grounded_ = info.m_raycastInfo.m_isInContact;
    suspensionLength_ = info.m_raycastInfo.m_suspensionLength;
    suspensionForce_ = grounded_ ? std::min(info.m_wheelsSuspensionForce, info.m_maxSuspensionForce) : 0.f;
    skid_ = grounded_ ? info.m_skidInfo : 1.f;

    float spinRate = 0;  // rad/s of the visible wheel
    if (grounded_) {
        const Vec3 n = ToGlm(info.m_raycastInfo.m_contactNormalWS);
        const btQuaternion o = chassis->getOrientation();
        const Quat bodyRot(o.w(), o.x(), o.y(), o.z());
        Vec3 axle = bodyRot * (glm::angleAxis(info.m_steering, Vec3(0, 1, 0)) * Vec3(1, 0, 0));
        axle = axle - n * glm::dot(axle, n);
        axle = glm::length(axle) > 1e-5f ? glm::normalize(axle) : Vec3(1, 0, 0);
        const Vec3 fwd = glm::normalize(glm::cross(axle, n));
        const Vec3 p = ToGlm(info.m_raycastInfo.m_contactPointWS);
        const Vec3 vel = ToGlm(chassis->getVelocityInLocalPoint(ToBt(p) - chassis->getCenterOfMassPosition()));
        const float along = glm::dot(vel, fwd);
        const float maxForce = std::max(grip, 0.f) * suspensionForce_;
        const float driveForce = std::abs(info.m_engineForce);
        locked_ = brake > 0 && std::abs(along) > 0.5f && brake / r > maxForce;
        float slip = 0;
        if (locked_) slip = 1;
        else if (driveForce > maxForce) slip = 1.f - maxForce / driveForce;
        hit_.point = p;
        hit_.normal = n;
        hit_.forwardDir = fwd;
        hit_.sidewaysDir = axle;
        hit_.force = suspensionForce_;
        hit_.forwardSpeed = along;
        hit_.sidewaysSlip = glm::dot(vel, axle);
        hit_.forwardSlip = slip;
        hitCollider_ = ground ? rig_->physics->ColliderOf(ground) : nullptr;
        hit_.collider = nullptr;
        spinRate = locked_ ? 0.f : along / r;
        if (slip > 0 && !locked_) spinRate += (info.m_engineForce > 0 ? 1.f : -1.f) * slip * 25.f;  // wheel spin
    } else {
        locked_ = false;
        hitCollider_ = nullptr;
        hit_ = WheelHit{};
        // In the air the wheel keeps turning, slowing down; the brake stops it.
        const float prev = rpm_ / 60.f * kTwoPi;
        spinRate = brake > 0 ? 0.f : prev * 0.99f + driveTorque / r * 0.002f;
    }
    spin_ = std::fmod(spin_ + spinRate * dt, kTwoPi * 1000.f);
    rpm_ = spinRate * 60.f / kTwoPi;
}

bool SuspensionWheel::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    hit.collider = hitCollider_.Get();
    return true;
}

float SuspensionWheel::compression() const {
    if (!grounded_ || suspensionDistance <= 0) return 0;
    return std::clamp(1.f - suspensionLength_ / suspensionDistance, 0.f, 1.f);
}

void SuspensionWheel::GetWorldPose(Vec3& position, Quat& rotation) const {
    const engine::Body* rb = body_.Get();
    const engine::Transform& bt = rb ? rb->entity().transform() : transform();
    const Quat bodyRot = bt.rotation();
    const Vec3 top = rb ? bt.position() + bodyRot * localConnection_ : transform().position();
    const float length = rig_ ? suspensionLength_ : suspensionDistance;
    position = top + bodyRot * Vec3(0, -length, 0);
    rotation = bodyRot * glm::angleAxis(glm::radians(steering), Vec3(0, 1, 0)) * glm::angleAxis(spin_, Vec3(1, 0, 0));
}

void SuspensionWheel::UpdateModel() {
    engine::Entity* model = wheelModel.Get();
    if (!model) return;
    engine::Transform& mt = model->transform();
    const engine::Transform& wt = transform();
    const engine::Body* rb = body_.Get();
    // The usual build: the model hangs from this wheel's object, which hangs from the
    // body's, nothing scaled. Then the pose is worked out in the body's space and set as
    // the model's local pose: the same placement as through world space, without
    // walking the chain of parents up to the scene's root four times over.
    const auto unscaled = [](const engine::Transform& t) {
        const Vec3 d = glm::abs(t.localScale() - Vec3(1));
        return d.x < 1e-6f && d.y < 1e-6f && d.z < 1e-6f;
    };
    if (rb && mt.Parent() == &entity() && wt.Parent() == &rb->entity() && unscaled(wt) &&
        unscaled(rb->entity().transform())) {
        // The body's own scale counts only through its parents; none of the usual ones scale.
        const engine::Entity* up = rb->entity().transform().Parent();
        bool plain = true;
        for (; up && plain; up = up->transform().Parent()) plain = unscaled(up->transform());
        if (plain) {
            const float length = rig_ ? suspensionLength_ : suspensionDistance;
            const Vec3 inBody = localConnection_ + Vec3(0, -length, 0);
            const Quat turnInBody =
                glm::angleAxis(glm::radians(steering), Vec3(0, 1, 0)) * glm::angleAxis(spin_, Vec3(1, 0, 0));
            const Quat toWheel = glm::inverse(wt.localRotation());
            mt.SetLocalPosition(toWheel * (inBody - wt.localPosition()));
            mt.SetLocalRotation(toWheel * turnInBody);
            return;
        }
    }
    Vec3 p;
    Quat q;
    GetWorldPose(p, q);
    mt.SetPositionAndRotation(p, q);
}

void SuspensionWheel::OnAfterFrame() {
    // Nothing moved since the model was last placed (a parked, sleeping car): leave it.
    if (rig_ && lastStep_ == placedStep_ && steering == placedSteer_) return;
    if (!wheelModel) return;
    // Far from every camera and outside its view nobody sees the wheel turn: the model
    // waits and is placed as soon as it can be seen (it rides on the car meanwhile).
    if (const engine::Body* rb = body_.Get(); rb && OutOfSight(GetEngine(), rb->position(), 3.f)) return;
    placedStep_ = lastStep_;
    placedSteer_ = steering;
    UpdateModel();
}

}  // namespace vehicle
