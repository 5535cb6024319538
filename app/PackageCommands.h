#pragma once
// Script commands and snapshot roots that speak to the packages and the gameplay scene (the
// player character's controls and state, the camera that drives the view, the guidance
// arrows).
#include <string>

#include "app/Script.h"

namespace app {

class Game;

// move, look, fire, teleport (test set-up only). False when `c` is not one of them; otherwise true, with `error` set on
// failure.
bool ExecutePackageCommand(Game& game, const ScriptCommand& c, std::string* error);

}  // namespace app
