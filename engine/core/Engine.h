#pragma once
// The runtime: objects and scenes, the frame loop with its time, delayed calls and timed
// routines, templates and assets, and the modules hooked into the frame. One engine runs
// at a time (Engine::Current()); tests make a fresh one per case.
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Subsystem.h"

namespace engine {

struct OperationInfo;
class CopyContext;
class LoadContext;

struct EngineConfig {
    bool headless = true;
    std::uint64_t seed = 0;
    std::filesystem::path contentDir;  // empty: QUELLWICK_CONTENT_DIR, else the source tree's content/
    double fixedStep = 0.02;           // seconds of game time per physics step
    double maxFrameStep = 1.0 / 3.0;   // longest unscaled frame step taken at once
    // A run with nobody to show an error to (the headless game) quits at the first content
    // failure after start-up instead of going on without the scene.
    bool quitOnContentFailure = false;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    const EngineConfig& Config() const { return config_; }
    const std::filesystem::path& ContentDir() const { return contentDir_; }

    // ---- objects ----------------------------------------------------------------------
    // A new, active, empty object: a root of the active scene, or a child of `parent`.
    Entity* CreateObject(std::string name, Entity* parent = nullptr);
    // Deep copy of an object tree (a template or a live object); references inside the
    // tree point at the copies. OnCreate and OnLive of the copy run inside this call.
    Entity* Copy(Entity* original, Entity* parent = nullptr);
    Entity* Copy(Entity* original, const Vec3& position, const Quat& rotation,
                            Entity* parent = nullptr);
    // Deferred to the end of the frame (or `delay` seconds of game time); references read
    // as absent from the moment the destruction takes effect.
    void Destroy(Entity* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    void KeepAcrossLoads(Entity* object);
    // An object that no lookup lists and no scene load unloads (the engine's own helpers).
    Entity* CreateHiddenObject(std::string name);

    // ---- lookups (loaded scenes in load order, then the persistent one) ---------------
    template <class T>
    T* FindFirst(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const;
    Component* FindComponent(const TypeInfo& type, bool includeInactive = false) const;
    std::vector<Component*> FindComponents(const TypeInfo& type, bool includeInactive = false) const;
    Entity* FindTagged(std::string_view tag) const;
    std::vector<Entity*> FindAllTagged(std::string_view tag) const;
    // By name ("Player") or by path from a root ("Menus/MainMenu/Start"); active only.
    Entity* Find(std::string_view nameOrPath) const;
    Entity* FindIncludingInactive(std::string_view nameOrPath) const;
    // Every listed object in tree order; return false from fn to stop.
    void ForEachObject(const std::function<bool(Entity&)>& fn, bool includeInactive = true) const;

    // ---- scenes -----------------------------------------------------------------------
    std::vector<Scene*> LoadedScenes() const;  // not counting the persistent one
    Scene& PersistentScene() { return *persistent_; }
    Scene* ActiveScene() const;
    std::string ActiveSceneName() const;
    // Replaces all loaded scenes at the end of the current frame.
    void LoadScene(const std::string& name);
    // Prepares the scene over the following frames; progress holds at 0.9 while
    // activation is not allowed; the switch happens at the end of a frame.
    std::shared_ptr<SceneLoad> LoadSceneInBackground(const std::string& name);
    // Loads now (outside the frame loop: at start-up and in tests). False on a bad file.
    bool LoadSceneNow(const std::string& name);
    // Builds a scene from JSON text (tests and generated content). False on errors.
    bool LoadSceneFromJson(const std::string& name, const std::string& jsonText, const std::string& fileLabel);
    std::filesystem::path ScenePath(const std::string& name) const;
    // The last error of a scene or template load, for callers that report it.
    const std::string& LastLoadError() const { return lastLoadError_; }
    // Content that could not be built while the game runs (a scene loaded in the
    // background or switched to, or a part a component builds from its own file, such as
    // the city): the first such error, with its file and place, until cleared. The game
    // shows it to the player; the headless game quits on it (quitOnContentFailure).
    void ReportContentFailure(const std::string& message);
    const std::string& ContentFailure() const { return contentFailure_; }
    void ClearContentFailure() { contentFailure_.clear(); }

    // ---- templates and assets ---------------------------------------------------------
    // Template at a resource path ("Menus/MainMenu" -> content/resources/Menus/MainMenu.json),
    // loaded once and cached. Null (with a logged error) when missing or bad.
    Entity* LoadTemplate(const std::string& path);
    Entity* LoadTemplate(const std::string& path, std::vector<std::string>* stack, std::string* error);
    std::filesystem::path ResourcePath(const std::string& path) const;

    template <class A>
    using AssetLoader = std::function<std::shared_ptr<A>(const std::filesystem::path&, std::string* error)>;
    template <class A>
    static void RegisterAssetLoader(AssetLoader<A> loader);
    // Asset by path relative to the content folder, cached by kind and path.
    template <class A>
    std::shared_ptr<A> LoadAsset(const std::string& path, std::string* error = nullptr);

    // ---- frame loop -------------------------------------------------------------------
    void Step(double unscaledDt);
    void RunFrames(int frames, double unscaledDt = 1.0 / 60.0);
    std::uint64_t FrameCount() const { return frameCount_; }
    double Time() const { return time_; }
    double UnscaledTime() const { return unscaledTime_; }
    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // The last frame's unscaled step at full precision (recordings replay it exactly).
    double LastFrameStep() const { return lastFrameStep_; }
    float FixedDeltaTime() const { return static_cast<float>(config_.fixedStep); }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    bool InFixedStep() const { return inFixedStep_; }

    // ---- delayed calls and routines (used through Component) --------------------------
    bool ScheduleCall(Component& c, std::string_view operation, float delay);
    void CancelCallsOf(Component& c, std::string_view operation = {});
    bool HasPendingCall(const Component& c, std::string_view operation) const;
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, RoutineId id);
    void StopRoutines(Component& owner);
    // Calls a registered operation by name now; false (and a logged error) if unknown.
    static bool CallOperation(Component& c, std::string_view operation, std::string_view argument = {});

    // ---- modules ----------------------------------------------------------------------
    template <class S>
    S* AddSubsystem(std::unique_ptr<S> s) {
        S* raw = s.get();
        subsystems_.push_back(std::move(s));
        return raw;
    }
    template <class S>
    S* GetSubsystem() const {
        for (const auto& s : subsystems_)
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        return nullptr;
    }
    // Rendering is skipped headless unless something asks for a frame.
    void SetRenderEnabled(bool on) { renderEnabled_ = on; }
    bool RenderEnabled() const { return renderEnabled_; }

    Random& Rng() { return rng_; }

    // The game asked to end (quit); the loop stops at the end of the frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Builds a whole object tree from content JSON (used by the content loader).
    Entity* NewObjectForLoad(std::string name, Entity* parent);
    void FinishConstruction(Entity* root, Scene* scene, Entity* parent);
    void DiscardConstruction(Entity* root);
    // A copy of a tree that waits, inactive, for FinishConstruction (content instances).
    Entity* CloneForLoad(Entity* original, Entity* parent);

    // Grows whenever what a lookup by component type could find may have changed: an
    // object or component made or destroyed, switched on or off, or moved in the tree.
    // Callers that look the same things up every frame keep their answers while it stands.
    // (Tags and names are plain fields: a change to one is not counted.)
    std::uint64_t StructureVersion() const { return structureVersion_; }

    // Counts for benchmarks and diagnostics.
    std::size_t LiveObjectCount() const { return liveObjects_; }
    std::size_t UpdateListSize() const;

private:
    friend class Entity;
    friend class Component;
    friend class Transform;

    struct Invocation {
        Ref<Component> target;
        Component* raw;  // only compared, never followed: entries go when the component does
        const OperationInfo* operation;
        double due;
        std::uint64_t sequence;
    };
    struct RoutineEntry {
        Routine::Handle handle;
        Component* owner;
        Ref<Component> ownerRef;
        RoutineId id;
        bool running = false;
        bool cancelled = false;
    };
    struct PendingDestroy {
        Ref<Referable> target;
        bool isObject;
        double due;
    };
    struct SceneBuild {
        std::shared_ptr<SceneLoad> op;
        std::string name;
        int stage = 0;
        std::unique_ptr<Scene> staged;
        std::vector<Entity*> stagedRoots;
        std::shared_ptr<void> document;  // the parsed file
        std::size_t nextRoot = 0;
        std::size_t totalRoots = 0;
        std::unique_ptr<class LoadContext> context;
    };

    Entity* NewObject(std::string name);
    void DeleteObjectTree(Entity* object);
    void Reconcile(Component& c);
    void UpdateActivity(Entity& o);
    void UpdateActivity(std::span<Entity* const> roots);
    void MarkDestroyed(Entity& o);
    void MarkDestroyed(Component& c);
    void AddToLists(Component& c);
    void RemoveFromLists(Component& c);
    void CompactList(int which);
    void RunStarts();
    void RunList(int which);
    void RunDueCalls();
    void RunRoutines();
    void ResumeRoutine(std::size_t index);
    void RunDestroys();
    void TeardownObject(Entity& o);
    void RunTeardownHandlers(Entity& o);
    void TeardownComponent(Component& c);
    void SwitchToPendingScene();
    void AdvanceSceneLoads();
    bool BuildScene(SceneBuild& load, bool allAtOnce);
    void ActivateScene(std::unique_ptr<Scene> scene);
    void UnloadScenes();
    Entity* CloneTree(Entity* original, CopyContext& ctx, Entity* parent);
    void CopyComponents(Entity* original, CopyContext& ctx);
    Scene* SceneForNewRoots();
    void SetRootScene(Entity* root, Scene* scene);
    void ClearRootScene(Entity* root);

    EngineConfig config_;
    std::filesystem::path contentDir_;
    Random rng_;

    std::vector<std::unique_ptr<Entity>> objects_;
    std::vector<std::uint32_t> freeObjects_;
    std::size_t liveObjects_ = 0;
    std::uint64_t structureVersion_ = 0;
    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, in load order
    std::unique_ptr<Scene> persistent_;
    std::vector<Entity*> hiddenRoots_;
    std::map<std::string, Entity*> templates_;
    std::vector<Entity*> templateRoots_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets_;

    std::vector<Component*> lists_[3];
    bool listDirty_[3] = {false, false, false};
    int iterating_[3] = {0, 0, 0};
    std::vector<Component*> startQueue_;

    std::vector<Invocation> invokes_;
    std::uint64_t invokeSequence_ = 0;
    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    bool routinesDirty_ = false;

    std::vector<Entity*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<PendingDestroy> delayedDestroys_;

    std::optional<std::string> pendingScene_;
    std::vector<std::unique_ptr<SceneBuild>> sceneLoads_;
    std::string lastLoadError_;
    std::string contentFailure_;

    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    bool renderEnabled_ = false;

    std::uint64_t frameCount_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double fixedAccumulator_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double lastFrameStep_ = 0;
    float timeScale_ = 1;
    bool inFixedStep_ = false;
    bool quitRequested_ = false;
    bool tearingDown_ = false;

    template <class A>
    static std::map<std::type_index, std::any>& AssetLoaders() {
        static std::map<std::type_index, std::any> loaders;
        return loaders;
    }
};

// ---- template members -------------------------------------------------------------------

template <class T>
T* Engine::FindFirst(bool includeInactive) const {
    T* found = nullptr;
    ForEachObject(
        [&](Entity& o) {
            if (!includeInactive && !o.IsLive()) return true;
            for (const auto& c : o.Components()) {
                if (c->IsDestroyed()) continue;
                if (!includeInactive && !c->IsRunning()) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    found = t;
                    return false;
                }
            }
            return true;
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> Engine::FindAll(bool includeInactive) const {
    std::vector<T*> out;
    ForEachObject(
        [&](Entity& o) {
            if (!includeInactive && !o.IsLive()) return true;
            for (const auto& c : o.Components()) {
                if (c->IsDestroyed()) continue;
                if (!includeInactive && !c->IsRunning()) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            }
            return true;
        },
        includeInactive);
    return out;
}

template <class A>
void Engine::RegisterAssetLoader(AssetLoader<A> loader) {
    AssetLoaders<void>()[std::type_index(typeid(A))] = std::move(loader);
}

template <class A>
std::shared_ptr<A> Engine::LoadAsset(const std::string& path, std::string* error) {
    const auto key = std::make_pair(std::type_index(typeid(A)), path);
    if (auto it = assets_.find(key); it != assets_.end()) return std::static_pointer_cast<A>(it->second);
    auto& loaders = AssetLoaders<void>();
    auto it = loaders.find(std::type_index(typeid(A)));
    if (it == loaders.end()) {
        if (error) *error = "no loader for this kind of asset";
        return nullptr;
    }
    std::string why;
    std::shared_ptr<A> asset = std::any_cast<AssetLoader<A>&>(it->second)(contentDir_ / path, &why);
    if (!asset) {
        if (error) *error = why;
        return nullptr;
    }
    assets_[key] = asset;
    return asset;
}

// Free-function shorthands for component code.
inline Entity* Copy(Entity* original, const Vec3& p, const Quat& q, Entity* parent = nullptr) {
    return Engine::Current()->Copy(original, p, q, parent);
}
inline Entity* Copy(Entity* original, Entity* parent = nullptr) {
    return Engine::Current()->Copy(original, parent);
}
inline void Destroy(Entity* o, float delay = 0) { Engine::Current()->Destroy(o, delay); }
inline void Destroy(Component* c, float delay = 0) { Engine::Current()->Destroy(c, delay); }
inline void KeepAcrossLoads(Entity* o) { Engine::Current()->KeepAcrossLoads(o); }
template <class T>
T* FindFirst(bool includeInactive = false) {
    return Engine::Current()->FindFirst<T>(includeInactive);
}

}  // namespace engine
