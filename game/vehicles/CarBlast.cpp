/*
 * Turns a car into a burning wreck and lets its loose parts fly. OnEnable only schedules
 * BlastVehicle, which does the work in a fixed order: sound and effects, then the behaviours off,
 * then the parts thrown, then the object queued for destruction. ThrowPartsOff is a free function
 * so that other blow-ups can use it with their own part list and lifetime. The calls made on the
 * way can run other code, so the objects are held through Ref handles and looked up again before
 * use.
 */
#include "game/vehicles/CarBlast.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiRect.h"
#include "game/shell/SoundManager.h"
#include "packages/vehicle/WheelCollider.h"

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
    // The casts also match derived types, so a BoxCollider is covered by Collider. A type missing
    // from this list counts as a behaviour, CarBlast itself included; a new engine component that
    // must survive a blow-up has to be added here.
    return !dynamic_cast<const engine::Collider*>(&c) && !dynamic_cast<const engine::Rigidbody*>(&c) &&
           !dynamic_cast<const vehicle::WheelCollider*>(&c) && !dynamic_cast<const engine::MeshRenderer*>(&c) &&
           !dynamic_cast<const engine::ParticleEffect*>(&c) && !dynamic_cast<const engine::Light*>(&c) &&
           !dynamic_cast<const engine::Camera*>(&c) && !dynamic_cast<const engine::RenderSettings*>(&c) &&
           !dynamic_cast<const engine::AudioSource*>(&c) && !dynamic_cast<const engine::Animator*>(&c) &&
           !dynamic_cast<const engine::UiRect*>(&c) && !dynamic_cast<const engine::UiGraphic*>(&c) &&
           !dynamic_cast<const engine::Canvas*>(&c) && !dynamic_cast<const engine::Button*>(&c);
}

}  // namespace

// Works in three passes, so that bodies are added and parts detached before the first impulse is
// given. Null entries are skipped, and each pass resolves the handles again because a part may
// have gone since the previous one.
void ThrowPartsOff(const std::vector<engine::Ref<engine::GameObject>>& parts, const engine::Vec3& origin, float lifetime) {
    // Copies: adding bodies may run handlers that change the caller's list.
    const std::vector<engine::Ref<engine::GameObject>> list = parts;
    for (const engine::Ref<engine::GameObject>& ref : list) {
        engine::GameObject* part = ref.Get();
        if (!part) continue;
        auto* box = part->AddComponent<engine::BoxCollider>();
        // The absolute value handles mirrored sizes and the floor keeps flat shapes from getting a
        // box without thickness: (1, 0, -2) becomes (1, 0.05, 2). A custom mesh keeps the default
        // box.
        if (auto* mr = part->GetComponent<engine::MeshRenderer>(); mr && !mr->CustomMesh())
            box->size = glm::max(glm::abs(mr->size), engine::Vec3(0.05f));
        part->AddComponent<engine::Rigidbody>();
        part->transform().SetParent(nullptr, true);
    }
    for (const engine::Ref<engine::GameObject>& ref : list)
        if (engine::GameObject* part = ref.Get())
            if (auto* rb = part->GetComponent<engine::Rigidbody>())
                rb->AddExplosionForce(kPartForce, origin, kPartRadius, kPartUpwards, engine::ForceMode::Impulse);
    for (const engine::Ref<engine::GameObject>& ref : list)
        if (engine::GameObject* part = ref.Get()) engine::Destroy(part, lifetime);
}

void CarBlast::OnEnable() { Invoke("BlastVehicle", kDelay); }

void CarBlast::BlastVehicle() {
    // Lets the steps below notice that a handler has destroyed this component, after which no
    // member may be touched.
    engine::Ref<CarBlast> self(this);
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayExplosionSound();
    if (!self) return;
    if (engine::GameObject* f = Fire.Get()) f->SetActive(true);
    if (engine::GameObject* s = Smoke.Get()) s->SetActive(true);
    if (!self) return;

    // Collected before the first one is disabled, since disabling can run code that alters the
    // hierarchy being walked.
    std::vector<engine::Ref<engine::Component>> behaviours;
    for (engine::Component* c : gameObject().GetComponentsInChildren<engine::Component>())
        if (IsBehaviour(*c)) behaviours.emplace_back(c);
    for (const engine::Ref<engine::Component>& ref : behaviours)
        if (engine::Component* c = ref.Get()) c->SetEnabled(false);
    if (!self) return;

    engine::GameObject& object = gameObject();
    // Detaching comes before the object is destroyed, so the parts live out their own lifetime
    // instead of going with it.
    ThrowPartsOff(DetachableObjects, object.transform().position(), kPartsLifetime);
    engine::Destroy(&object, kDestroyDelay);
}

}  // namespace game
