#pragma once
// Moves its own object to the world position of `items` 1 s after it comes into play and
// every 3 s after that (game time; rotation is not copied).
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class posKnife : public engine::Component {
public:
    engine::Ref<engine::Entity> items;  // the object whose position is copied

    void OnAfterFrame() override;
    float Delay() const { return delay; }

    static void Register(engine::TypeBuilder<posKnife>& type);

private:
    float delay = 1;  // seconds of game time until the next copy
};

}  // namespace game
