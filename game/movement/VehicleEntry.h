#pragma once
// How the hero gets into and out of the player's car and onto and off his motorbike: the
// movement mode, the hero's input and body, the camera that follows, the HUD's control
// set and the guidance arrows over the vehicle all change together. The mission
// controller's PutPlayerInCar, PutPlayerOutOfCar, PutPlayerInBike and PutPlayerOutOfBike
// operations run these steps on its own player, vehicle and HUD.
namespace game {

class GameplayManager;

// Into the car the player stands at (none: nothing happens); entering counts as the
// level's "Vehicle" objective.
void GetIntoCar(GameplayManager& gm);
// Out of the car beside it, on the first side not walled off.
void GetOutOfCar(GameplayManager& gm);
// Onto the bike the player stands at (none: nothing happens); a jetpack still on lands first.
void MountBike(GameplayManager& gm);
// Off the bike beside it; the player has neither a car nor a bike afterwards.
void DismountBike(GameplayManager& gm);

}  // namespace game
