/*
 * Turns a hit position into a damage multiplier by measuring the distance to the listed bones of
 * the hit object's animator and keeping the nearest. The list comes from the registered field or
 * from SetEntries, and the lookup only reads it, so nothing carries over from one call to the
 * next. Each bone measured is logged, and so is the winner.
 */
#include "game/characters/BodyPartHitPointDetect.h"

#include <cstdio>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace game {

namespace {
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
std::string Vec(const engine::Vec3& v) {
    char buf[96];
    // Three very large floats can need more than 96 characters; snprintf then cuts the text short
    // but still terminates it.
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}
}  // namespace

void BodyPartHitPointDetect::Register(engine::TypeBuilder<BodyPartHitPointDetect>& type) {
    type.Field("m_BodyPartMultiplier", &BodyPartHitPointDetect::m_BodyPartMultiplier);
}

QW_COMPONENT(BodyPartHitPointDetect) { BodyPartHitPointDetect::Register(type); }

float BodyPartHitPointDetect::GetDamageMultiplierToClosestBodyPart(const engine::Vec3& positionHit,
                                                                   engine::Entity* gameObjectHit) const {
    engine::Animator* animator = gameObjectHit ? gameObjectHit->Get<engine::Animator>() : nullptr;
    if (!animator) return 1;
    // Doubles as the reach: the comparison below is strict, so a bone exactly 100 units away is
    // not chosen. With distances 0.4, 0.25 and 0.25, best goes 100, 0.4, 0.25 and the second entry
    // stays closest.
    float best = 100;
    const BodyPartMultiplier* closest = nullptr;
    for (const BodyPartMultiplier& entry : m_BodyPartMultiplier) {
        engine::Transform* bone = animator->Bone(entry.m_BodyPartHitPoint);
        if (!bone) continue;  // the model has no such bone: it cannot be the one hit
        const engine::Vec3 bonePos = bone->position();
        const float distance = glm::length(positionHit - bonePos);
        const char* name = engine::HumanBoneName(entry.m_BodyPartHitPoint);
        engine::Log::Info("Hit position: " + Vec(positionHit) + ", Bone position: " + Vec(bonePos) +
                          ", Bone name: " + name + ", Distance: " + Num(distance));
        if (distance < best) {
            best = distance;
            closest = &entry;
        }
    }
    if (!closest) return 1;
    engine::Log::Info("Closest bone is " + Num(best) + " away from hit point, bone name " +
                      engine::HumanBoneName(closest->m_BodyPartHitPoint));
    return closest->m_BodyPartHitMultiplier;
}

}  // namespace game
