/*
 * Keeps a list of weapon objects of which the current one is live, and passes trigger presses on
 * to it. Changes of weapon go through EquipWeapon, which also tells the animator which weapon type
 * to pose. Presses are refused while the controller is dead or barred from input, but releases
 * always go through.
 */
#include "packages/character/Inventory.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/Weapon.h"

namespace character {

QW_COMPONENT(Inventory) {
    type.Field("weapons", &Inventory::weapons)
        .Field("currentIndex", &Inventory::currentIndex)
        .Op("SwitchWeapon", &Inventory::SwitchWeapon)
        .Op("EquipWeapon", &Inventory::EquipWeapon)
        .Op("StartUse", &Inventory::StartUse)
        .Op("StopUse", &Inventory::StopUse);
}

void Inventory::OnCreate() {
    // A list filled in beforehand is kept as it is; otherwise the children are searched, and an
    // object with several Weapon components is entered once.
    if (weapons.empty())
        for (Weapon* w : entity().FindAllInChildren<Weapon>(true))
            if (std::none_of(weapons.begin(), weapons.end(), [&](const auto& r) { return r.Get() == &w->entity(); }))
                weapons.emplace_back(&w->entity());
    inputToken_ = ObjectEvents::Register<bool>(&entity(), kAllowGameplayInput, [this](bool allow) {
        if (!allow) StopUse();
    });
}

void Inventory::OnFirstRun() { EquipWeapon(currentIndex); }

void Inventory::OnDestroyed() {
    // The registered callback captures this object, so it must not outlive it.
    ObjectEvents::Unregister(inputToken_);
    inputToken_ = 0;
}

Weapon* Inventory::WeaponAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    engine::Entity* o = weapons[static_cast<std::size_t>(index)].Get();
    return o ? o->Get<Weapon>() : nullptr;
}

Weapon* Inventory::CurrentWeapon() const { return WeaponAt(currentIndex); }

void Inventory::EquipWeapon(int index) {
    if (Count() == 0) return;
    if (index < 0 || index >= Count()) index = 0;
    // The old weapon's trigger is released before the index moves, since CurrentWeapon reads
    // currentIndex.
    if (Weapon* w = CurrentWeapon(); w && index != currentIndex) w->TriggerUp();
    currentIndex = index;
    // Runs even when the index is unchanged, so the first equip also switches off the other
    // weapons.
    for (int i = 0; i < Count(); ++i)
        if (engine::Entity* o = weapons[static_cast<std::size_t>(i)].Get()) o->SetLive(i == currentIndex);
    Weapon* w = CurrentWeapon();
    Anim::SetInteger(Anim::Of(entity()), anim::kWeaponType, w ? w->AnimatorType() : 0);
}

void Inventory::SwitchWeapon() {
    if (Count() < 2) return;
    // Skips entries whose object is gone.
    for (int step = 1; step <= Count(); ++step) {
        // Wraps round: with 3 weapons and index 2, step 1 gives 3 % 3 = 0.
        const int next = (currentIndex + step) % Count();
        if (WeaponAt(next)) {
            EquipWeapon(next);
            return;
        }
    }
}

void Inventory::StartUse() {
    if (auto* c = Get<CharacterController>(); c && (!c->allowGameplayInput || c->IsDead())) return;
    if (Weapon* w = CurrentWeapon()) w->TriggerDown();
}

void Inventory::StopUse() {
    // Releases every weapon in the list, not just the current one.
    for (int i = 0; i < Count(); ++i)
        if (Weapon* w = WeaponAt(i)) w->TriggerUp();
}

bool Inventory::UseOnce() {
    if (auto* c = Get<CharacterController>(); c && (!c->allowGameplayInput || c->IsDead())) return false;
    Weapon* w = CurrentWeapon();
    return w && w->Use();
}

}  // namespace character
