#include "game/characters/PickingItem.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"

namespace game {

void PickingItem::Register(engine::TypeBuilder<PickingItem>& type) {
    type.Field("gameManager", &PickingItem::gameManager)
        .Field("itemType", &PickingItem::itemType)
        .Field("pickupSound", &PickingItem::pickupSound);
}

QW_COMPONENT(PickingItem) { PickingItem::Register(type); }

const char* PickingItem::ItemName(Item item) {
    switch (item) {
        case Item::Briefcase: return "Briefcase";
        case Item::Money: return "Money";
    }
    return "";
}

void PickingItem::OnZoneEnter(engine::Collider& other) {
    // Several colliders of the player, or several physics steps of one frame, may enter
    // before the removal takes effect at the end of the frame: the first one takes it.
    if (taken_) return;
    engine::Entity& o = other.entity();
    if (o.tag != "Player") return;
    PlayerEventHandler* peh = o.Get<PlayerEventHandler>();
    gameManager = peh ? peh->manager.Get() : nullptr;
    // Without the mission controller the item could be neither counted nor paid: it stays
    // where it is, to be taken once the player can be credited for it.
    GameplayManager* gm = gameManager.Get();
    if (!gm) return;
    taken_ = true;

    if (engine::Animator* a = o.Get<engine::Animator>(); a && a->controller) a->Play("Pickup");
    engine::WorldSound::PlayOnce(pickupSound, transform().position());
    engine::Ref<PickingItem> self(this);
    switch (itemType) {
        case Item::Briefcase:
            if (engine::Entity* carried = peh->briefcase.Get()) carried->SetLive(true);
            gm->gotItem(ItemName(Item::Briefcase));
            break;
        case Item::Money:
            gm->UpdateScore(50);
            break;
    }
    if (self) GetEngine().Destroy(&entity());
}

}  // namespace game
