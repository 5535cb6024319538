/*
 * Fires one hitscan ray per use. The rate-limited path in the base class and FireOneShot both end
 * in Shoot, which picks an origin and direction, scatters the direction, casts the ray and records
 * the result in the last-shot fields. A hit then goes through the impact sound, the hook, the
 * damage or push, and the impact effect, in that order. Listeners and damage may destroy objects
 * midway, so Shoot keeps Refs and tests them again before going on. A single tracer object is made
 * when first needed, reused by later shots and hidden by OnFrame.
 */
#include "packages/character/ShootableWeapon.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"

namespace character {

using engine::Vec3;

QW_COMPONENT(ShootableWeapon) {
    type.Base("Weapon")
        .Field("firePoint", &ShootableWeapon::firePoint)
        .Field("fireRange", &ShootableWeapon::fireRange)
        .Field("impactLayers", &ShootableWeapon::impactLayers)
        .Field("spread", &ShootableWeapon::spread)
        .Field("aimSpreadMultiplier", &ShootableWeapon::aimSpreadMultiplier)
        .Field("damageAmount", &ShootableWeapon::damageAmount)
        .Field("impactForce", &ShootableWeapon::impactForce)
        .Field("muzzleFlash", &ShootableWeapon::muzzleFlash)
        .Field("impactEffect", &ShootableWeapon::impactEffect)
        .Field("impactEffectLifetime", &ShootableWeapon::impactEffectLifetime)
        .Field("showTracer", &ShootableWeapon::showTracer)
        .Field("tracerTime", &ShootableWeapon::tracerTime)
        .Field("impactBodySound", &ShootableWeapon::impactBodySound)
        .Field("impactMetalSound", &ShootableWeapon::impactMetalSound)
        .Field("impactStoneSound", &ShootableWeapon::impactStoneSound)
        .Field("impactVolume", &ShootableWeapon::impactVolume)
        .Field("shotsFired", &ShootableWeapon::shotsFired)
        .Field("lastShotHit", &ShootableWeapon::lastShotHit)
        .Field("lastShotOrigin", &ShootableWeapon::lastShotOrigin)
        .Field("lastShotEnd", &ShootableWeapon::lastShotEnd)
        .Field("lastHitObject", &ShootableWeapon::lastHitObject)
        .Op("FireOneShot", &ShootableWeapon::FireOneShot);
}

Vec3 ShootableWeapon::FireOrigin() const {
    if (engine::Entity* fp = firePoint.Get()) return fp->transform().position();
    return transform().position();
}

// Tries three sources in order: the owner's camera, the owner's heading, and without an owner the
// forward axis of the fire point or of the weapon itself.
Vec3 ShootableWeapon::AimDirection() const {
    const Vec3 origin = FireOrigin();
    engine::Entity* o = Owner();
    if (o) {
        if (auto* c = o->Get<CharacterController>(); c && c->HasCamera()) {
            const Vec3 to = c->AimPoint() - origin;
            // A point behind or right at the muzzle (something between the camera and the
            // character) would turn the shot around: then along the view instead.
            const Vec3 view = c->Camera()->LookDirection();
            // The vector is not yet normalized, so with a unit view the dot product is the
            // distance ahead of the muzzle along the view. An aim point 10 units ahead gives 10
            // and is used; one 0.3 ahead gives 0.3 and the view direction is returned. The test
            // also keeps a zero vector away from normalize.
            if (glm::dot(to, view) > 0.5f) return glm::normalize(to);
            return view;
        }
        return o->transform().forward();
    }
    if (engine::Entity* fp = firePoint.Get()) return fp->transform().forward();
    return transform().forward();
}

// Skips the Ready test but still books the use, so useCount rises and a following Use has to wait.
// Calls that come early add a whole interval each: at a fireRate of 4, two calls at time 10 move
// the next ready time to 10.25 and then to 10.5.
void ShootableWeapon::FireOneShot() {
    if (!IsRunning()) return;
    if (auto* c = FindInParents<CharacterController>(); c && c->IsDead()) return;
    MarkUsed();
    if (!useState.empty())
        if (engine::Entity* o = Owner()) Anim::Play(Anim::Of(*o), useState);
    Shoot();
}

void ShootableWeapon::DoUse() { Shoot(); }

void ShootableWeapon::Shoot() {
    engine::Ref<ShootableWeapon> self(this);
    engine::Ref<engine::Entity> ownerRef(Owner());
    const Vec3 origin = FireOrigin();
    Vec3 dir = AimDirection();
    float cone = spread;
    if (engine::Entity* o = ownerRef.Get())
        if (auto* c = o->Get<CharacterController>(); c && c->aiming) cone *= aimSpreadMultiplier;
    if (cone > 0) {
        // Uniform over the cone's disc, from the engine's seeded source.
        engine::Random& rng = GetEngine().Rng();
        // The square root makes the scatter even by area, since the inner half of the radius
        // covers a quarter of the disc. With a cone of 1.5 degrees, a draw of 0.25 gives 0.75
        // degrees off the axis.
        const float angle = glm::radians(cone) * std::sqrt(rng.Value());
        const float around = rng.Value() * 6.2831853f;
        // The cross product with up shrinks to nothing for a vertical shot and could not be
        // normalized, so a nearly vertical direction takes the fixed right axis instead.
        const Vec3 side = std::abs(dir.y) < 0.99f ? glm::normalize(glm::cross(dir, engine::kUp)) : engine::kRight;
        const Vec3 up = glm::cross(side, dir);
        // Tilts the direction by `angle` towards the side that `around` selects. Near the vertical
        // the fixed axis is not exactly perpendicular, and the final normalize restores unit
        // length.
        dir = glm::normalize(dir * std::cos(angle) + (side * std::cos(around) + up * std::sin(around)) * std::sin(angle));
    }
    ++shotsFired;
    lastShotOrigin = origin;
    PlayMuzzleFlash();
    PlayUseSound();

    engine::RayHit hit;
    // A zero, negative, infinite or NaN range becomes 0, which skips the raycast. Such a shot
    // still counts, flashes and sounds, and is recorded as a miss that ends at the muzzle.
    const float range = std::isfinite(fireRange) && fireRange > 0 ? fireRange : 0.f;
    const bool any = range > 0 && RaycastIgnoring(origin, dir, range, impactLayers, ownerRef.Get(), hit);
    // The record is filled in before the hook is raised, so listeners that read these fields see
    // this shot and not the one before.
    lastShotHit = any;
    lastShotEnd = any ? hit.point : origin + dir * range;
    lastHitObject = any && hit.collider ? &hit.collider->entity() : nullptr;
    if (showTracer) ShowTracer(origin, lastShotEnd);
    if (!any || !hit.collider) return;

    // The target needs Refs as well, because the hook and the damage can remove it. The point and
    // normal stay usable since `hit` is a local.
    engine::Ref<engine::Collider> collider(hit.collider);
    engine::Ref<engine::Entity> object(&hit.collider->entity());
    // What it sounds like is known before the hooks and the damage change anything.
    const std::shared_ptr<engine::AudioClip>& impactSound =
        object->FindInParents<CharacterHealth>() ? impactBodySound
        : hit.collider->attachedBody()           ? impactMetalSound
                                                      : impactStoneSound;
    // Must come before the hook: impactSound is a reference to one of this weapon's own fields and
    // would dangle if a listener destroyed the weapon.
    engine::WorldSound::PlayOnce(impactSound, hit.point, impactVolume);
    HitscanHitEvent e;
    e.collider = hit.collider;
    e.object = object.Get();
    e.owner = ownerRef.Get();
    e.weapon = this;
    e.point = hit.point;
    e.normal = hit.normal;
    e.direction = dir;
    Hooks::HitscanHit().Raise(e);
    // The collider is not tested here but at its use below, as a component can go while its object
    // stays.
    if (!self || !object) return;

    // The damage: to the health of what was hit, else a push for a loose body.
    if (auto* health = object->FindInParents<CharacterHealth>();
        health && &health->entity() != ownerRef.Get()) {
        // The owner is read from its Ref again, so a shooter destroyed by a listener is passed on
        // as null and not as a stale pointer.
        health->Damage(damageAmount, hit.point, dir * impactForce, 0, ownerRef.Get());
    } else if (engine::Collider* c = collider.Get()) {
        // Asks the collider for its body afresh, since listeners ran in between. A kinematic body
        // is not moved by forces, so it gets no impulse.
        if (engine::Body* rb = c->attachedBody(); rb && !rb->isKinematic)
            rb->AddForceAtPosition(dir * impactForce, hit.point, engine::ForceMode::Impulse);
    }
    // Damage can set off code that removes the weapon too, and the effect template below is one of
    // its fields.
    if (!self) return;
    if (engine::Entity* tmpl = impactEffect.Get()) {
        // Effects burst along their +Y: out of the surface.
        const Vec3 out = glm::length(hit.normal) > 0.5f ? glm::normalize(hit.normal) : -dir;
        const engine::Quat rot = glm::rotation(engine::kUp, out);
        // The copy is lifted slightly off the surface along the normal, so that it does not start
        // inside it.
        if (engine::Entity* fx = GetEngine().Copy(tmpl, hit.point + hit.normal * 0.02f, rot))
            GetEngine().Destroy(fx, impactEffectLifetime);
    }
}

void ShootableWeapon::PlayMuzzleFlash() {
    engine::Entity* flash = muzzleFlash.Get();
    if (!flash) return;
    // The object has to be live before its effect is played. Nothing here switches it off again,
    // so later shots normally go straight to Play.
    if (!flash->liveSelf()) flash->SetLive(true);
    if (auto* fx = flash->Get<engine::ParticleEffect>()) fx->Play();
}

void ShootableWeapon::ShowTracer(const Vec3& from, const Vec3& to) {
    const Vec3 d = to - from;
    const float len = glm::length(d);
    // Leaves before the division by the length below. This covers a shot of zero range, where both
    // ends are the same point.
    if (len < 0.05f) return;
    engine::Entity* t = tracer_.Get();
    if (!t) {
        // A root of its own: the streak stays where the shot went while the gun moves on.
        t = GetEngine().CreateObject(entity().name + " Tracer");
        auto* mr = t->Add<engine::MeshDrawer>();
        mr->mesh = "box";
        mr->color = {1.0f, 0.9f, 0.55f, 0.8f};
        mr->emissive = {1.0f, 0.8f, 0.4f, 1};
        mr->castShadows = false;
        mr->receiveShadows = false;
        tracer_ = t;
    }
    // Drawn from a little past the muzzle, so the flash is not covered by it.
    const float skip = std::min(0.4f, len * 0.5f);
    const Vec3 dir = d / len;
    // The streak is at most 40 units long, and the box is placed by its centre. A shot of 100
    // units skips 0.4 and shows 40, centred 20.4 from the muzzle; one of 0.6 skips 0.3 and shows
    // 0.3, centred at 0.45.
    const float shown = std::min(len - skip, 40.f);
    t->transform().SetPosition(from + dir * (skip + shown * 0.5f));
    t->transform().SetRotation(engine::LookRotation(dir));
    if (auto* mr = t->Get<engine::MeshDrawer>()) mr->size = Vec3(0.025f, 0.025f, shown);
    t->SetLive(true);
    tracerLeft_ = tracerTime;
}

void ShootableWeapon::OnFrame() {
    // Held automatic fire can shoot in here and restart the tracer's time, which then loses this
    // frame's delta at once. With a tracerTime of 0.05 and frames of 0.02, the streak is hidden in
    // the third frame counted.
    Weapon::OnFrame();
    if (tracerLeft_ > 0) {
        tracerLeft_ -= GetEngine().DeltaTime();
        if (tracerLeft_ <= 0)
            if (engine::Entity* t = tracer_.Get()) t->SetLive(false);
    }
}

void ShootableWeapon::OnDestroyed() {
    // The tracer is a root object, so it would outlive the weapon if it were not destroyed here.
    if (engine::Entity* t = tracer_.Get()) GetEngine().Destroy(t);
}

}  // namespace character
