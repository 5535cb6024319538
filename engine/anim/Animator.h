#pragma once
// The animator: runs a controller's state machines (states, timed transitions on
// parameter conditions, exit times) and holds its float, int, bool and trigger parameters.
// There is no skeletal playback: game code asks which state is playing and where, and
// reads the humanoid bones, child objects of the model found by name.
//
// Content:
//   {"type": "Animator", "controller": "anim/Character.json", "speed": 1,
//    "bones": [{"bone": "Head", "path": "Armature/Hips/Spine/Chest/Neck/Head"}]}
// A bone without a binding is the first descendant named like the bone ("Head"); a path
// with '/' is followed from the animator's object.
//
// The state machines advance in OnFrame by the frame's game time (or the unscaled time with
// unscaledTime) times `speed`, so a disabled animator, or one on an inactive object,
// stands still; its parameters can still be set. While a transition runs the current state
// is still the source; GetNextAnimatorStateInfo gives the destination. A running
// transition is not interrupted by others; Play and CrossFade replace it.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Handle.h"

namespace engine {

class Entity;
class Transform;

enum class HumanBone {
    Hips, Spine, Chest, UpperChest, Neck, Head, Jaw, LeftEye, RightEye,
    LeftShoulder, LeftUpperArm, LeftLowerArm, LeftHand,
    RightShoulder, RightUpperArm, RightLowerArm, RightHand,
    LeftUpperLeg, LeftLowerLeg, LeftFoot, LeftToes,
    RightUpperLeg, RightLowerLeg, RightFoot, RightToes,
    LastBone
};
const char* HumanBoneName(HumanBone bone);
// The bone of a name ("Head"); false when no bone has it.
bool HumanBoneFromName(std::string_view name, HumanBone& out);

struct HumanBoneBinding {
    std::string bone;  // a HumanBone name
    std::string path;  // the child object's name, or a path below the animator's object
    static void Describe(RecordBuilder<HumanBoneBinding>& r) {
        r.Field("bone", &HumanBoneBinding::bone).Field("path", &HumanBoneBinding::path);
    }
};

struct AnimatorStateInfo {
    std::string fullName;  // "Locomotion.Idle"; empty when there is no such state
    std::string shortName;
    int fullPathHash = 0;
    int shortNameHash = 0;
    float normalizedTime = 0;  // time in the state over its length (goes past 1 as a loop repeats)
    float length = 0;
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view name) const { return !fullName.empty() && (name == fullName || name == shortName); }
};

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1;
    bool unscaledTime = false;
    std::vector<HumanBoneBinding> bones;

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    // Replaces the controller; parameters take their defaults, each layer its default state.
    void SetController(std::shared_ptr<AnimatorController> c);

    // Parameters by name or by id (StringToHash of the name). A name the controller does
    // not have, or of another type, is a logged warning (once per name) and does nothing.
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    // Moves the value towards `value` like a critically damped spring that gets there in
    // about `dampTime` seconds, never overshooting; a dampTime of 0 sets it at once.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    void SetFloat(int id, float value, float dampTime, float deltaTime);
    bool GetBool(std::string_view name) const;
    bool GetBool(int id) const;
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    bool HasParameter(int id) const;

    // Switches the layer to the state at once (by full name, or a short name that only one
    // state of the layer has), from `normalizedTime`. An unknown name is a logged warning.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    void PlayState(const std::string& stateName) { Play(stateName); }
    // Starts a transition of `duration` seconds to the state.
    void CrossFade(std::string_view stateName, float duration, int layer = 0);

    int layerCount() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    std::string GetCurrentStateName(int layer = 0) const { return GetCurrentAnimatorStateInfo(layer).fullName; }
    bool IsInTransition(int layer) const;

    // The bone's transform, or null when the model has no such object.
    Transform* Bone(HumanBone bone);

    // Advances the state machines by `dt` seconds (before `speed`); OnFrame calls this.
    void Advance(float dt);

    void OnCreate() override;
    void OnFrame() override;

private:
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of the damped follow
    };
    struct LayerState {
        int state = -1;
        float time = 0;  // seconds in the state
        bool inTransition = false;
        int next = -1;
        float nextTime = 0;
        float elapsed = 0, duration = 0;
    };

    // The value of a parameter of that type, or null (with a warning naming `name`, or the
    // id when no name is known).
    const ParamValue* Find(int id, std::string_view name, AnimatorParameterType type) const;
    ParamValue* Find(int id, std::string_view name, AnimatorParameterType type) {
        return const_cast<ParamValue*>(static_cast<const Animator*>(this)->Find(id, name, type));
    }
    void SetFloatValue(int id, std::string_view name, float value, float dampTime, float deltaTime, bool damped);
    float Normalized(const AnimatorStateDef& s, float time) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t, const AnimatorStateDef& s, float before, float after) const;
    void Begin(LayerState& ls, const AnimatorTransition& t);
    AnimatorStateInfo Info(int layer, int state, float time) const;
    void WarnOnce(int key, const std::string& text) const;

    std::shared_ptr<AnimatorController> running_;  // the controller the values below belong to
    std::vector<ParamValue> values_;
    std::vector<LayerState> layers_;
    std::array<Ref<Entity>, static_cast<std::size_t>(HumanBone::LastBone)> boneCache_{};
    mutable std::vector<int> warned_;  // ids already warned about, so a per-frame call logs once
};

// The "controller" field: an asset path inside the content folder.
template <>
struct FieldTraits<std::shared_ptr<AnimatorController>> {
    static const char* Kind() { return "animator controller"; }
    static void Load(std::shared_ptr<AnimatorController>& m, const nlohmann::json& j, LoadContext& ctx);
    static void Copy(std::shared_ptr<AnimatorController>& d, const std::shared_ptr<AnimatorController>& s, CopyContext&) { d = s; }
    static nlohmann::json Read(const std::shared_ptr<AnimatorController>& m, PathCursor& c);
};

}  // namespace engine
