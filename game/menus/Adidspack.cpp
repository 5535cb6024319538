/*
 * Fills the identity strings during static initialisation, so the platform and studio calls here
 * cannot rely on main.
 */
#include "game/menus/Adidspack.h"

#include "engine/platform/Platform.h"
#include "game/shell/Constants.h"

namespace game {

const std::string Adidspack::PACKAGE_NAME = engine::Platform::Identifier();
const std::string Adidspack::GAME_FULLNAME = "Quellwick";
const std::string Adidspack::MORE_APPS_URL = "market://search?q=pub: " + Constants::StudioName();

}  // namespace game
