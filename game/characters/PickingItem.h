#pragma once
// A pickup: the player character walking into its trigger volume plays "Pickup" and takes
// it. A briefcase reports the "Briefcase" objective and shows the carried briefcase;
// money adds 50 to the player's money (saved at once). Each pickup is taken once, with its
// sound where it lay.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class GameplayManager;

class PickingItem : public engine::Component {
public:
    enum class Item : int { Briefcase = 0, Money = 1 };

    Item itemType = Item::Briefcase;
    std::shared_ptr<engine::AudioClip> pickupSound;

    void OnZoneEnter(engine::Collider& other) override;

    // The kind's name, as the objective is reported ("Briefcase", "Money").
    static const char* ItemName(Item item);
    bool Taken() const { return taken_; }
    GameplayManager* Manager() const { return gameManager.Get(); }

    static void Register(engine::TypeBuilder<PickingItem>& type);

private:
    engine::Ref<GameplayManager> gameManager;  // taken from the player on contact
    bool taken_ = false;  // the object's removal waits for the end of the frame
};

}  // namespace game
