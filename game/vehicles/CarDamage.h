#pragma once
// A car that can be shot to a wreck. Its health is drawn when it starts; smoke, sparks and
// fire come on as the health falls below 75 %, 50 % and 25 % of that; at zero a wreck is
// put in its place and the car itself is switched off far outside the city, with a fresh
// health for when the traffic brings it back. Its final blast is the car's own explosion
// (the character package's, with its radius and force set in the car's template): it
// reaches the people and cars around it, and each car in a chain blows up once.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"

namespace game {

class GameplayManager;

class CarDamage : public engine::Component {
public:
    float health = 10;
    engine::Ref<engine::Entity> smoke;           // optional
    engine::Ref<engine::Entity> spark;           // optional
    engine::Ref<engine::Entity> fire;            // optional
    engine::Ref<engine::Entity> DestroyedModel;  // optional template of the wreck

    static constexpr float kMinHealth = 15, kMaxHealth = 30;
    static constexpr int kMinShot = 2, kMaxShotExclusive = 5;
    // Where a destroyed car waits, out of everyone's way.
    static constexpr float kParkedAway = 50000;

    void OnFirstRun() override;

    // One shot: a whole number from 2 to 4 off the health (not clamped).
    void DecreaseHealth();
    // Shows the effects the health calls for; destroys the car at zero.
    void ProceedForBlast();
    // An explosion: health to 0, then ProceedForBlast.
    void ImmediateBlast();
    // An explosion on a police car: its CarDestroy takes over.
    void ImmediateBlastPoliceCars();

    float savedHealth() const { return HealthSaved; }
    // Sets the health and the full health the percentages are taken of (tools and tests).
    void SetFullHealth(float value) { health = HealthSaved = value; }

private:
    // The car's explosion, if its template gives it one, at the car's place.
    void Blast();

    float HealthSaved = 0;
    bool blowingUp_ = false;
    engine::Ref<GameplayManager> manager;
};

}  // namespace game
