/*
 * Holds the one process-wide instance of each hook: an accessor returns a reference to its own
 * static, built on the first call, so whoever subscribes and whoever raises the event meet at the
 * same object.
 */
#include "packages/character/CharacterHooks.h"

namespace character {

// Function-local statics: ready before any component registers, whatever the start-up order.
Hook<const DamageEvent&>& Hooks::BeforeDamage() {
    static Hook<const DamageEvent&> hook;
    return hook;
}
Hook<const DeathEvent&>& Hooks::Died() {
    static Hook<const DeathEvent&> hook;
    return hook;
}
Hook<const HitscanHitEvent&>& Hooks::HitscanHit() {
    static Hook<const HitscanHitEvent&> hook;
    return hook;
}
Hook<const MeleeHitEvent&>& Hooks::MeleeHit() {
    static Hook<const MeleeHitEvent&> hook;
    return hook;
}
Hook<const ExplosionReachEvent&>& Hooks::ExplosionReach() {
    static Hook<const ExplosionReachEvent&> hook;
    return hook;
}

}  // namespace character
