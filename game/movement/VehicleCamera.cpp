// Placeholder definitions, replaced by the implementation.
#include "game/movement/VehicleCamera.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void VehicleCamera::LateUpdate() {  }
void VehicleCamera::CamSwitch() {  }
float VehicleCamera::AdjustLineOfSight(const engine::Vec3&, const engine::Vec3&) const { return 0; }
void TouchCamera::OnEnable() {  }
void TouchCamera::Update() {  }

}  // namespace game
