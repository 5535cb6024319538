#pragma once
// Maps a hit position to a damage multiplier by the nearest listed body bone.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class BodyPartHitPointDetect : public engine::Component {
public:
    struct BodyPartMultiplier {
        engine::HumanBone m_BodyPartHitPoint = engine::HumanBone::Hips;
        float m_BodyPartHitMultiplier = 1;

        engine::HumanBone BodyPartHitPoint() const { return m_BodyPartHitPoint; }
        float BodyPartHitMultiplier() const { return m_BodyPartHitMultiplier; }
        static void Describe(engine::RecordBuilder<BodyPartMultiplier>& r) {
            r.Field("m_BodyPartHitPoint", &BodyPartMultiplier::m_BodyPartHitPoint)
                .Field("m_BodyPartHitMultiplier", &BodyPartMultiplier::m_BodyPartHitMultiplier);
        }
    };

    // The multiplier of the listed bone of `gameObjectHit`'s animator nearest to
    // `positionHit` (the earlier entry on a tie); 1 when no listed bone lies within 100
    // units, the object has no animator, or its model lacks every listed bone.
    float GetDamageMultiplierToClosestBodyPart(const engine::Vec3& positionHit, engine::Entity* gameObjectHit) const;

    const std::vector<BodyPartMultiplier>& Entries() const { return m_BodyPartMultiplier; }
    void SetEntries(std::vector<BodyPartMultiplier> entries) { m_BodyPartMultiplier = std::move(entries); }

    static void Register(engine::TypeBuilder<BodyPartHitPointDetect>& type);

private:
    std::vector<BodyPartMultiplier> m_BodyPartMultiplier;
};

}  // namespace game
