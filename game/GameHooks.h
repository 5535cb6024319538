#pragma once
// The game's subscriptions to the character package's fixed call-out points (hits, damage,
// deaths, explosions). Made once per process at start-up; each subsystem installs its own
// rows, so the reactions live next to the components they call.
namespace game {

void InstallGameHooks();  // idempotent

// One per subsystem, each idempotent too.
void InstallPlayerHooks();      // damage to and death of "Player"
void InstallCarHooks();         // hitscan and explosions on "TrafficCar" / "PoliceCar"
void InstallPedestrianHooks();  // hitscan, melee and explosions on "Civilian"
void InstallEnemyHooks();       // damage to EnemyShooter objects, death of "Enemy"

}  // namespace game
