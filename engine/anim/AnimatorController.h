#pragma once
// An animator controller: the parameters and the state machines an Animator runs, read
// from a JSON asset (content/anim/NAME.json). The format:
//
//   {
//     "parameters": [
//       {"name": "Speed", "type": "float", "default": 0},
//       {"name": "run",   "type": "bool"},
//       {"name": "Mode",  "type": "int", "default": 1},
//       {"name": "Jump",  "type": "trigger"}
//     ],
//     "layers": [{
//       "name": "Base",
//       "default": "Locomotion.Idle",           // optional: else the first state
//       "states": [{"name": "Hurt", "length": 0.6, "loop": false, "speed": 1}],
//       "machines": [{"name": "Locomotion",     // a sub-state machine: its states are
//                     "states": [{"name": "Idle"}, {"name": "WalkRun"}],   // "Locomotion.Idle", ...
//                     "machines": []}],
//       "transitions": [
//         {"from": "Locomotion.Idle", "to": "Locomotion.WalkRun", "duration": 0.25,
//          "conditions": [{"parameter": "Speed", "greater": 0.1}]},
//         {"from": "Hurt", "to": "Locomotion.Idle", "exitTime": 1},
//         {"from": "*", "to": "Hurt", "conditions": [{"parameter": "Jump"}]}
//       ]
//     }]
//   }
//
// A file with a single layer may put "default", "states", "machines" and "transitions" at
// the top instead of "layers". State lengths are in seconds (default 1), "loop" defaults
// to true, "speed" to 1. A transition's "duration" is in seconds (default 0: at once);
// "exitTime" (normalised time of the source state) makes it wait for that point; "from":
// "*" is any state. Conditions, all of which must hold: a float "greater" or "less" than a
// number; an int "greater", "less", "equals" or "notEquals"; a bool "equals" true or
// false; a trigger with no comparison (consumed when the transition starts). A transition
// needs conditions, an exit time or both. Every problem is reported with the file and the
// JSON path.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// The numeric id of a parameter or state name (Animator::StringToHash).
int AnimatorHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int id = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { Greater, Less, Equals, NotEquals, Trigger };

struct AnimatorCondition {
    int parameter = 0;  // index into the parameters
    AnimatorConditionMode mode = AnimatorConditionMode::Greater;
    float threshold = 0;  // floats and ints
    bool flag = false;    // bools (Equals)
};

struct AnimatorTransition {
    int from = -1;  // state index; -1 = any state
    int to = 0;
    float duration = 0;
    bool hasExitTime = false;
    float exitTime = 0;
    bool canTransitionToSelf = false;  // any-state transitions only
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorStateDef {
    std::string fullName;   // "Locomotion.Idle"
    std::string shortName;  // "Idle"
    int fullHash = 0, shortHash = 0;
    float length = 1;
    bool loop = true;
    float speed = 1;
};

struct AnimatorLayerDef {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyState;                  // indices of transitions from any state, file order
    std::vector<std::vector<int>> fromState;    // per state, indices of its transitions, file order
    // A state by full name, or by short name when only one state has it; -1 if none.
    int FindState(std::string_view name) const;
    int FindStateByHash(int hash) const;
};

class AnimatorController {
public:
    static std::shared_ptr<AnimatorController> Load(const std::filesystem::path& file, std::string* error);
    static std::shared_ptr<AnimatorController> FromJson(const std::string& text, const std::string& fileLabel,
                                                        std::string* error);
    static std::shared_ptr<AnimatorController> FromDocument(const nlohmann::json& doc, const std::string& fileLabel,
                                                            std::string* error);

    // The file it came from, and the content path it was loaded by (for inspection).
    const std::string& Source() const { return source_; }
    std::string assetPath;
    const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
    const std::vector<AnimatorLayerDef>& Layers() const { return layers_; }
    int FindParameter(int id) const;  // index, or -1

private:
    std::string source_;
    std::vector<AnimatorParameter> parameters_;
    std::unordered_map<int, int> parameterIndex_;
    std::vector<AnimatorLayerDef> layers_;
};

}  // namespace engine
