#pragma once
// What the HUD shows of a fight:
//   - the hero's health as a bar, read from the hero's health every frame, so it falls as
//     damage lands and rises with healing; green, then yellow below half, red below a
//     quarter;
//   - a hit marker at the crosshair for a moment when the player's shot or strike hits a
//     character or a car;
//   - a cue on a ring around the crosshair towards where the damage came from (up is
//     ahead of the camera), for a second;
//   - a red tint over the view when hurt, fading at once.
// It sits on the HUD and draws under every control (its objects come first in the HUD's
// tree, and none of them takes the pointer), so nothing of it ever covers a touch button.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Hook.h"
#include "engine/core/Math.h"

namespace engine {
class Entity;
class UiImage;
class UiRect;
}  // namespace engine

namespace character {
struct DamageEvent;
struct HitscanHitEvent;
struct MeleeHitEvent;
}  // namespace character

namespace game {

class HudMenuEventListener;

class CombatFeedback : public engine::Component {
public:
    engine::Ref<HudMenuEventListener> hud;  // the HUD whose mission controller has the hero
    engine::Ref<engine::UiImage> healthFill;
    engine::Ref<engine::Entity> hitMarker;
    engine::Ref<engine::UiRect> damageCue;
    engine::Ref<engine::UiImage> hurtTint;
    float hitMarkerTime = 0.25f;
    float cueTime = 1.0f;
    float cueRadius = 150;
    float tintTime = 0.45f;
    float tintAlpha = 0.32f;

    // What is shown, for the script driver and tests.
    float healthShown = 1;  // the bar's fill
    int hitsShown = 0;      // hit markers raised
    int hurtsShown = 0;     // hits on the hero shown
    float cueAngle = 0;     // degrees clockwise from ahead, of the last cue

    // The hero object (through the HUD's mission controller), or null.
    engine::Entity* Hero() const;

    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;

    // Where on the ring a blow from `from` shows for a camera looking along `forward`:
    // degrees clockwise from straight ahead (-180..180).
    static float CueAngle(const engine::Vec3& forward, const engine::Vec3& heroPos, const engine::Vec3& from);

private:
    void OnDamage(const character::DamageEvent& e);
    void OnHitscan(const character::HitscanHitEvent& e);
    void OnMelee(const character::MeleeHitEvent& e);
    void ShowHit();
    void ShowBar(float share);

    engine::ScopedHook<const character::DamageEvent&> damageHook_;
    engine::ScopedHook<const character::HitscanHitEvent&> hitscanHook_;
    engine::ScopedHook<const character::MeleeHitEvent&> meleeHook_;
    float markerLeft_ = 0;
    float cueLeft_ = 0;
    float tintLeft_ = 0;
};

}  // namespace game
