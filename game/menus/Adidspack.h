#pragma once
// The application's identity as the stores and the share text know it.
#include <string>

namespace game {

struct Adidspack {
    // The application identifier, the same value the platform reports for the installed game.
    static const std::string PACKAGE_NAME;
    static const std::string GAME_FULLNAME;
    static const std::string MORE_APPS_URL;
};

}  // namespace game
