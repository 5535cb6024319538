#pragma once
// Level 6's parking lot: after a delivered car has waited, a parked copy of its colour is
// placed on the next free bay. The copies are for show: nobody can enter them and they count
// for nothing.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Routine.h"

namespace game {

class SetCarsinParking : public engine::Component {
public:
    int count = 0;  // delivered cars handled so far; only grows
    std::vector<engine::Ref<engine::Entity>> cars;              // templates: 0 black, 1 blue, 2 yellow, 3 grey
    std::vector<engine::Ref<engine::Entity>> carParkingPoints;  // the bays, at least three

    static constexpr float kWait = 9;
    static constexpr int kBays = 3;

    // Runs on the arriving car's CarName: 9 s later, a copy of the car's colour on bay
    // `count` (bays 0 to 2 only), then `count` + 1.
    engine::Routine SpwanCars(engine::Ref<engine::Entity> other);

    int lastColourIndex() const { return indexofCAr; }

private:
    void KeepForShow(engine::Entity& copy);
    int indexofCAr = 0;
};

}  // namespace game
