// Placeholder definitions, replaced by the implementation.
#include "game/gameplay/Markers.h"

#include "engine/core/TypeRegistry.h"

namespace game {

void Indicator::Update() {  }
void Pointer::Start() {  }
void Pointer::Update() {  }
void Pointer::ResetPosition() {  }

}  // namespace game
