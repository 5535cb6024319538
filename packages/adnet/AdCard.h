#pragma once
// The root of the placeholder card a shown ad puts over the game (show mode): its button
// closes the ad it stands for.
#include "engine/core/Component.h"

namespace adnet {

class AdCard : public engine::Component {
public:
    int network = 0;  // the Kind of the network whose ad it shows
    void Close();
};

}  // namespace adnet
