#pragma once
// What a character holds and uses: the base of the shootable and the melee weapons. A
// weapon belongs to its owner (the `owner` field, else the character above it) and is
// used at most `fireRate` times a second: once per trigger press, or continuously while
// the trigger is held for an automatic weapon.
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace character {

enum class WeaponKind { Pistol = 0, AssaultRifle = 1, Melee = 2 };

class Weapon : public engine::Component {
public:
    std::string weaponName;
    WeaponKind kind = WeaponKind::Pistol;
    engine::Ref<engine::Entity> owner;  // empty: the character this weapon sits under
    float fireRate = 2;                     // uses per second
    bool automatic = false;                 // keeps going while the trigger is held
    std::string useState;                   // animator state played on each use ("" none)
    int useCount = 0;                       // uses so far
    std::shared_ptr<engine::AudioClip> useSound;  // heard where the weapon is, on each use
    float useVolume = 1;

    engine::Entity* Owner() const;
    void TriggerDown();
    void TriggerUp();
    bool TriggerHeld() const { return held_; }
    // One use if the rate allows it now; true when it happened.
    bool Use();
    bool Ready() const;
    // The animator's "Weapon Type" value for this weapon.
    int AnimatorType() const { return static_cast<int>(kind) + 1; }

    void OnDormant() override;
    void OnFrame() override;

protected:
    // The use itself; the rate has been checked.
    virtual void DoUse() = 0;
    void MarkUsed();
    void PlayUseSound() const;

private:
    bool held_ = false;
    double nextReady_ = -1e9;
};

}  // namespace character
