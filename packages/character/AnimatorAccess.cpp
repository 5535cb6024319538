/*
 * Puts guards around the animator calls, so callers can drive a character without knowing what its
 * animator offers. Parameter reads and writes go through Has, which covers both a null animator
 * and an absent name; the state and bone calls make their own null check.
 */
#include "packages/character/AnimatorAccess.h"

namespace character {

bool Anim::Has(const engine::Animator* a, std::string_view name) {
    return a && a->HasParameter(engine::Animator::StringToHash(name));
}

engine::Animator* Anim::Of(const engine::Entity& object) {
    if (auto* a = object.Get<engine::Animator>()) return a;
    return object.FindInChildren<engine::Animator>(true);
}

void Anim::SetFloat(engine::Animator* a, std::string_view name, float value) {
    if (Has(a, name)) a->SetFloat(name, value);
}

void Anim::SetFloat(engine::Animator* a, std::string_view name, float value, float dampTime, float dt) {
    if (Has(a, name)) a->SetFloat(name, value, dampTime, dt);
}

float Anim::GetFloat(const engine::Animator* a, std::string_view name) { return Has(a, name) ? a->GetFloat(name) : 0.f; }

void Anim::SetBool(engine::Animator* a, std::string_view name, bool value) {
    if (Has(a, name)) a->SetBool(name, value);
}

bool Anim::GetBool(const engine::Animator* a, std::string_view name) { return Has(a, name) && a->GetBool(name); }

void Anim::SetInteger(engine::Animator* a, std::string_view name, int value) {
    if (Has(a, name)) a->SetInteger(name, value);
}

int Anim::GetInteger(const engine::Animator* a, std::string_view name) { return Has(a, name) ? a->GetInteger(name) : 0; }

// Looks for the state on layer 0 only and drops the request when the controller is unset, has no
// layers or lacks the state, so an unknown name leaves the current animation as it was.
void Anim::Play(engine::Animator* a, std::string_view state) {
    if (!a || !a->controller || state.empty()) return;
    if (a->controller->Layers().empty() || a->controller->Layers()[0].FindState(state) < 0) return;
    a->Play(state);
}

std::string Anim::CurrentState(const engine::Animator* a) { return a ? a->GetCurrentStateName(0) : std::string(); }

float Anim::StateTime(const engine::Animator* a) {
    if (!a) return 0;
    const engine::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    // Turns normalized time into seconds: a 2 s state at normalizedTime 0.5 and speed 2 gives 0.5
    // * 2 / 2 = 0.5 s. A speed of 0 divides by 1 instead.
    return info.normalizedTime * info.length / (info.speed != 0 ? info.speed : 1.f);
}

bool Anim::Enabled(const engine::Animator* a) { return a && a->IsRunning(); }

engine::Transform* Anim::BoneTransform(engine::Animator* a, engine::HumanBone bone) {
    return a ? a->Bone(bone) : nullptr;
}

engine::Entity* Anim::BoneObject(engine::Animator* a, engine::HumanBone bone) {
    engine::Transform* t = BoneTransform(a, bone);
    return t ? &t->GetObject() : nullptr;
}

}  // namespace character
