// Placeholder definitions, replaced by the implementation.
#include "game/movement/FlyingControl.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void FlyingControl::Start() {  }
void FlyingControl::FixedUpdate() {  }
void FlyingControl::ThrustButtonDown() {  }
void FlyingControl::ThrustButtonUp() {  }
void FlyingControl::DeclineButtonDown() {  }
void FlyingControl::DeclineButtonUp() {  }
float FlyingControl::RoundHalfToEven(float) { return 0; }

}  // namespace game
