#pragma once
// The game's layers: what the cameras draw and which colliders may meet. Content files
// give them by number ("layer": 11), so the numbers stay as they are.
namespace game::layers {

// The vehicle selection's turntable: drawn only by its own camera.
constexpr int kShowroom = 8;
// The city's fixed geometry: blocks, streets, quay, street furniture.
constexpr int kCity = 10;
// Sensors that ride along on something moving (a car's entry sensor, a bike's mounting
// zone, a character's trigger): they look out for the player and delivery points, never
// for the city they drive through.
constexpr int kRideAlongSensor = 11;

// The layer matrix of the game: ride-along sensors and the city do not pair. Every
// other pair of layers meets as the engine promises. Made once the physics world exists
// (a new world starts with every layer meeting every other).
void InstallLayerRules();

}  // namespace game::layers
