#include "packages/character/CharacterIK.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterVisuals.h"
#include "packages/character/Inventory.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"
#include "packages/character/Weapon.h"

namespace character {

using engine::HumanBone;
using engine::Quat;
using engine::Vec3;

QW_COMPONENT(CharacterIK) {
    type.Field("instantMove", &CharacterIK::instantMove)
        .Field("lookAtWeight", &CharacterIK::lookAtWeight)
        .Field("bodyWeight", &CharacterIK::bodyWeight)
        .Field("headWeight", &CharacterIK::headWeight)
        .Field("armWeight", &CharacterIK::armWeight)
        .Field("maxYaw", &CharacterIK::maxYaw)
        .Field("maxPitch", &CharacterIK::maxPitch)
        .Field("smoothing", &CharacterIK::smoothing)
        .Field("lookAtTarget", &CharacterIK::lookAtTarget)
        .Op("SetInstantMove", &CharacterIK::SetInstantMove);
}

void CharacterIK::OnLive() { haveDirection_ = false; }

Vec3 CharacterIK::TargetDirection() const {
    const engine::Transform& t = transform();
    const Vec3 eye = t.position() + Vec3(0, 1.6f, 0);
    Vec3 to(0);
    if (auto* c = Cached(controller_, entity()); c && c->HasCamera())
        to = c->AimPoint() - eye;
    else if (engine::Entity* target = lookAtTarget.Get()) to = target->transform().position() + Vec3(0, 1.4f, 0) - eye;
    if (glm::length(to) < 0.3f || !Finite(to)) return t.forward();
    // Held within what a neck and a waist can do; beyond it the body turns instead.
    const float heading = YawOf(t.rotation());
    const float yaw = heading + std::clamp(DeltaAngle(heading, YawOfDirection(to)), -maxYaw, maxYaw);
    const float pitch = std::clamp(PitchOfDirection(to), -maxPitch, maxPitch);
    return ViewRotationOf(yaw, pitch) * engine::kForward;
}

namespace {
// How far below level a rifle at the low ready points: down by about 30 degrees.
constexpr float kLowReadyDrop = 0.55f;
}  // namespace

namespace {

// Two-bone reach: the upper arm and the forearm turned so the hand comes to `target`, the
// elbow bending towards `pole`. Bones hang along their -Y.
void Reach(engine::Transform* upper, engine::Transform* lower, engine::Transform* hand, Vec3 target, Vec3 pole) {
    if (!upper || !lower || !hand) return;
    const Vec3 s = upper->position();
    const float l1 = glm::length(lower->localPosition()), l2 = glm::length(hand->localPosition());
    Vec3 d = target - s;
    const float len = glm::length(d);
    if (len < 1e-4f || l1 < 1e-4f || l2 < 1e-4f) return;
    const Vec3 dir = d / len;
    const float reach = std::clamp(len, std::abs(l1 - l2) + 1e-3f, (l1 + l2) * 0.999f);
    const float cosA = std::clamp((l1 * l1 + reach * reach - l2 * l2) / (2 * l1 * reach), -1.f, 1.f);
    Vec3 side = pole - dir * glm::dot(pole, dir);
    if (glm::length(side) < 1e-4f) side = std::abs(dir.y) < 0.9f ? Vec3(0, -1, 0) : Vec3(1, 0, 0);
    side = glm::normalize(side);
    const Vec3 upperDir = dir * cosA + side * std::sqrt(std::max(0.f, 1 - cosA * cosA));
    const Vec3 elbow = s + upperDir * l1;
    const Vec3 foreDir = glm::normalize(s + dir * reach - elbow);
    auto point = [](engine::Transform* t, const Vec3& want) {
        const Vec3 along = t->rotation() * Vec3(0, -1, 0);
        t->SetRotation(glm::rotation(along, want) * t->rotation());
    };
    point(upper, upperDir);
    point(lower, foreDir);
}

// The hand turned so what it holds (its +Z runs along the hand's -Y) points along `aim`,
// top up.
void HoldAlong(engine::Transform* hand, const Vec3& aim) {
    if (!hand) return;
    Vec3 up = engine::kUp - aim * glm::dot(engine::kUp, aim);
    if (glm::length(up) < 1e-3f) up = engine::kForward;
    up = glm::normalize(up);
    const Vec3 y = -aim, z = up, x = glm::cross(y, z);
    hand->SetRotation(glm::quat_cast(glm::mat3(x, y, z)));
}

}  // namespace

void CharacterIK::AimArms(engine::Animator* a, const Vec3& aim) {
    const auto* inv = Cached(inventory_, entity());
    const Weapon* w = inv ? inv->CurrentWeapon() : nullptr;
    const bool rifle = w && w->kind == WeaponKind::AssaultRifle;
    engine::Transform* rUpper = Anim::BoneTransform(a, HumanBone::RightUpperArm);
    engine::Transform* rLower = Anim::BoneTransform(a, HumanBone::RightLowerArm);
    engine::Transform* rHand = Anim::BoneTransform(a, HumanBone::RightHand);
    if (!rUpper || !rLower || !rHand) return;
    const float heading = YawOf(transform().rotation());
    const Vec3 right = YawRotation(heading) * engine::kRight;
    const Vec3 down(0, -1, 0);
    const Vec3 shoulder = rUpper->position();
    // Where the gun hand goes: a rifle's grip just before the shoulder (the stock against
    // it), a pistol out in front of the chest.
    const Vec3 grip = rifle ? shoulder + aim * 0.3f + down * 0.07f - right * 0.07f
                            : shoulder + aim * 0.48f + down * 0.03f - right * 0.13f;
    Reach(rUpper, rLower, rHand, grip, down + right * 0.8f);
    HoldAlong(rHand, aim);
    engine::Transform* lUpper = Anim::BoneTransform(a, HumanBone::LeftUpperArm);
    engine::Transform* lLower = Anim::BoneTransform(a, HumanBone::LeftLowerArm);
    engine::Transform* lHand = Anim::BoneTransform(a, HumanBone::LeftHand);
    const Vec3 support = rifle ? rHand->position() + aim * 0.3f + down * 0.02f
                               : rHand->position() - right * 0.05f + down * 0.03f;
    Reach(lUpper, lLower, lHand, support, down - right * 0.8f);
    if (lHand) HoldAlong(lHand, aim);
}

bool CharacterIK::CarriesRifle() const {
    auto* c = Cached(controller_, entity());
    if (!c || c->IsDead()) return false;
    const auto* inv = Cached(inventory_, entity());
    const Weapon* w = inv ? inv->CurrentWeapon() : nullptr;
    return w && w->kind == WeaponKind::AssaultRifle;
}

bool CharacterIK::ArmAims() const {
    auto* c = Cached(controller_, entity());
    if (!c || c->IsDead()) return false;
    const auto* inv = Cached(inventory_, entity());
    const Weapon* w = inv ? inv->CurrentWeapon() : nullptr;
    if (!w || w->kind == WeaponKind::Melee) return false;
    return c->aiming || w->TriggerHeld();
}

void CharacterIK::OnAfterFrame() {
    // The visuals solve after their pose; only a character without them gets it here.
    if (visuals_) return;
    if (!visualsLookedFor_) {
        visualsLookedFor_ = true;
        visuals_ = FindInChildren<CharacterVisuals>(true);
        if (visuals_) return;
    }
    Solve(GetEngine().DeltaTime());
}

void CharacterIK::Solve(float dt) {
    const std::uint64_t frame = GetEngine().FrameCount();
    if (frame == solvedFrame_) return;
    solvedFrame_ = frame;
    const Vec3 target = TargetDirection();
    if (instantMove || !haveDirection_) {
        lookDirection_ = target;
        instantMove = false;
        haveDirection_ = true;
    } else {
        const Vec3 blended = glm::mix(lookDirection_, target, Approach(dt, smoothing));
        lookDirection_ = glm::length(blended) > 1e-4f ? glm::normalize(blended) : target;
    }
    auto* c = Cached(controller_, entity());
    if ((c && c->IsDead()) || lookAtWeight <= 0) return;

    engine::Animator* a = animator_.Get();
    if (!a) animator_ = a = Anim::Of(entity());
    const engine::Transform& root = transform();
    const float heading = YawOf(root.rotation());
    const float yawOff = DeltaAngle(heading, YawOfDirection(lookDirection_)) * lookAtWeight;
    const float pitch = PitchOfDirection(lookDirection_) * lookAtWeight;
    // A turn about the world's up axis and a nod about the heading's right axis, shared
    // between the chest and the head; each bone keeps its own pose under it.
    auto turn = [&](float share) {
        const Vec3 right = YawRotation(heading + yawOff * share) * engine::kRight;
        return glm::angleAxis(glm::radians(pitch * share), right) * glm::angleAxis(glm::radians(yawOff * share), engine::kUp);
    };
    if (engine::Transform* chest = Anim::BoneTransform(a, HumanBone::Chest))
        chest->SetRotation(turn(bodyWeight) * chest->rotation());
    if (engine::Transform* head = Anim::BoneTransform(a, HumanBone::Head)) {
        const Quat already = turn(bodyWeight);
        const Quat full = turn(std::min(1.f, bodyWeight + headWeight));
        head->SetRotation(full * glm::inverse(already) * head->rotation());
    }
    // The gun arms: the right hand holds the gun along the look (a rifle shouldered, a
    // pistol at arm's length), the left hand supports it.
    if (armWeight <= 0) return;
    if (ArmAims()) {
        AimArms(a, lookDirection_);
    } else if (CarriesRifle()) {
        const Vec3 ahead = YawRotation(heading) * engine::kForward;
        AimArms(a, glm::normalize(ahead + Vec3(0, -kLowReadyDrop, 0)));
    }
}

}  // namespace character
