#pragma once
// An empty marker component, kept so that authored scenes carrying it still load.
#include "engine/core/Component.h"

namespace game {

class TriggerPlayer : public engine::Component {};

}  // namespace game
