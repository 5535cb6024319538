#include "game/shell/ButtonHoverSound.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/shell/SoundManager.h"

namespace game {

QW_COMPONENT(ButtonHoverSound) {
    type.Field("hoverSound", &ButtonHoverSound::hoverSound)
        .Field("volume", &ButtonHoverSound::volume)
        .Field("hovers", &ButtonHoverSound::hovers);
}

void ButtonHoverSound::OnAfterFrame() {
    engine::Input* in = engine::Input::Get();
    engine::UiSystem* ui = GetEngine().GetSubsystem<engine::UiSystem>();
    if (!in || !ui || !in->Touches().empty()) return;
    const engine::Vec2 at = in->PointerPosition();
    // Only a moving pointer hovers: a screen that opens under a resting pointer is silent.
    if (at == last_) return;
    last_ = at;
    engine::Button* button = ui->HitTest(at).button;
    if (button && !button->interactable) button = nullptr;
    if (button == over_.Get()) return;
    over_ = button;
    // Arriving and pressing at once (a jump of the pointer onto the button and a click)
    // is heard as the click alone.
    if (!button || in->GetMouseButtonDown(engine::MouseButton::Left) || in->GetMouseButton(engine::MouseButton::Left)) return;
    ++hovers;
    if (SoundManager* sounds = SoundManager::Instance())
        if (sounds->GameplayEffects) sounds->GameplayEffects->PlayOnce(hoverSound, volume);
}

}  // namespace game
