/*
 * Works out one velocity a frame, from the rigid body or from how far the transform moved, turns
 * it into inputs relative to the heading and writes them to the animator. The previous frame's
 * position is kept for this, and is only trusted while havePosition_ is set.
 */
#include "packages/character/AnimatorMonitor.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/Inventory.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"
#include "packages/character/Weapon.h"

namespace character {

using engine::Vec3;

QW_COMPONENT(AnimatorMonitor) {
    type.Field("dampTime", &AnimatorMonitor::dampTime)
        .Field("walkSpeed", &AnimatorMonitor::walkSpeed)
        .Field("fallDelay", &AnimatorMonitor::fallDelay)
        .Field("forwardInput", &AnimatorMonitor::forwardInput)
        .Field("horizontalInput", &AnimatorMonitor::horizontalInput)
        .Field("speed", &AnimatorMonitor::speed);
}

// The object may have been moved while dormant; without this the first frame would read that gap
// as motion.
void AnimatorMonitor::OnLive() { havePosition_ = false; }

void AnimatorMonitor::OnFrame() {
    engine::Animator* a = animator_.Get();
    if (!a) animator_ = a = Anim::Of(entity());
    const float dt = GetEngine().DeltaTime();
    const engine::Transform& t = transform();
    const Vec3 pos = t.position();
    auto* controller = Cached(controller_, entity());

    Vec3 v(0);
    bool simulated = false;
    if (auto* rb = Cached(body_, entity()); rb && rb->IsRunning() && !rb->isKinematic) {
        v = rb->velocity();
        simulated = true;
    }
    // Moved by hand (game code walking it, or no body at all): the transform's own motion.
    // Physics moves the body in fixed steps that do not fall on frames, so its velocity is
    // the steadier reading whenever it has one.
    if (havePosition_ && dt > 0) {
        const Vec3 moved = (pos - lastPosition_) / dt;
        // At a dt of 0.02 s the limit is 1.2 m in one frame. Beyond it v keeps the body's
        // velocity, or zero without a simulated body.
        const bool placed = glm::length(moved) > 60.f;  // a placement is a jump, not a motion
        const bool still = glm::length(Vec3(v.x, 0, v.z)) < 0.1f;
        // A simulated body that is nearly still on the ground plane takes its horizontal motion
        // from the transform but keeps its own vertical speed; without one, all three axes come
        // from the transform.
        if (!placed && (!simulated || still)) v = Vec3(moved.x, simulated ? v.y : moved.y, moved.z);
    }
    lastPosition_ = pos;
    havePosition_ = true;
    if (!Finite(v)) v = Vec3(0);

    // This is a divisor below, so only positive speeds are accepted, with 1.6 as the last resort;
    // at 1.6, moving forward at 6.4 m/s gives a forwardInput of 4.
    const float walk = walkSpeed > 0 ? walkSpeed : (controller && controller->moveSpeed > 0 ? controller->moveSpeed : 1.6f);
    const Vec3 local = glm::inverse(t.rotation()) * v;
    const float planar = glm::length(Vec3(v.x, 0, v.z));
    const bool dead = controller && controller->IsDead();
    // Being airborne for less than fallDelay still counts as grounded, so a small step down does
    // not flicker the flag.
    const bool grounded = !controller || controller->grounded || controller->AirTime() < fallDelay;

    forwardInput = dead ? 0.f : local.z / walk;
    horizontalInput = dead ? 0.f : local.x / walk;
    speed = planar;
    // The public fields are already up to date here, so they can be read even without a running
    // animator.
    if (!a || !a->IsRunning()) return;
    Anim::SetFloat(a, anim::kForwardInput, forwardInput, dampTime, dt);
    Anim::SetFloat(a, anim::kHorizontalInput, horizontalInput, dampTime, dt);
    Anim::SetFloat(a, anim::kSpeed, planar, dampTime, dt);
    Anim::SetFloat(a, anim::kVerticalSpeed, v.y);
    Anim::SetFloat(a, anim::kYaw, YawOf(t.rotation()));
    Anim::SetBool(a, anim::kGrounded, grounded);
    Anim::SetBool(a, anim::kMoving, planar > 0.15f);
    Anim::SetBool(a, anim::kAiming, controller && controller->aiming);
    if (auto* inv = Cached(inventory_, entity())) {
        const Weapon* w = inv->CurrentWeapon();
        Anim::SetInteger(a, anim::kWeaponType, w ? w->AnimatorType() : 0);
    }
}

}  // namespace character
