/*
 * Runs a state machine per layer of an AnimatorController for one entity and finds the entities
 * that stand for humanoid bones. Parameters set by callers land in values_, Advance moves each
 * layer's clock and tests transitions against those values, and the Info getters report where a
 * layer stands. The controller field is only a request: OnCreate, Advance, Play and CrossFade
 * compare it with running_ and rebuild the parameter and layer state when they differ. Until then,
 * parameter calls still act on running_. The end of the code loads, writes out and registers the
 * serialised fields.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// Indexed by the numeric value of HumanBone, so the order here must follow the enum exactly.
constexpr const char* kBoneNames[] = {
    "Hips", "Spine", "Chest", "UpperChest", "Neck", "Head", "Jaw", "LeftEye", "RightEye",
    "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand",
    "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
    "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToes",
    "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToes",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(kBoneNames) == static_cast<std::size_t>(HumanBone::LastBone));

const char* TypeWord(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        default: return "trigger";
    }
}

// Keys for the warn-once list that cannot clash with parameter ids of real names.
constexpr int kNoControllerKey = 0x7fff0001;

// Depth-first search that does not test the root itself. A match deep under an earlier child wins
// over a direct child that comes later, and a destroyed child is skipped with its whole subtree.
Entity* FindDescendant(Entity& root, std::string_view name) {
    for (Entity* child : root.transform().Children()) {
        if (child->IsDestroyed()) continue;
        if (child->name == name) return child;
        if (Entity* found = FindDescendant(*child, name)) return found;
    }
    return nullptr;
}

// Walks up the parents. A null entity gives false, and so does the root itself, since the walk
// starts at the parent.
bool IsBelow(const Entity* o, const Entity* root) {
    for (const Entity* p = o ? o->transform().Parent() : nullptr; p; p = p->transform().Parent())
        if (p == root) return true;
    return false;
}
}  // namespace

// Any value past the table, LastBone included, gives an empty string rather than null.
const char* HumanBoneName(HumanBone bone) {
    const auto i = static_cast<std::size_t>(bone);
    return i < std::size(kBoneNames) ? kBoneNames[i] : "";
}

// The match is exact and case-sensitive; when it fails, out keeps its old value.
bool HumanBoneFromName(std::string_view name, HumanBone& out) {
    for (std::size_t i = 0; i < std::size(kBoneNames); ++i)
        if (name == kBoneNames[i]) {
            out = static_cast<HumanBone>(i);
            return true;
        }
    return false;
}

// ---- set-up ------------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    controller = std::move(c);
    // A second shared owner, so the running controller stays alive even if the public field is
    // reset or replaced before the next sync.
    running_ = controller;
    // values_ and layers_ run parallel to Parameters() and Layers() and are indexed with the
    // controller's own indices, so they are always rebuilt together. Values set earlier are lost
    // and each parameter starts from its default.
    values_.clear();
    layers_.clear();
    if (!running_) return;
    for (const auto& p : running_->Parameters()) {
        ParamValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        values_.push_back(v);
    }
    for (const auto& l : running_->Layers()) {
        LayerState ls;
        // A layer without states gets -1, which Advance skips and Info answers with a default
        // result.
        ls.state = l.states.empty() ? -1 : l.defaultState;
        layers_.push_back(ls);
    }
}

void Animator::OnCreate() {
    // Skipped when SetController has already run for this controller, so parameters set before
    // creation keep their values.
    if (controller != running_) SetController(controller);
    for (const auto& b : bones) {
        HumanBone bone;
        if (!HumanBoneFromName(b.bone, bone))
            Log::Warning("Animator on '" + entity().Path() + "': '" + b.bone + "' is not a humanoid bone name");
    }
}

void Animator::OnFrame() { Advance(unscaledTime ? GetEngine().UnscaledDeltaTime() : GetEngine().DeltaTime()); }

void Animator::WarnOnce(int key, const std::string& text) const {
    // warned_ is a plain list of keys already reported. It must be changeable from const getters,
    // because a failed read warns too.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning("Animator on '" + entity().Path() + "': " + text);
}

// ---- parameters --------------------------------------------------------------------------

const Animator::ParamValue* Animator::Find(int id, std::string_view name, AnimatorParameterType type) const {
    // Shared lookup behind the parameter getters and setters: it checks that the parameter exists
    // and has a fitting type, and returns null after one warning otherwise. The pointer leads into
    // values_, so it must not be kept across SetController.
    if (!running_) {
        WarnOnce(kNoControllerKey, "no controller, so no parameters");
        return nullptr;
    }
    const std::string label = name.empty() ? "with id " + std::to_string(id) : "'" + std::string(name) + "'";
    const int index = running_->FindParameter(id);
    if (index < 0) {
        WarnOnce(id, "the controller has no parameter " + label);
        return nullptr;
    }
    const AnimatorParameterType actual = running_->Parameters()[index].type;
    // Triggers are set and read like bools.
    const bool boolLike = (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger) &&
                          (actual == AnimatorParameterType::Bool || actual == AnimatorParameterType::Trigger);
    if (actual != type && !boolLike) {
        // Uses the same key as the missing-parameter warning, so one id gives at most one of the
        // two.
        WarnOnce(id, "parameter " + label + " is a " + TypeWord(actual) + ", not a " + TypeWord(type));
        return nullptr;
    }
    return &values_[index];
}

bool Animator::HasParameter(int id) const { return running_ && running_->FindParameter(id) >= 0; }

// A missing or mistyped parameter reads as 0, as it does for integers, and as false for bools.
float Animator::GetFloat(std::string_view name) const {
    const ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Float);
    return v ? v->f : 0.f;
}
float Animator::GetFloat(int id) const {
    const ParamValue* v = Find(id, {}, AnimatorParameterType::Float);
    return v ? v->f : 0.f;
}
void Animator::SetFloat(std::string_view name, float value) { SetFloatValue(StringToHash(name), name, value, 0, 0, false); }
void Animator::SetFloat(int id, float value) { SetFloatValue(id, {}, value, 0, 0, false); }
void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloatValue(StringToHash(name), name, value, dampTime, deltaTime, true);
}
void Animator::SetFloat(int id, float value, float dampTime, float deltaTime) {
    SetFloatValue(id, {}, value, dampTime, deltaTime, true);
}

void Animator::SetFloatValue(int id, std::string_view name, float target, float dampTime, float dt, bool damped) {
    ParamValue* v = Find(id, name, AnimatorParameterType::Float);
    if (!v) return;
    if (!std::isfinite(target) || (damped && (!std::isfinite(dampTime) || !std::isfinite(dt)))) {
        // The changed key keeps this warning apart from the lookup warnings for the same id, so
        // one does not silence the other.
        WarnOnce(id ^ 0x55aa55aa, "a float parameter was given a value that is not a number; it was ignored");
        return;
    }
    if (!damped || dampTime <= 0) {
        v->f = target;
        // An immediate set drops the spring's speed, so a later damped call starts from rest.
        v->velocity = 0;
        return;
    }
    // No time has passed, so both value and velocity stay as they are.
    if (dt <= 0) return;
    // A critically damped spring (the usual cubic fit of its exponential decay), clamped
    // so that it never passes the target.
    const float current = v->f;
    // Example: from 0 at rest to target 1 with dampTime 0.1 and dt 0.02, omega is 20, x is 0.4 and
    // decay about 0.670. Then change is -1, temp is -0.4, next is 1 - 1.4 * 0.670, about 0.06, and
    // velocity about 5.4. The velocity is kept in the parameter, so later calls speed up from
    // there.
    const float omega = 2.f / dampTime;
    const float x = omega * dt;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (v->velocity + omega * change) * dt;
    v->velocity = (v->velocity - omega * temp) * decay;
    float next = target + (change + temp) * decay;
    // When rising, a value above the target counts as passed; when falling, a value at or below it
    // does. Clearing the velocity stops the spring from carrying on past the target in the next
    // call.
    if ((target - current > 0) == (next > target)) {
        next = target;
        v->velocity = 0;
    }
    v->f = next;
}

bool Animator::GetBool(std::string_view name) const {
    const ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Bool);
    return v && v->b;
}
bool Animator::GetBool(int id) const {
    const ParamValue* v = Find(id, {}, AnimatorParameterType::Bool);
    return v && v->b;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Bool)) v->b = value;
}
void Animator::SetBool(int id, bool value) {
    if (ParamValue* v = Find(id, {}, AnimatorParameterType::Bool)) v->b = value;
}
int Animator::GetInteger(std::string_view name) const {
    const ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Int);
    return v ? v->i : 0;
}
int Animator::GetInteger(int id) const {
    const ParamValue* v = Find(id, {}, AnimatorParameterType::Int);
    return v ? v->i : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Int)) v->i = value;
}
void Animator::SetInteger(int id, int value) {
    if (ParamValue* v = Find(id, {}, AnimatorParameterType::Int)) v->i = value;
}
// The flag stays set across frames until a transition that requires it begins, or until
// ResetTrigger clears it.
void Animator::SetTrigger(std::string_view name) {
    if (ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Trigger)) v->b = true;
}
void Animator::SetTrigger(int id) {
    if (ParamValue* v = Find(id, {}, AnimatorParameterType::Trigger)) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (ParamValue* v = Find(StringToHash(name), name, AnimatorParameterType::Trigger)) v->b = false;
}
void Animator::ResetTrigger(int id) {
    if (ParamValue* v = Find(id, {}, AnimatorParameterType::Trigger)) v->b = false;
}

// ---- states ------------------------------------------------------------------------------

int Animator::layerCount() const { return static_cast<int>(layers_.size()); }

// Converts seconds in a state to lengths played. The result is not wrapped: 3 seconds at speed 1
// in a state of length 2 gives 1.5, that is, halfway through the second loop. A state without
// length counts as finished as soon as any time has passed.
float Animator::Normalized(const AnimatorStateDef& s, float time) const {
    if (s.length <= 0) return time > 0 ? 1.f : 0.f;
    return time * s.speed / s.length;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (controller != running_) SetController(controller);
    if (!running_) {
        WarnOnce(kNoControllerKey, "no controller, so no states to play");
        return;
    }
    if (layer < 0 || layer >= layerCount()) {
        Log::Warning("Animator on '" + entity().Path() + "': there is no layer " + std::to_string(layer));
        return;
    }
    const AnimatorLayerDef& def = running_->Layers()[layer];
    const int s = def.FindState(stateName);
    if (s < 0) {
        Log::Warning("Animator on '" + entity().Path() + "': layer " + std::to_string(layer) + " has no state '" +
                     std::string(stateName) + "'");
        return;
    }
    LayerState& ls = layers_[layer];
    const AnimatorStateDef& st = def.states[s];
    ls.state = s;
    // The inverse of Normalized: a start of 0.5 in a state of length 2 at speed 2 becomes 0.5
    // seconds. Negative starts are raised to 0, and a state without positive speed and length
    // starts at 0.
    ls.time = st.speed > 0 && st.length > 0 ? std::max(normalizedTime, 0.f) * st.length / st.speed : 0.f;
    // A hard switch, so any running transition is abandoned.
    ls.inTransition = false;
    ls.next = -1;
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer) {
    // Written as a negation so that a NaN duration also ends up in Play.
    if (!(duration > 0)) {
        Play(stateName, layer);
        return;
    }
    if (controller != running_) SetController(controller);
    if (!running_ || layer < 0 || layer >= layerCount()) {
        Play(stateName, layer);  // reports what is missing
        return;
    }
    const int s = running_->Layers()[layer].FindState(stateName);
    if (s < 0) {
        // Play fails in the same way and logs the unknown state; the layer is left unchanged.
        Play(stateName, layer);
        return;
    }
    LayerState& ls = layers_[layer];
    // The current state and its time are kept as the source of the fade. If a transition is
    // already running, only its target is replaced and the fade starts again from zero.
    ls.inTransition = true;
    ls.next = s;
    ls.nextTime = 0;
    ls.elapsed = 0;
    ls.duration = duration;
}

// All conditions must hold, and an empty list holds. Triggers are only read here; Begin clears
// them once the transition is really taken.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const ParamValue& v = values_[c.parameter];
        const bool isInt = running_->Parameters()[c.parameter].type == AnimatorParameterType::Int;
        // Integers are widened so that Greater and Less can share one comparison against the float
        // threshold.
        const float value = isInt ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::Greater: ok = value > c.threshold; break;
            case AnimatorConditionMode::Less: ok = value < c.threshold; break;
            case AnimatorConditionMode::Equals:
                ok = running_->Parameters()[c.parameter].type == AnimatorParameterType::Bool ? v.b == c.flag
                                                                                              : v.i == static_cast<int>(c.threshold);
                break;
            case AnimatorConditionMode::NotEquals: ok = v.i != static_cast<int>(c.threshold); break;
            case AnimatorConditionMode::Trigger: ok = v.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, const AnimatorStateDef& s, float before, float after) const {
    if (!t.hasExitTime) return true;
    // A looping state passes an exit time below 1 once per loop; otherwise the point
    // stays reached once passed.
    if (s.loop && t.exitTime < 1) return std::floor(before - t.exitTime) < std::floor(after - t.exitTime);
    return after >= t.exitTime;
}

void Animator::Begin(LayerState& ls, const AnimatorTransition& t) {
    // Only the triggers this transition asked for are used up. values_ is shared by all layers, so
    // a layer handled later in the same Advance no longer sees them.
    for (const AnimatorCondition& c : t.conditions)
        if (c.mode == AnimatorConditionMode::Trigger) values_[c.parameter].b = false;
    // Without a duration the target becomes current at once, and GetNextAnimatorStateInfo never
    // reports it.
    if (t.duration <= 0) {
        ls.state = t.to;
        ls.time = 0;
        ls.inTransition = false;
        ls.next = -1;
        return;
    }
    ls.inTransition = true;
    ls.next = t.to;
    ls.nextTime = 0;
    ls.elapsed = 0;
    ls.duration = t.duration;
}

void Animator::Advance(float dt) {
    if (controller != running_) SetController(controller);
    if (!running_) return;
    dt *= speed;
    // Zero, negative and NaN steps fail the first test and infinite ones the second, so state
    // clocks never run backwards. A speed of 0 therefore pauses everything, transition checks
    // included.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerState& ls = layers_[l];
        const AnimatorLayerDef& def = running_->Layers()[l];
        if (ls.state < 0) continue;
        // While fading, both states keep playing and no transition is tested, so only Play,
        // CrossFade or a new controller can interrupt.
        if (ls.inTransition) {
            ls.time += dt;
            ls.nextTime += dt;
            ls.elapsed += dt;
            // The small tolerance keeps rounding in the summed steps from costing an extra frame.
            if (ls.elapsed >= ls.duration - 1e-5f) {
                ls.state = ls.next;
                // The new state keeps the time it has played during the fade instead of starting
                // over. Its own transitions are first tested in the next Advance.
                ls.time = ls.nextTime;
                ls.inTransition = false;
                ls.next = -1;
            }
            continue;
        }
        const AnimatorStateDef& st = def.states[ls.state];
        // Taken before the clock moves, because ExitTimeReached needs both ends of this step.
        const float before = Normalized(st, ls.time);
        ls.time += dt;
        const float after = Normalized(st, ls.time);
        // Takes the first transition in list order that qualifies and returns at once, since Begin
        // changes the layer's state.
        auto tryList = [&](const std::vector<int>& list, bool anyState) {
            for (int index : list) {
                const AnimatorTransition& t = def.transitions[index];
                // Without this, an any-state transition whose conditions stay true would restart
                // its own target again and again.
                if (anyState && t.to == ls.state && !t.canTransitionToSelf) continue;
                if (!ExitTimeReached(t, st, before, after) || !ConditionsHold(t)) continue;
                Begin(ls, t);
                return true;
            }
            return false;
        };
        // Any-state transitions take precedence, and at most one transition begins per layer in a
        // step.
        if (!tryList(def.anyState, true)) tryList(def.fromState[ls.state], false);
    }
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
    AnimatorStateInfo info;
    // A bad layer or a state of -1 gives a default-constructed result instead of an index out of
    // range.
    if (!running_ || layer < 0 || layer >= layerCount() || state < 0) return info;
    const AnimatorStateDef& s = running_->Layers()[layer].states[state];
    info.fullName = s.fullName;
    info.shortName = s.shortName;
    info.fullPathHash = s.fullHash;
    info.shortNameHash = s.shortHash;
    info.normalizedTime = Normalized(s, time);
    info.length = s.length;
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return Info(layer, layers_[layer].state, layers_[layer].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    // Outside a transition next is -1, so there is nothing to report.
    if (layer < 0 || layer >= layerCount() || !layers_[layer].inTransition) return {};
    return Info(layer, layers_[layer].next, layers_[layer].nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[layer].inTransition;
}

// ---- bones -------------------------------------------------------------------------------

Transform* Animator::Bone(HumanBone bone) {
    const auto index = static_cast<std::size_t>(bone);
    if (index >= boneCache_.size()) return nullptr;
    Entity* self = &entity();
    // A cached entity is used only while it still hangs below this one; if it was moved elsewhere,
    // the search runs again. A changed bones entry has no effect while the cached entity still
    // qualifies.
    if (Entity* cached = boneCache_[index].Get(); cached && IsBelow(cached, self)) return &cached->transform();
    std::string path = HumanBoneName(bone);
    // The bone's own name is the default search term, and the first matching entry in bones
    // replaces it.
    for (const auto& b : bones)
        if (b.bone == path) {
            path = b.path;
            break;
        }
    // A slash marks a path resolved from this entity's transform; a plain name is looked for at
    // any depth.
    Entity* found = path.find('/') != std::string::npos ? self->transform().Find(path) : FindDescendant(*self, path);
    // A failed search stores null, which never counts as a hit, so a bone added later is still
    // found.
    boneCache_[index] = found;
    return found ? &found->transform() : nullptr;
}

// ---- the controller field ----------------------------------------------------------------

void FieldTraits<std::shared_ptr<AnimatorController>>::Load(std::shared_ptr<AnimatorController>& m, const nlohmann::json& j,
                                                            LoadContext& ctx) {
    // Null clears the field. The errors raised before LoadAsset leave the old controller in place,
    // while a failed load leaves the field null.
    if (j.is_null()) {
        m.reset();
        return;
    }
    if (!j.is_string() || j.get<std::string>().empty()) {
        ctx.Error("expected a controller path such as \"anim/Character.json\", got " + JsonKindName(j));
        return;
    }
    const std::string path = j.get<std::string>();
    // Rejects absolute paths, backslashes and any two dots in a row, even inside a file name such
    // as "a..b". The front() call relies on the empty string having been turned away above.
    if (path.find("..") != std::string::npos || path.front() == '/' || path.find('\\') != std::string::npos) {
        ctx.Error("'" + path + "' is not a path inside the content folder");
        return;
    }
    Engine* engine = ctx.GetEngine();
    if (!engine) {
        ctx.Error("animator controllers cannot be loaded here");
        return;
    }
    std::string why;
    m = engine->LoadAsset<AnimatorController>(path, &why);
    if (!m) {
        ctx.Error("controller '" + path + "': " + why);
        return;
    }
    // Remembers the path so that Read can write it back; a path the asset already carries is kept.
    if (m->assetPath.empty()) m->assetPath = path;
}

nlohmann::json FieldTraits<std::shared_ptr<AnimatorController>>::Read(const std::shared_ptr<AnimatorController>& m,
                                                                      PathCursor& c) {
    // A controller without a path is written as its Source() instead, and no controller as null.
    return detail::ReadScalarEnd(m ? nlohmann::json(m->assetPath.empty() ? m->Source() : m->assetPath) : nlohmann::json(nullptr), c);
}

QW_COMPONENT(Animator) {
    // Writing this member does not rebuild any state by itself; the comparison with running_ in
    // the next Advance, Play or CrossFade does that.
    type.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("bones", &Animator::bones)
        .Op("Play", &Animator::PlayState);
}

}  // namespace engine
