/*
 * Turns combat events into HUD feedback: a hit marker when the hero strikes a target, a direction
 * cue and a screen tint when he is hurt, and a health bar. The event handlers start countdowns and
 * show the pictures, and OnFrame runs the countdowns and hides them again. The handlers are
 * connected in OnLive and dropped in OnDormant, so events are followed only in between.
 */
#include "game/gameplay/CombatFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/HudMenuEventListener.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterHooks.h"

namespace game {

namespace {

// A character (alive) or a car: what a hit marker is for. A wall or a corpse is not.
bool IsMarkedTarget(engine::Entity& o) {
    // Health found on the object or a parent settles the matter, so a dead character is not marked
    // even if its tag is in the list below.
    if (auto* h = o.FindInParents<character::CharacterHealth>()) return h->alive;
    for (engine::Entity* at = &o; at; at = at->transform().Parent())
        if (at->tag == "TrafficCar" || at->tag == "PoliceCar" || at->tag == "Civilian" || at->tag == "Enemy") return true;
    return false;
}

// A nearly transparent image is disabled outright, and the enabled state is touched only when it
// changes.
void SetAlpha(engine::UiImage* image, float alpha) {
    if (!image) return;
    image->color.a = alpha;
    if (image->enabled() != (alpha > 0.001f)) image->SetEnabled(alpha > 0.001f);
}

}  // namespace

QW_COMPONENT(CombatFeedback) {
    type.Field("hud", &CombatFeedback::hud)
        .Field("healthFill", &CombatFeedback::healthFill)
        .Field("hitMarker", &CombatFeedback::hitMarker)
        .Field("damageCue", &CombatFeedback::damageCue)
        .Field("hurtTint", &CombatFeedback::hurtTint)
        .Field("hitMarkerTime", &CombatFeedback::hitMarkerTime)
        .Field("cueTime", &CombatFeedback::cueTime)
        .Field("cueRadius", &CombatFeedback::cueRadius)
        .Field("tintTime", &CombatFeedback::tintTime)
        .Field("tintAlpha", &CombatFeedback::tintAlpha)
        .Field("healthShown", &CombatFeedback::healthShown)
        .Field("hitsShown", &CombatFeedback::hitsShown)
        .Field("hurtsShown", &CombatFeedback::hurtsShown)
        .Field("cueAngle", &CombatFeedback::cueAngle);
}

// Looked up afresh on each call through the HUD and its manager; a missing link gives null, which
// the callers take as nothing to do.
engine::Entity* CombatFeedback::Hero() const {
    HudMenuEventListener* h = hud.Get();
    GameplayManager* m = h ? h->manager.Get() : nullptr;
    return m ? m->player.Get() : nullptr;
}

void CombatFeedback::OnLive() {
    damageHook_ = {character::Hooks::BeforeDamage(), [this](const character::DamageEvent& e) { OnDamage(e); }};
    hitscanHook_ = {character::Hooks::HitscanHit(), [this](const character::HitscanHitEvent& e) { OnHitscan(e); }};
    meleeHook_ = {character::Hooks::MeleeHit(), [this](const character::MeleeHitEvent& e) { OnMelee(e); }};
    // Nothing left over from before the HUD was last hidden.
    markerLeft_ = cueLeft_ = tintLeft_ = 0;
    // With the countdowns at zero OnFrame would no longer hide these, so they must be hidden here.
    if (engine::Entity* m = hitMarker.Get()) m->SetLive(false);
    if (engine::UiRect* c = damageCue.Get()) c->entity().SetLive(false);
    SetAlpha(hurtTint.Get(), 0);
}

void CombatFeedback::OnDormant() {
    damageHook_ = {};
    hitscanHook_ = {};
    meleeHook_ = {};
}

// Degrees from the view direction, ignoring height: 0 ahead, 90 right, -90 left. Looking along +z
// with the source at +x, the dot products are 1 and 0, which gives 90. A source straight above or
// a vertical view has no direction on the ground and returns 0, which also avoids normalising a
// zero vector.
float CombatFeedback::CueAngle(const engine::Vec3& forward, const engine::Vec3& heroPos, const engine::Vec3& from) {
    const engine::Vec2 f(forward.x, forward.z), d(from.x - heroPos.x, from.z - heroPos.z);
    if (glm::length(f) < 1e-5f || glm::length(d) < 1e-5f) return 0;
    // The camera's right on the ground is its forward turned a quarter clockwise (seen
    // from above, +x right of +z).
    const engine::Vec2 fn = glm::normalize(f), dn = glm::normalize(d);
    const engine::Vec2 right(fn.y, -fn.x);
    return glm::degrees(std::atan2(glm::dot(dn, right), glm::dot(dn, fn)));
}

void CombatFeedback::OnDamage(const character::DamageEvent& e) {
    engine::Entity* hero = Hero();
    if (!hero || e.damaged != hero) return;
    ++hurtsShown;
    tintLeft_ = tintTime;
    // From the attacker, or, when it is unknown, from where the push came from.
    engine::Vec3 from = e.position - (glm::length(e.force) > 1e-4f ? glm::normalize(e.force) : engine::Vec3(0));
    // A known attacker replaces the estimate above, which steps one unit back against the force,
    // or stays at the hit position when there is hardly any force.
    if (e.attacker) from = e.attacker->transform().position();
    engine::Camera* cam = engine::Camera::Main(GetEngine());
    // The cue is read against the picture on screen, so the camera's direction counts before the
    // hero's own.
    const engine::Vec3 forward = cam ? cam->transform().forward() : hero->transform().forward();
    cueAngle = CueAngle(forward, hero->transform().position(), from);
    if (engine::UiRect* c = damageCue.Get()) {
        const float a = glm::radians(cueAngle);
        // Angle 0 gives (0, cueRadius) and 90 gives (cueRadius, 0). The offset is set once per hit
        // and does not follow later camera turns.
        c->offset = {std::sin(a) * cueRadius, std::cos(a) * cueRadius};
        c->entity().SetLive(true);
        cueLeft_ = cueTime;
    }
}

void CombatFeedback::OnHitscan(const character::HitscanHitEvent& e) {
    engine::Entity* hero = Hero();
    if (hero && e.owner == hero && e.object && IsMarkedTarget(*e.object)) ShowHit();
}

void CombatFeedback::OnMelee(const character::MeleeHitEvent& e) {
    engine::Entity* hero = Hero();
    if (hero && e.owner == hero && e.hit && IsMarkedTarget(e.hit->GetObject())) ShowHit();
}

// A further hit restarts the marker's time instead of adding to it.
void CombatFeedback::ShowHit() {
    ++hitsShown;
    markerLeft_ = hitMarkerTime;
    if (engine::Entity* m = hitMarker.Get()) m->SetLive(true);
}

void CombatFeedback::ShowBar(float share) {
    // The finite check comes first because clamp would let a NaN through.
    healthShown = std::isfinite(share) ? std::clamp(share, 0.f, 1.f) : 0.f;
    engine::UiImage* fill = healthFill.Get();
    if (!fill) return;
    fill->fill = healthShown;
    const engine::Color green{0.24f, 0.86f, 0.42f, 1}, yellow{1.f, 0.82f, 0.25f, 1}, red{1.f, 0.3f, 0.33f, 1};
    // The limits belong to the better colour: 30 of 120 health is 0.25 and still yellow.
    fill->color = healthShown >= 0.5f ? green : healthShown >= 0.25f ? yellow : red;
}

void CombatFeedback::OnFrame() {
    const float dt = GetEngine().DeltaTime();
    if (engine::Entity* hero = Hero())
        if (auto* health = hero->Get<character::CharacterHealth>())
            ShowBar(health->maxHealth > 0 ? health->health / health->maxHealth : 0.f);
    // The time is subtracted inside the condition, so the marker is hidden once, on the frame its
    // countdown runs out.
    if (markerLeft_ > 0 && (markerLeft_ -= dt) <= 0)
        if (engine::Entity* m = hitMarker.Get()) m->SetLive(false);
    if (cueLeft_ > 0 && (cueLeft_ -= dt) <= 0)
        if (engine::UiRect* c = damageCue.Get()) c->entity().SetLive(false);
    if (tintLeft_ > 0) tintLeft_ = std::max(0.f, tintLeft_ - dt);
    // Fades in a straight line: with tintAlpha 0.4 and half of tintTime left, the alpha is 0.2. A
    // tintTime of zero shows no tint and avoids the division.
    SetAlpha(hurtTint.Get(), tintTime > 0 ? tintAlpha * tintLeft_ / tintTime : 0.f);
}

}  // namespace game
