/*
 * Builds an AnimatorController from JSON and provides the name and id lookups used on it
 * afterwards. Load and FromJson parse the text and hand it to FromDocument, which lets a Parser
 * write straight into the new controller's parameter list, id index and layers. The order inside
 * the Parser matters: parameters come before layers, and a layer's states before its default and
 * transitions, because later parts refer to earlier ones by name and are stored as indexes.
 * Problems are gathered in the shared LoadContext, whose Push and Pop calls track the JSON path,
 * so one load can report many of them. If any were recorded, the controller is dropped and the
 * caller gets null.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/content/ContentLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {

using nlohmann::json;

// A full name wins over a short one wherever it stands in the list, so a short match is only
// remembered until the loop ends. With "A.Idle" and "B.Idle", the name "Idle" counts two short
// matches and gives -1, while "A.Idle" gives index 0. Adding a top-level "Idle" makes "Idle"
// resolve to that state, since it is then a full name.
int AnimatorLayerDef::FindState(std::string_view name) const {
    int shortMatch = -1, shortCount = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].fullName == name) return static_cast<int>(i);
        if (states[i].shortName == name) {
            shortMatch = static_cast<int>(i);
            ++shortCount;
        }
    }
    return shortCount == 1 ? shortMatch : -1;
}

// Follows the same rule as FindState, but on the hashes stored when the state was parsed: a full
// hash returns at once, and a short hash counts only if exactly one state has it.
int AnimatorLayerDef::FindStateByHash(int hash) const {
    int shortMatch = -1, shortCount = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].fullHash == hash) return static_cast<int>(i);
        if (states[i].shortHash == hash) {
            shortMatch = static_cast<int>(i);
            ++shortCount;
        }
    }
    return shortCount == 1 ? shortMatch : -1;
}

// Maps an id to the parameter's position in the parameter list, or -1 when the controller has no
// such id. The position, not the id, is what conditions store.
int AnimatorController::FindParameter(int id) const {
    auto it = parameterIndex_.find(id);
    return it == parameterIndex_.end() ? -1 : it->second;
}

namespace {

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        default: return "trigger";
    }
}

// Reads one controller document, collecting every problem with its JSON path.
class Parser {
public:
    // Keeps references only, so the context and both containers must outlive the parser. The two
    // containers are filled together: index_ maps a parameter's id to its position in params_.
    Parser(LoadContext& ctx, std::vector<AnimatorParameter>& params, std::unordered_map<int, int>& index)
        : ctx_(ctx), params_(params), index_(index) {}

    // Accepts two shapes: a "layers" list, or a single layer written directly into the top object.
    // Mixing them is an error, because it would be unclear which layer the top-level states belong
    // to.
    void Document(const json& doc, std::vector<AnimatorLayerDef>& layers) {
        if (!doc.is_object()) {
            ctx_.Error("expected an object with \"parameters\" and \"layers\", got " + JsonKindName(doc));
            return;
        }
        // The allowed keys include those of a layer, since the document may itself be one. That is
        // why Layer skips its own key check for the top level, where "parameters" would be
        // reported as unknown.
        Keys(doc, {"parameters", "layers", "name", "default", "states", "machines", "transitions"});
        // Must run before any layer is read: conditions look their parameter up in index_. The
        // order of the keys in the document does not matter, as they are fetched by name.
        if (const json* p = Find(doc, "parameters")) Parameters(*p);
        const bool inline_ = doc.contains("states") || doc.contains("machines") || doc.contains("transitions") ||
                             doc.contains("default");
        if (const json* l = Find(doc, "layers")) {
            if (inline_) {
                ctx_.Error("give either \"layers\" or the states of a single layer at the top, not both");
                return;
            }
            ctx_.Push("layers");
            if (!l->is_array() || l->empty()) {
                ctx_.Error("expected a list of at least one layer, got " + JsonKindName(*l));
            } else {
                for (std::size_t i = 0; i < l->size(); ++i) {
                    ctx_.Push(i);
                    layers.push_back(Layer((*l)[i], false));
                    ctx_.Pop();
                }
            }
            ctx_.Pop();
        } else {
            // A document with neither layers nor states also comes here, and fails in Layer for
            // having no state.
            layers.push_back(Layer(doc, true));
        }
    }

private:
    // Null means the key is absent. A key present with a JSON null gives a valid pointer, so the
    // callers' type checks report it rather than treating it as left out. The pointer leads into
    // the document and is good only while that lives.
    const json* Find(const json& obj, const char* key) {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }

    // Reports keys outside the allowed list, so a misspelled optional key is an error instead of a
    // silently used default. The key is pushed first so that the message points at it.
    void Keys(const json& obj, std::initializer_list<const char*> allowed) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; })) continue;
            std::string list;
            for (const char* k : allowed) list += std::string(list.empty() ? "" : ", ") + k;
            ctx_.Push(it.key());
            ctx_.Error("unknown key (expected one of: " + list + ")");
            ctx_.Pop();
        }
    }

    // Returns true only when a non-empty string was read; otherwise `out` is left as it was. A
    // missing key is an error only if required, reported at the enclosing object since there is no
    // value to point at.
    bool Text(const json& obj, const char* key, std::string& out, bool required) {
        const json* v = Find(obj, key);
        if (!v) {
            if (required) ctx_.Error(std::string("\"") + key + "\" is missing");
            return false;
        }
        ctx_.Push(key);
        const bool ok = v->is_string() && !v->get<std::string>().empty();
        if (ok) out = v->get<std::string>();
        else ctx_.Error("expected a non-empty text, got " + JsonKindName(*v));
        ctx_.Pop();
        return ok;
    }

    // Returns true only when the key is present and valid, which Transitions uses to tell whether
    // an exit time was given. In the other cases `out` keeps the caller's default. The minimum
    // itself is accepted.
    bool Number(const json& obj, const char* key, float& out, float min) {
        const json* v = Find(obj, key);
        if (!v) return false;
        ctx_.Push(key);
        // The finite test is needed besides the minimum: a NaN compares false with `min` and would
        // get through the next line. Integers count as numbers here, so 1 and 1.0 are both fine.
        bool ok = v->is_number() && std::isfinite(v->get<double>());
        if (ok && v->get<double>() < min) ok = false;
        if (ok) out = v->get<float>();
        else ctx_.Error("expected a number of at least " + std::to_string(min) + ", got " + JsonKindName(*v));
        ctx_.Pop();
        return ok;
    }

    bool Flag(const json& obj, const char* key, bool& out) {
        const json* v = Find(obj, key);
        if (!v) return false;
        ctx_.Push(key);
        const bool ok = v->is_boolean();
        if (ok) out = v->get<bool>();
        else ctx_.Error("expected true or false, got " + JsonKindName(*v));
        ctx_.Pop();
        return ok;
    }

    // Each entry is checked as far as possible even after a problem in it, so a bad type and a bad
    // name are reported in the same load. Every early exit has to pop what it pushed, or later
    // errors would carry a wrong path.
    void Parameters(const json& list) {
        ctx_.Push("parameters");
        if (!list.is_array()) {
            ctx_.Error("expected a list of parameters, got " + JsonKindName(list));
            ctx_.Pop();
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx_.Push(i);
            const json& p = list[i];
            if (!p.is_object()) {
                ctx_.Error("expected a parameter {\"name\", \"type\"}, got " + JsonKindName(p));
                ctx_.Pop();
                continue;
            }
            Keys(p, {"name", "type", "default"});
            AnimatorParameter param;
            std::string type;
            // Remembered rather than acted on at once, so the type and default are still checked
            // when the name is bad.
            const bool named = Text(p, "name", param.name, true);
            if (Text(p, "type", type, true)) {
                if (type == "float") param.type = AnimatorParameterType::Float;
                else if (type == "int") param.type = AnimatorParameterType::Int;
                else if (type == "bool") param.type = AnimatorParameterType::Bool;
                else if (type == "trigger") param.type = AnimatorParameterType::Trigger;
                else {
                    ctx_.Push("type");
                    ctx_.Error("'" + type + "' is not a parameter type (float, int, bool or trigger)");
                    ctx_.Pop();
                    // An empty type makes the default below be skipped, as there is no known kind
                    // to check it against. The parameter is still registered, so conditions that
                    // use it are not reported as naming an unknown one.
                    type.clear();
                }
            }
            if (const json* d = Find(p, "default"); d && !type.empty()) {
                ctx_.Push("default");
                switch (param.type) {
                    case AnimatorParameterType::Float:
                        if (d->is_number()) param.defaultFloat = d->get<float>();
                        else ctx_.Error("expected a number, got " + JsonKindName(*d));
                        break;
                    case AnimatorParameterType::Int:
                        // Stricter than the float case: 2 is accepted but 2.0 is not, because the
                        // JSON library keeps it as a floating-point number.
                        if (d->is_number_integer()) param.defaultInt = d->get<int>();
                        else ctx_.Error("expected an integer, got " + JsonKindName(*d));
                        break;
                    case AnimatorParameterType::Bool:
                        if (d->is_boolean()) param.defaultBool = d->get<bool>();
                        else ctx_.Error("expected true or false, got " + JsonKindName(*d));
                        break;
                    case AnimatorParameterType::Trigger: ctx_.Error("a trigger has no default"); break;
                }
                ctx_.Pop();
            }
            if (named) {
                param.id = AnimatorHash(param.name);
                // Compares ids, not names, because lookups go by id: two different names with one
                // hash could not be told apart. The message says which of the two cases it is.
                auto same = std::find_if(params_.begin(), params_.end(), [&](const AnimatorParameter& q) { return q.id == param.id; });
                if (same != params_.end()) {
                    ctx_.Error(same->name == param.name ? "a second parameter named '" + param.name + "'"
                                                        : "'" + param.name + "' has the same id as '" + same->name +
                                                              "'; rename one of them");
                } else {
                    // Must come before the push_back, while the size is still the position the new
                    // entry will take: the third parameter gets 2.
                    index_[param.id] = static_cast<int>(params_.size());
                    params_.push_back(param);
                }
            }
            ctx_.Pop();
        }
        ctx_.Pop();
    }

    // Flattens nested machines into the one list of the layer, calling itself with a longer
    // prefix. A state "Idle" in a machine "Locomotion" is read with the prefix "Locomotion." and
    // stored as "Locomotion.Idle". States directly in an object come before those of its machines,
    // which fixes their indexes.
    void States(const json& obj, const std::string& prefix, AnimatorLayerDef& layer) {
        if (const json* list = Find(obj, "states")) {
            ctx_.Push("states");
            if (!list->is_array()) ctx_.Error("expected a list of states, got " + JsonKindName(*list));
            else
                for (std::size_t i = 0; i < list->size(); ++i) {
                    ctx_.Push(i);
                    State((*list)[i], prefix, layer);
                    ctx_.Pop();
                }
            ctx_.Pop();
        }
        if (const json* list = Find(obj, "machines")) {
            ctx_.Push("machines");
            if (!list->is_array()) ctx_.Error("expected a list of sub-state machines, got " + JsonKindName(*list));
            else
                for (std::size_t i = 0; i < list->size(); ++i) {
                    ctx_.Push(i);
                    const json& m = (*list)[i];
                    std::string name;
                    if (!m.is_object()) {
                        ctx_.Error("expected a sub-state machine {\"name\", \"states\"}, got " + JsonKindName(m));
                    } else {
                        // Transitions and a default are not allowed inside a machine; they belong
                        // to the layer and name their states from there.
                        Keys(m, {"name", "states", "machines"});
                        // Without a usable name no prefix can be formed, so the machine's states
                        // are not read at all.
                        if (Text(m, "name", name, true) && ValidName(name)) States(m, prefix + name + ".", layer);
                    }
                    ctx_.Pop();
                }
            ctx_.Pop();
        }
    }

    // Keeps full names unambiguous: a state called "A.B" could not be told from state "B" in
    // machine "A". The name "*" is reserved for "from any state" in transitions.
    bool ValidName(const std::string& name) {
        if (name.find('.') == std::string::npos && name != "*") return true;
        ctx_.Push("name");
        ctx_.Error("'" + name + "': names may not contain '.' (it joins machine and state names) or be '*'");
        ctx_.Pop();
        return false;
    }

    // A bad name drops the state, since nothing could refer to it. A bad length, loop or speed is
    // reported but the state is kept, so transitions to it do not cause further errors. Zero is
    // accepted for length and speed, negative values are not.
    void State(const json& s, const std::string& prefix, AnimatorLayerDef& layer) {
        if (!s.is_object()) {
            ctx_.Error("expected a state {\"name\"}, got " + JsonKindName(s));
            return;
        }
        Keys(s, {"name", "length", "loop", "speed"});
        AnimatorStateDef def;
        std::string name;
        if (!Text(s, "name", name, true) || !ValidName(name)) return;
        def.shortName = name;
        def.fullName = prefix + name;
        def.fullHash = AnimatorHash(def.fullName);
        def.shortHash = AnimatorHash(def.shortName);
        Number(s, "length", def.length, 0);
        Flag(s, "loop", def.loop);
        Number(s, "speed", def.speed, 0);
        // Only full names must be unique in the layer. Two machines may each have an "Idle"; the
        // short name then stops resolving in FindState.
        for (const auto& other : layer.states)
            if (other.fullName == def.fullName) {
                ctx_.Error("a second state named '" + def.fullName + "' in this layer");
                return;
            }
        layer.states.push_back(def);
    }

    // Resolves a state name to its index, with two special results: -1 for "*" where that is
    // allowed, and -2 for a problem already reported. Callers must keep these apart, as only -2 is
    // a failure. The layer's states must all have been read by now.
    int StateRef(const json& t, const char* key, const AnimatorLayerDef& layer, bool allowAny) {
        std::string name;
        if (!Text(t, key, name, true)) return -2;
        if (allowAny && name == "*") return -1;
        const int s = layer.FindState(name);
        // An ambiguous short name ends here as well as an unknown one, hence the hint to use the
        // full name.
        if (s < 0) {
            ctx_.Push(key);
            ctx_.Error("no state named '" + name + "' in this layer (use the full name, such as \"Machine.State\")");
            ctx_.Pop();
            return -2;
        }
        return s;
    }

    // Turns one condition into a parameter index, a mode and a value to compare with. The
    // parameter's type decides which comparisons are allowed, so nothing can be checked until the
    // name is resolved.
    void Condition(const json& c, AnimatorTransition& t) {
        if (!c.is_object()) {
            ctx_.Error("expected a condition {\"parameter\", ...}, got " + JsonKindName(c));
            return;
        }
        Keys(c, {"parameter", "greater", "less", "equals", "notEquals"});
        std::string name;
        if (!Text(c, "parameter", name, true)) return;
        const auto it = index_.find(AnimatorHash(name));
        // The name is compared too, because an undeclared name could share its hash with a
        // declared one and would bind to the wrong parameter.
        if (it == index_.end() || params_[it->second].name != name) {
            ctx_.Push("parameter");
            ctx_.Error("no parameter named '" + name + "'");
            ctx_.Pop();
            return;
        }
        const AnimatorParameter& p = params_[it->second];
        AnimatorCondition cond;
        cond.parameter = it->second;
        // This array and the next run in parallel: the key at position k selects the mode at
        // position k.
        const char* keys[] = {"greater", "less", "equals", "notEquals"};
        const AnimatorConditionMode modes[] = {AnimatorConditionMode::Greater, AnimatorConditionMode::Less,
                                               AnimatorConditionMode::Equals, AnimatorConditionMode::NotEquals};
        int given = 0;
        // Goes through all four keys instead of stopping at the first, so that `given` can reveal
        // a condition with more than one comparison.
        for (int k = 0; k < 4; ++k) {
            const json* v = Find(c, keys[k]);
            if (!v) continue;
            ++given;
            cond.mode = modes[k];
            ctx_.Push(keys[k]);
            const bool isFloat = p.type == AnimatorParameterType::Float, isInt = p.type == AnimatorParameterType::Int;
            const bool isBool = p.type == AnimatorParameterType::Bool;
            if (p.type == AnimatorParameterType::Trigger) {
                ctx_.Error("'" + name + "' is a trigger: it takes no comparison");
            } else if (isBool) {
                // A bool is tested for false with "equals": false; "notEquals" is refused even
                // though it could say the same.
                if (cond.mode != AnimatorConditionMode::Equals) ctx_.Error("a bool parameter takes only \"equals\": true or false");
                else if (!v->is_boolean()) ctx_.Error("expected true or false, got " + JsonKindName(*v));
                else cond.flag = v->get<bool>();
            } else if (isFloat && (cond.mode == AnimatorConditionMode::Equals || cond.mode == AnimatorConditionMode::NotEquals)) {
                ctx_.Error("a float parameter takes only \"greater\" or \"less\"");
            } else if (isInt && !v->is_number_integer()) {
                ctx_.Error("expected an integer, got " + JsonKindName(*v));
            } else if (!v->is_number()) {
                ctx_.Error("expected a number, got " + JsonKindName(*v));
            } else {
                cond.threshold = v->get<float>();
            }
            ctx_.Pop();
        }
        if (given > 1) ctx_.Error("give one comparison per condition");
        // For a trigger, having no comparison is the correct form: {"parameter": "Jump"} alone
        // gets the Trigger mode. Other types need something to be compared with.
        if (given == 0) {
            if (p.type == AnimatorParameterType::Trigger) cond.mode = AnimatorConditionMode::Trigger;
            else ctx_.Error(std::string("'") + name + "' is a " + TypeName(p.type) +
                            " parameter: say \"greater\", \"less\" or \"equals\" what");
        }
        // Added even if its comparison was wrong, so that Transitions does not also complain about
        // a transition without conditions. The recorded error already rules out the controller
        // being returned.
        t.conditions.push_back(cond);
    }

    // Stores each valid transition once in the layer and files its index under its source state,
    // or under anyState for "*". The index lists keep document order.
    void Transitions(const json& obj, AnimatorLayerDef& layer) {
        // Done before the early returns, so a layer without transitions still has one empty list
        // per state and can be indexed by any state.
        layer.fromState.assign(layer.states.size(), {});
        const json* list = Find(obj, "transitions");
        if (!list) return;
        ctx_.Push("transitions");
        if (!list->is_array()) {
            ctx_.Error("expected a list of transitions, got " + JsonKindName(*list));
            ctx_.Pop();
            return;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            ctx_.Push(i);
            const json& t = (*list)[i];
            if (!t.is_object()) {
                ctx_.Error("expected a transition {\"from\", \"to\"}, got " + JsonKindName(t));
                ctx_.Pop();
                continue;
            }
            Keys(t, {"from", "to", "duration", "exitTime", "canTransitionToSelf", "conditions"});
            AnimatorTransition tr;
            const int from = StateRef(t, "from", layer, true);
            const int to = StateRef(t, "to", layer, false);
            Number(t, "duration", tr.duration, 0);
            // An exit time of 0 still counts as given; the flag depends on the key being present
            // and valid, not on its value.
            tr.hasExitTime = Number(t, "exitTime", tr.exitTime, 0);
            Flag(t, "canTransitionToSelf", tr.canTransitionToSelf);
            if (const json* conds = Find(t, "conditions")) {
                ctx_.Push("conditions");
                if (!conds->is_array()) ctx_.Error("expected a list of conditions, got " + JsonKindName(*conds));
                else
                    for (std::size_t k = 0; k < conds->size(); ++k) {
                        ctx_.Push(k);
                        Condition((*conds)[k], tr);
                        ctx_.Pop();
                    }
                ctx_.Pop();
            }
            if (tr.conditions.empty() && !tr.hasExitTime)
                ctx_.Error("a transition needs conditions, an \"exitTime\" or both (else it would fire at once, every time)");
            // Lets -1 (any state) through as a source but not as a destination. A transition with
            // an unresolved end is left out, because its -2 would be used as an index below.
            if (from > -2 && to >= 0) {
                tr.from = from;
                tr.to = to;
                // Taken before the push_back, so it is the position the transition is about to
                // get.
                const int index = static_cast<int>(layer.transitions.size());
                layer.transitions.push_back(tr);
                if (from < 0) layer.anyState.push_back(index);
                else layer.fromState[from].push_back(index);
            }
            ctx_.Pop();
        }
        ctx_.Pop();
    }

    // Reads states, then the default, then transitions; the last two resolve names against the
    // finished state list, so a transition may name a state from any machine of the layer.
    AnimatorLayerDef Layer(const json& obj, bool topLevel) {
        AnimatorLayerDef layer;
        if (!obj.is_object()) {
            ctx_.Error("expected a layer {\"states\", \"transitions\"}, got " + JsonKindName(obj));
            return layer;
        }
        if (!topLevel) Keys(obj, {"name", "default", "states", "machines", "transitions"});
        // The name is optional and is not checked for repeats, so several unnamed layers are all
        // called "Base".
        if (!Text(obj, "name", layer.name, false)) layer.name = "Base";
        States(obj, "", layer);
        if (layer.states.empty()) ctx_.Error("a layer needs at least one state");
        // Skipped for a layer without states, where the name could not resolve and would only add
        // a second error. With no "default" key, defaultState keeps its initial value.
        if (obj.contains("default") && !layer.states.empty()) {
            const int s = StateRef(obj, "default", layer, false);
            if (s >= 0) layer.defaultState = s;
        }
        Transitions(obj, layer);
        return layer;
    }

    LoadContext& ctx_;
    std::vector<AnimatorParameter>& params_;
    std::unordered_map<int, int>& index_;
};

// The lambda runs once during static initialization and registers Load as the engine's loader for
// this asset type; the bool exists only to give it a place to run.
const bool kControllerLoaderRegistered = [] {
    Engine::RegisterAssetLoader<AnimatorController>(
        [](const std::filesystem::path& file, std::string* error) { return AnimatorController::Load(file, error); });
    return true;
}();

}  // namespace

// Case matters, and the result may be negative: "a" hashes to 0xE40C292C, which is -468965076 as
// an int. So a negative id is a normal one and cannot stand for "none".
int AnimatorHash(std::string_view name) {
    // FNV-1a: stable across runs and builds, so ids may be kept in code and data.
    std::uint32_t h = 2166136261u;
    // Reading the bytes as unsigned keeps those above 127, as in UTF-8 names, from being
    // sign-extended, which would make the hash depend on whether plain char is signed. The
    // multiplication wraps modulo 2^32, which is well defined for unsigned values.
    for (unsigned char ch : name) {
        h ^= ch;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// The common end of all loading paths. `fileLabel` is stored as the source and names the document
// in errors. `error` may be null, and is not written here on success.
std::shared_ptr<AnimatorController> AnimatorController::FromDocument(const json& doc, const std::string& fileLabel,
                                                                     std::string* error) {
    (void)kControllerLoaderRegistered;
    auto c = std::make_shared<AnimatorController>();
    c->source_ = fileLabel;
    LoadContext ctx(nullptr, fileLabel);
    // The parser fills the new controller in place, so after an error it may be half built;
    // returning null below keeps such a controller from reaching the caller.
    Parser parser(ctx, c->parameters_, c->parameterIndex_);
    parser.Document(doc, c->layers_);
    if (!ctx.Ok()) {
        if (error) *error = content::FormatErrors(ctx);
        return nullptr;
    }
    return c;
}

// A syntax error ends here with null, before any checking of the content; `error` is passed on so
// the parse step can report it.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const std::string& text, const std::string& fileLabel,
                                                                 std::string* error) {
    auto doc = content::ParseJson(text, fileLabel, error);
    if (!doc) return nullptr;
    return FromDocument(*doc, fileLabel, error);
}

// Like FromJson but from disk, with the file's path serving as the label in messages.
std::shared_ptr<AnimatorController> AnimatorController::Load(const std::filesystem::path& file, std::string* error) {
    auto doc = content::ReadJsonFile(file, error);
    if (!doc) return nullptr;
    return FromDocument(*doc, file.string(), error);
}

}  // namespace engine
