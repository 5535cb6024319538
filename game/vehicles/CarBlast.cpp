/*
 * Blows a vehicle up a short delay after the component goes live. BlastVehicle plays the sound,
 * lights the effects, switches the behaviours off, hands the loose parts to ThrowPartsOff and then
 * schedules the object's own destruction. Calls along the way can run other handlers, so objects
 * are held through Refs and checked again before further use.
 */
#include "game/vehicles/CarBlast.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SceneLighting.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "game/shell/SoundManager.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace game {

QW_COMPONENT(CarBlast) {
    type.Field("Fire", &CarBlast::Fire)
        .Field("Smoke", &CarBlast::Smoke)
        .Field("DetachableObjects", &CarBlast::DetachableObjects)
        .Op("BlastVehicle", &CarBlast::BlastVehicle);
}

namespace {

constexpr float kPartForce = 7, kPartRadius = 10, kPartUpwards = 1;

// The engine's own parts of an object (bodies, colliders, wheels, renderers, effects,
// sound, UI) are not behaviours: a blow-up leaves them running, so the fire burns and the
// wreck stays solid.
bool IsBehaviour(const engine::Component& c) {
    // A component type not listed here counts as a behaviour and is switched off, CarBlast itself
    // included, so a new engine type that must keep working in the wreck needs an entry.
    return !dynamic_cast<const engine::Collider*>(&c) && !dynamic_cast<const engine::Body*>(&c) &&
           !dynamic_cast<const vehicle::SuspensionWheel*>(&c) && !dynamic_cast<const engine::MeshDrawer*>(&c) &&
           !dynamic_cast<const engine::ParticleEffect*>(&c) && !dynamic_cast<const engine::Light*>(&c) &&
           !dynamic_cast<const engine::Camera*>(&c) && !dynamic_cast<const engine::SceneLighting*>(&c) &&
           !dynamic_cast<const engine::AudioSource*>(&c) && !dynamic_cast<const engine::Animator*>(&c) &&
           !dynamic_cast<const engine::UiRect*>(&c) && !dynamic_cast<const engine::UiGraphic*>(&c) &&
           !dynamic_cast<const engine::Canvas*>(&c) && !dynamic_cast<const engine::Button*>(&c);
}

}  // namespace

void ThrowPartsOff(const std::vector<engine::Ref<engine::Entity>>& parts, const engine::Vec3& origin, float lifetime) {
    // Copies: adding bodies may run handlers that change the caller's list.
    const std::vector<engine::Ref<engine::Entity>> list = parts;
    for (const engine::Ref<engine::Entity>& ref : list) {
        engine::Entity* part = ref.Get();
        if (!part) continue;
        auto* box = part->Add<engine::BoxShape>();
        // A flat part of size (1, 0, 2) gets a box of (1, 0.05, 2), and a negative size counts by
        // its magnitude. A part with a custom mesh keeps the box that Add gave it.
        if (auto* mr = part->Get<engine::MeshDrawer>(); mr && !mr->CustomMesh())
            box->size = glm::max(glm::abs(mr->size), engine::Vec3(0.05f));
        part->Add<engine::Body>();
        part->transform().SetParent(nullptr, true);
    }
    // The pushes wait until the first loop has given the parts their bodies and detached them.
    // Each Ref is resolved again because a handler run meanwhile may have destroyed its part.
    for (const engine::Ref<engine::Entity>& ref : list)
        if (engine::Entity* part = ref.Get())
            if (auto* rb = part->Get<engine::Body>())
                rb->PushFromBlast(kPartForce, origin, kPartRadius, kPartUpwards, engine::ForceMode::Impulse);
    for (const engine::Ref<engine::Entity>& ref : list)
        if (engine::Entity* part = ref.Get()) engine::Destroy(part, lifetime);
}

// The string is the name under which BlastVehicle is registered as an Op above, so the two must be
// renamed together.
void CarBlast::OnLive() { CallLater("BlastVehicle", kDelay); }

void CarBlast::BlastVehicle() {
    engine::Ref<CarBlast> self(this);
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayExplosionSound();
    if (!self) return;
    if (engine::Entity* f = Fire.Get()) f->SetLive(true);
    if (engine::Entity* s = Smoke.Get()) s->SetLive(true);
    if (!self) return;

    // Collected in full before the first is switched off, since disabling one may run handlers
    // that destroy others; their Refs are then empty and skipped.
    std::vector<engine::Ref<engine::Component>> behaviours;
    for (engine::Component* c : entity().FindAllInChildren<engine::Component>())
        if (IsBehaviour(*c)) behaviours.emplace_back(c);
    for (const engine::Ref<engine::Component>& ref : behaviours)
        if (engine::Component* c = ref.Get()) c->SetEnabled(false);
    if (!self) return;

    engine::Entity& object = entity();
    ThrowPartsOff(DetachableObjects, object.transform().position(), kPartsLifetime);
    // Both delays count from here: the parts go after 3 s and the object after 4 s, about 4.5 s
    // after the component went live.
    engine::Destroy(&object, kDestroyDelay);
}

}  // namespace game
