/*
 * Keeps the trigger state and the rate limit for weapons. TriggerDown and, for a held automatic
 * weapon, OnFrame both go through Use, which checks that the weapon may act, books the use, starts
 * the animation and hands over to the subclass in DoUse. Going dormant lets go of the trigger.
 */
#include "packages/character/Weapon.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/Inventory.h"

namespace character {

QW_COMPONENT(Weapon) {
    type.Field("weaponName", &Weapon::weaponName)
        .Field("kind", &Weapon::kind)
        .Field("owner", &Weapon::owner)
        .Field("fireRate", &Weapon::fireRate)
        .Field("automatic", &Weapon::automatic)
        .Field("useState", &Weapon::useState)
        .Field("useCount", &Weapon::useCount)
        .Field("useSound", &Weapon::useSound)
        .Field("useVolume", &Weapon::useVolume)
        .Op("TriggerDown", &Weapon::TriggerDown)
        .Op("TriggerUp", &Weapon::TriggerUp);
}

engine::Entity* Weapon::Owner() const {
    if (engine::Entity* o = owner.Get()) return o;
    if (auto* c = FindInParents<CharacterController>()) return &c->entity();
    if (auto* inv = FindInParents<Inventory>()) return &inv->entity();
    return nullptr;
}

void Weapon::PlayUseSound() const { engine::WorldSound::PlayOnce(useSound, transform().position(), useVolume); }

// The small slack keeps rounding in the clock from delaying a due use by a frame.
bool Weapon::Ready() const { return GetEngine().Time() >= nextReady_ - 1e-6; }

// Counts from the time the use was due: at a fireRate of 4, due at 10.00 and used at 10.01, the
// next is due at 10.25, not 10.26. After a pause of an interval or more it counts from now. A rate
// of zero or less means no limit.
void Weapon::MarkUsed() {
    const double now = GetEngine().Time();
    const double interval = fireRate > 0 ? 1.0 / fireRate : 0.0;
    // Held fire keeps its rate even though frames do not fall on the rate's beat.
    nextReady_ = (now - nextReady_ < interval ? std::max(nextReady_, now - interval) : now) + interval;
    ++useCount;
}

bool Weapon::Use() {
    if (!IsRunning() || !Ready()) return false;
    if (auto* c = FindInParents<CharacterController>(); c && c->IsDead()) return false;
    MarkUsed();
    if (!useState.empty())
        if (engine::Entity* o = Owner()) Anim::Play(Anim::Of(*o), useState);
    DoUse();
    return true;
}

void Weapon::TriggerDown() {
    const bool was = held_;
    held_ = true;
    if (!was) Use();
}

void Weapon::TriggerUp() { held_ = false; }

void Weapon::OnDormant() { held_ = false; }

void Weapon::OnFrame() {
    if (held_ && automatic && Ready()) Use();
}

}  // namespace character
