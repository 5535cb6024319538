#pragma once
// Which camera follows the hero. On foot the character's camera rig on the main camera
// (handler, controller, monitor) runs; in a car the car-follow camera runs instead, aimed
// at the car; on a motorbike the bike's camera. The hero's car and bike entry and exit
// switch it.
namespace engine {
class Entity;
class Transform;
}  // namespace engine

namespace game {

// With `isPlayer` the character's rig comes back and the bike's camera (`isBike`) or the
// car-follow camera is switched off; otherwise the rig goes and the bike's camera or the
// car-follow camera, aimed at `target`, takes over. A missing camera or part is skipped.
void ChangeCameraStatus(engine::Entity* mainCam, engine::Transform* target, bool isPlayer, bool isBike);

}  // namespace game
