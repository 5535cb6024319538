#pragma once
// The jetpack: switching it on and off. On, the hero turns light (his body's mass drops to
// 0.1) and quick (running and steering in the air go up), his jetpack shows and the HUD
// puts up the flying control set, whose FlyingControl is the flight itself (thrust,
// hovering, descent; game/movement/FlyingControl.h). Off undoes all that. The mission
// controller's JetPackON and JetPackOFF operations (the HUD's jetpack buttons, the J key)
// run these steps on its player and HUD; getting into a car or onto the bike lands the
// jetpack first.
namespace game {

class GameplayManager;

// Nothing happens without a spawned player.
void SwitchJetpackOn(GameplayManager& gm);
void SwitchJetpackOff(GameplayManager& gm);
// The player's jetpack is showing: he is flying.
bool JetpackSwitchedOn(const GameplayManager& gm);

}  // namespace game
