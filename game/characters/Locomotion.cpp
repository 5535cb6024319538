#include "game/characters/Locomotion.h"

#include "engine/core/Engine.h"

namespace game {

Locomotion::Locomotion(engine::Animator* animator)
    : m_Animator(animator),
      m_SpeedId(engine::Animator::StringToHash("Speed")),
      m_AgularSpeedId(engine::Animator::StringToHash("AngularSpeed")),
      m_DirectionId(engine::Animator::StringToHash("Direction")) {}

void Locomotion::Do(float speed, float direction) {
    engine::Animator* animator = m_Animator.Get();
    if (!animator) return;
    const engine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    const bool inTransition = animator->IsInTransition(0);
    const bool idle = state.fullName == "Locomotion.Idle";
    const bool turningOnSpot = state.fullName == "Locomotion.TurnOnSpot" ||
                               state.fullName == "Locomotion.PlantNTurnLeft" ||
                               state.fullName == "Locomotion.PlantNTurnRight";
    const bool walkRun = state.fullName == "Locomotion.WalkRun";
    const float dt = animator->GetEngine().DeltaTime();

    // A standing pedestrian starts at once; the direction holds still while a turn plays
    // out (a huge damping time), so a planted turn is not pulled around mid-way.
    animator->SetFloat(m_SpeedId, speed, idle ? 0.f : m_SpeedDampTime, dt);
    animator->SetFloat(m_AgularSpeedId, direction / m_DirectionResponseTime,
                       inTransition || walkRun ? m_AnguarSpeedDampTime : 0.f, dt);
    animator->SetFloat(m_DirectionId, direction, inTransition || turningOnSpot ? 1000000.f : 0.f, dt);
}

}  // namespace game
