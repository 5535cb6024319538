#pragma once
// Text that speaks of the player's own hands: "Tap" on a phone, "Click" anywhere else. Put
// on an entity with a Text label; when it is created it writes the wording for the platform
// the game runs on.
#include <string>

#include "engine/core/Component.h"

namespace game {

class PlatformWording : public engine::Component {
public:
    std::string phone;  // on a phone (touch)
    std::string other;  // on the desktop or in a browser (mouse)

    void OnCreate() override;
};

}  // namespace game
