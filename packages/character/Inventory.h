#pragma once
// The weapons a character carries (a pistol, an assault rifle, a melee weapon): one is in
// hand (its object active), the others are put away (inactive). Switching goes to the next
// weapon in the list. While the character's input is switched off ("OnAllowGameplayInput"
// false) the trigger is let go.
#include <vector>

#include "engine/core/Component.h"
#include "packages/character/ObjectEvents.h"

namespace character {

class Weapon;

class Inventory : public engine::Component {
public:
    // Weapon objects (each carrying a weapon component); empty: every weapon found below
    // the character when it wakes, in tree order.
    std::vector<engine::Ref<engine::Entity>> weapons;
    int currentIndex = 0;

    void EquipWeapon(int index);
    void SwitchWeapon();  // the next one, wrapping round
    Weapon* CurrentWeapon() const;
    Weapon* WeaponAt(int index) const;
    int Count() const { return static_cast<int>(weapons.size()); }
    // The trigger of the weapon in hand.
    void StartUse();
    void StopUse();
    bool UseOnce();

    void OnCreate() override;
    void OnFirstRun() override;
    void OnDestroyed() override;

private:
    ObjectEvents::Token inputToken_ = 0;
};

}  // namespace character
