#include "game/characters/PedestrianBehaviour.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "game/characters/PedestrianController.h"
#include "game/gameplay/GameplayManager.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/Queries.h"

namespace game {

QW_COMPONENT(PedestrianBehaviour) {
    type.Field("target", &PedestrianBehaviour::target)
        .Field("health", &PedestrianBehaviour::health)
        .Field("deadbody", &PedestrianBehaviour::deadbody)
        .Field("state", &PedestrianBehaviour::state)
        .Field("followTarget", &PedestrianBehaviour::followTarget)
        .Field("approachDistance", &PedestrianBehaviour::approachDistance)
        .Field("lostDistance", &PedestrianBehaviour::lostDistance)
        .Field("speed", &PedestrianBehaviour::speed)
        .Field("attackAnim", &PedestrianBehaviour::attackAnim)
        .Field("dropObject", &PedestrianBehaviour::dropObject)
        .Field("HurtSound", &PedestrianBehaviour::HurtSound)
        .Op("dieInstantly", &PedestrianBehaviour::dieInstantly)
        .Op("enemyRunAway", &PedestrianBehaviour::enemyRunAway)
        .Op("gotHit", &PedestrianBehaviour::gotHit);
}

using engine::Vec3;

void PedestrianBehaviour::OnCreate() {
    authoredHealth_ = health;
    authoredFollowTarget_ = followTarget;
}

void PedestrianBehaviour::OnFirstRun() {
    pdController = Get<PedestrianController>();
    animator = Get<engine::Animator>();
}

void PedestrianBehaviour::OnLive() {
    if (!dead_) return;
    // The spawner's pool hands a dead pedestrian out again: it comes back as a fresh one.
    dead_ = false;
    counted_ = false;
    health = authoredHealth_;
    followTarget = authoredFollowTarget_;
    target = nullptr;
    manager = nullptr;
    attack = true;
    if (PedestrianController* c = pdController.Get()) c->ForgetTarget();
    SetRun(false);
}

void PedestrianBehaviour::OnDormant() {
    // Deactivating the object stops a strike's routine half-way; without this the
    // pedestrian would never be ready to strike again.
    if (!entity().IsLive()) attack = true;
}

// Null until Start has found the controller and the controller has found its animator, so callers
// test the result.
engine::Animator* PedestrianBehaviour::Anim() const {
    const PedestrianController* c = pdController.Get();
    return c ? c->anim.Get() : nullptr;
}

void PedestrianBehaviour::SetRun(bool run) {
    if (engine::Animator* a = Anim()) a->SetBool("run", run);
}

// Turns about the vertical axis only, so a higher or lower point causes no tilt. The angle is
// measured from +z: a point straight along +z gives 0 degrees, one along +x gives 90.
void PedestrianBehaviour::FaceFlat(const Vec3& point) {
    const Vec3 pos = transform().position();
    const Vec3 to(point.x - pos.x, 0, point.z - pos.z);
    if (glm::length(to) < 1e-5f) return;  // on the spot: no direction to face
    transform().SetRotation(engine::QuatFromEuler({0, glm::degrees(std::atan2(to.x, to.z)), 0}));
}

void PedestrianBehaviour::OnFrame() {
    // Animator culling: off-screen pedestrians skip their animation, except while a
    // strike is not under way.
    if (engine::Animator* a = animator.Get()) {
        if (const engine::Camera* cam = engine::Camera::Main(GetEngine())) {
            const Vec3 v = cam->WorldToViewportPoint(transform().position());
            const bool inView = v.x > -0.5f && v.x < 1.f && v.y > -0.5f && v.y < 1.f && v.z > -0.5f;
            const bool want = attack || inView;
            if (a->enabled() != want) a->SetEnabled(want);
        }
    }

    if (!followTarget || !target) return;
    if (character::OutOfPlay(target.Get())) {
        // Nobody left to chase or flee from: back to walking, as when the target is lost.
        if (PedestrianController* c = pdController.Get()) c->allowWalk = true;
        followTarget = false;
        SetRun(false);
        return;
    }
    const Vec3 pos = transform().position();
    const Vec3 tp = target->transform().position();
    const float distance = glm::length(tp - pos);
    targetPos = Vec3(tp.x, pos.y, tp.z);

    if (state == States::attacker) {
        if (distance > approachDistance && attack) {
            SetRun(true);
            FaceFlat(targetPos);
            // Never into the target, a bench or a pole: moved by hand, the body would pass
            // through whatever it is put into.
            transform().SetPosition(character::WalkTowards(entity(), pos, targetPos, speed * GetEngine().DeltaTime(), &slideSide_));
        }
        if (distance <= approachDistance) {
            SetRun(false);
            if (attack) StartRoutine(attacking());
        }
    }
    if (state == States::innocent && distance < lostDistance) {
        SetRun(true);
        enemyRunAway();
    }
    if (distance >= lostDistance) {
        if (PedestrianController* c = pdController.Get()) c->allowWalk = true;
        followTarget = false;
        SetRun(false);
    }
}

void PedestrianBehaviour::enemyRunAway() {
    const Vec3 pos = transform().position();
    FaceFlat(pos - (targetPos - pos));
    const float step = speed * GetEngine().DeltaTime();
    transform().SetPosition(character::WalkTowards(entity(), pos, pos + transform().forward() * step, step, &slideSide_));
}

engine::Routine PedestrianBehaviour::attacking() {
    attack = false;
    co_await engine::Wait(0.5f);
    // The strike lands wherever the target went meanwhile, unless it died meanwhile.
    if (engine::Entity* t = target.Get(); t && !character::OutOfPlay(t)) {
        if (engine::Animator* a = Anim(); a && !attackAnim.empty()) a->Play(attackAnim);
        if (auto* h = t->FindInParents<character::CharacterHealth>())
            h->Damage(10, engine::kForward, engine::kForward, 0, &entity());
    }
    co_await engine::Wait(2.f);
    attack = true;
}

void PedestrianBehaviour::gotHit(int damage) {
    if (dead_) return;
    if (PedestrianController* c = pdController.Get()) {
        if (!target) target = c->target;
        if (!manager) manager = c->manager;
    }
    engine::Log::Info("Damage : " + std::to_string(damage));
    if (health <= 0) {
        Die();
        return;
    }
    health -= damage;
    if (engine::Animator* a = Anim()) a->Play("Hurt");
    if (HurtSound)
        if (auto* source = Get<engine::AudioSource>()) source->PlayOnce(HurtSound, 1.f);
}

void PedestrianBehaviour::dieInstantly() {
    if (dead_) return;
    Die();
}

void PedestrianBehaviour::Die() {
    dead_ = true;
    engine::Engine& e = GetEngine();
    const Vec3 pos = transform().position();
    if (engine::Entity* drop = dropObject.Get()) e.Copy(drop, pos, drop->transform().rotation());
    if (engine::Entity* body = deadbody.Get()) e.Copy(body, pos, transform().rotation());
    // Held across the deactivation: the manager may be all that is left to report to.
    engine::Ref<GameplayManager> reportTo = manager;
    entity().SetLive(false);
    if (GameplayManager* m = reportTo.Get()) {
        counted_ = true;
        m->targetKilled(&entity());
    }
}

}  // namespace game
