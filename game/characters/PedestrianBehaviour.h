#pragma once
// A pedestrian's reaction to the player: by temperament an attacker turns on whoever hit
// it, runs up and strikes; an innocent one runs away. Every hit hurts; the hit after its
// health ran out, or any explosion, kills it: a dead body takes its place, an optional
// item drops, and the death counts as a mission target once the player had hit it.
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/gameplay/GameplayManager.h"

namespace game {

class PedestrianController;

class PedestrianBehaviour : public engine::Component {
public:
    enum class States : int { attacker = 0, innocent = 1 };

    engine::Ref<engine::Entity> target;    // the character it reacts to
    int health = 10;
    engine::Ref<engine::Entity> deadbody;  // template put in its place on death
    States state = States::attacker;
    bool followTarget = false;                 // reacts to `target` at all
    float approachDistance = 5;                // an attacker strikes at this distance or closer
    float lostDistance = 20;                   // the target is lost at this distance or farther
    float speed = 4;                           // chase and flight speed, units per second
    std::string attackAnim;                    // animator state played for a strike
    engine::Ref<engine::Entity> dropObject;  // optional template dropped on death
    std::shared_ptr<engine::AudioClip> HurtSound;

    void OnCreate() override;
    void OnFirstRun() override;
    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;

    void gotHit(int damage);
    void dieInstantly();
    void enemyRunAway();

    // For tests and the script driver.
    GameplayManager* Manager() const { return manager.Get(); }
    bool ReadyToStrike() const { return attack; }
    const engine::Vec3& TargetPos() const { return targetPos; }
    bool IsDead() const { return dead_; }
    bool KillCounted() const { return counted_; }

private:
    int slideSide_ = 0;  // the way round what holds it up, kept while it lasts
    engine::Routine attacking();
    // Steps 3 of a fatal hit and of an explosion: the drop, the body, gone, reported.
    void Die();
    void FaceFlat(const engine::Vec3& point);
    engine::Animator* Anim() const;
    void SetRun(bool run);

    engine::Ref<GameplayManager> manager;
    engine::Ref<PedestrianController> pdController;
    bool attack = true;
    engine::Vec3 targetPos{0, 0, 0};
    engine::Ref<engine::Animator> animator;

    // What the pedestrian was authored with, so a pooled one comes back as new.
    int authoredHealth_ = 10;
    bool authoredFollowTarget_ = false;
    bool dead_ = false;
    bool counted_ = false;
};

}  // namespace game
