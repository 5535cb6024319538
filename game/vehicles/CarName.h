#pragma once
// The trigger reaction of a deliverable car (level 6's parking lot): the car driven onto
// the delivery point starts the lot's routine for it, once.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class CarName : public engine::Component {
public:
    std::string name;  // "black", "blue", "yellow" or "grey"

    void OnZoneEnter(engine::Collider& other) override;
    bool delivered() const { return !trig; }

private:
    bool trig = true;
};

}  // namespace game
