#pragma once
// Feeds a walking speed and a turn into a pedestrian's animator, damped so the blend
// between idle, turning on the spot and walking stays smooth. A plain object, owned by the
// PedestrianController that drives it.
#include "engine/anim/Animator.h"
#include "engine/core/Handle.h"

namespace game {

class Locomotion {
public:
    explicit Locomotion(engine::Animator* animator);

    // Sets "Speed", "AngularSpeed" and "Direction" for this frame. `direction` is in
    // degrees of turn wanted.
    void Do(float speed, float direction);

    engine::Ref<engine::Animator> m_Animator;
    int m_SpeedId = 0;
    int m_AgularSpeedId = 0;
    int m_DirectionId = 0;
    float m_SpeedDampTime = 0.1f;
    float m_AnguarSpeedDampTime = 0.25f;
    float m_DirectionResponseTime = 0.2f;
};

}  // namespace game
