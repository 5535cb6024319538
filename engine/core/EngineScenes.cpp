// Scene loading and templates: the parts of the engine that go through content files.
#include <algorithm>

#include "engine/content/ContentLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
// How many root objects a background load builds per frame, so the loading bar moves
// while a large scene is prepared.
constexpr std::size_t kRootsPerFrame = 16;
}  // namespace

// The extension is appended to the name, not swapped in, so a dot in a name survives: "a.b"
// becomes "scenes/a.b.json".
std::filesystem::path Engine::ScenePath(const std::string& name) const { return contentDir_ / "scenes" / (name + ".json"); }
std::filesystem::path Engine::ResourcePath(const std::string& path) const {
    return contentDir_ / "resources" / (path + ".json");
}

// ---- templates ---------------------------------------------------------------------------

Entity* Engine::LoadTemplate(const std::string& path) {
    // The outermost call: with no stack given, the other overload starts its own, and the error it
    // fills in is logged here instead of being returned.
    std::string error;
    Entity* t = LoadTemplate(path, nullptr, &error);
    if (!t) Log::Error(error);
    return t;
}

// `stack` holds the paths whose loads are still in progress, outermost first, and travels to
// nested loads through ctx.templateStack. If A contains B and B contains A, the second request for
// A finds [A, B] and fails instead of recursing forever. Only successes are cached, so a path that
// failed is read again on the next call.
Entity* Engine::LoadTemplate(const std::string& path, std::vector<std::string>* stack, std::string* error) {
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    std::vector<std::string> ownStack;
    if (!stack) stack = &ownStack;
    if (std::find(stack->begin(), stack->end(), path) != stack->end()) {
        if (error) *error = "template '" + path + "' contains itself";
        return nullptr;
    }
    // Resource paths name files below the resource folder and nothing else.
    if (path.empty() || path.find("..") != std::string::npos || path.front() == '/' || path.find('\\') != std::string::npos) {
        // The emptiness test has to come first, since front() needs a character to read. The ".."
        // test is on plain text, so "a..b" is refused too.
        if (error) *error = "'" + path + "' is not a resource path (names joined by '/')";
        return nullptr;
    }
    const std::filesystem::path file = ResourcePath(path);
    std::string why;
    auto doc = content::ReadJsonFile(file, &why);
    if (!doc) {
        if (error) *error = "template '" + path + "': " + why;
        return nullptr;
    }
    // Pushed only after the file has parsed, so the early returns above leave the caller's stack
    // as it was; the pop comes before the error check to cover both remaining exits.
    stack->push_back(path);
    LoadContext ctx(this, file.string());
    ctx.templateStack = stack;
    Entity* root = nullptr;
    if (const nlohmann::json* obj = content::TemplateObject(*doc, ctx)) {
        // Errors inside the root read "object.components[0]...", as the file spells it.
        ctx.Push("object");
        root = content::BuildObject(*this, *obj, nullptr, ctx);
        ctx.Pop();
    }
    ctx.RunFixups();
    stack->pop_back();
    // Past this test root is used without a null check, so a null from TemplateObject or
    // BuildObject has to come with an error recorded in ctx.
    if (!ctx.Ok()) {
        if (root) DiscardConstruction(root);
        if (error) *error = content::FormatErrors(ctx);
        return nullptr;
    }
    // Templates never come alive: they are only copied.
    root->constructing_ = false;
    root->isTemplate_ = true;
    templates_[path] = root;
    templateRoots_.push_back(root);
    return root;
}

// ---- scenes ------------------------------------------------------------------------------

void Engine::LoadScene(const std::string& name) { pendingScene_ = name; }

void Engine::ReportContentFailure(const std::string& message) {
    // Later messages are dropped until the first is cleared, but each call still asks to quit when
    // the config says so.
    if (contentFailure_.empty()) contentFailure_ = message;
    if (config_.quitOnContentFailure) RequestQuit();
}

// Reads nothing yet: even a missing file shows up only later, as a failed operation. The caller
// and the queue entry share the SceneLoad, so it outlives the entry.
std::shared_ptr<SceneLoad> Engine::LoadSceneInBackground(const std::string& name) {
    auto load = std::make_unique<SceneBuild>();
    load->op = std::make_shared<SceneLoad>();
    load->op->scene_ = name;
    load->name = name;
    auto op = load->op;
    sceneLoads_.push_back(std::move(load));
    return op;
}

// Advances a load through its stages: 0 reads the file, 1 builds roots, 2 is ready to activate.
// True means no error so far, not finished, so a background caller must look at `stage`. On false
// the roots already built stay in stagedRoots for the caller to discard.
bool Engine::BuildScene(SceneBuild& load, bool allAtOnce) {
    if (load.stage == 0) {
        const auto file = ScenePath(load.name);
        std::string why;
        auto doc = content::ReadJsonFile(file, &why);
        if (!doc) {
            lastLoadError_ = "scene '" + load.name + "': " + why;
            return false;
        }
        load.document = std::make_shared<nlohmann::json>(std::move(*doc));
        load.context = std::make_unique<LoadContext>(this, file.string());
        load.staged = std::make_unique<Scene>(load.name);
        load.stage = 1;
        // In the background, parsing takes a call of its own. A scene of 40 roots needs four: one
        // to parse, then 16, 16 and 8 roots.
        if (!allAtOnce) return true;
    }
    // The document is stored as shared_ptr<void>, so this cast must name the same type that stage
    // 0 stored.
    auto& doc = *std::static_pointer_cast<nlohmann::json>(load.document);
    LoadContext& ctx = *load.context;
    if (load.stage == 1) {
        const nlohmann::json* objects = content::SceneObjects(doc, ctx);
        if (!objects) {
            lastLoadError_ = content::FormatErrors(ctx);
            return false;
        }
        load.totalRoots = objects->size();
        const std::size_t end = allAtOnce ? objects->size() : std::min(objects->size(), load.nextRoot + kRootsPerFrame);
        ctx.Push("objects");
        for (; load.nextRoot < end; ++load.nextRoot) {
            ctx.Push(load.nextRoot);
            // A root that fails is skipped and the loop goes on, so the report after the last
            // batch can cover errors from several roots.
            if (Entity* root = content::BuildObject(*this, (*objects)[load.nextRoot], nullptr, ctx))
                load.stagedRoots.push_back(root);
            ctx.Pop();
        }
        ctx.Pop();
        if (load.nextRoot < objects->size()) return true;
        // Waits for the last batch because the context spans all of them; run earlier, it would
        // miss roots not yet built.
        ctx.RunFixups();
        if (!ctx.Ok()) {
            lastLoadError_ = content::FormatErrors(ctx);
            return false;
        }
        load.stage = 2;
    }
    return true;
}

void Engine::UnloadScenes() {
    // Works on a copy of the root lists, and marks every root before tearing down the first, so
    // teardown code in one tree already sees the others as destroyed. The persistent scene is not
    // in scenes_ and stays.
    std::vector<Entity*> roots;
    for (auto& s : scenes_) roots.insert(roots.end(), s->roots_.begin(), s->roots_.end());
    for (Entity* r : roots) MarkDestroyed(*r);
    for (Entity* r : roots) TeardownObject(*r);
    scenes_.clear();
    for (auto& s : subsystems_) s->OnSceneUnloaded(*this);
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
    Scene* s = scene.get();
    std::vector<Entity*> roots = s->roots_;
    s->roots_.clear();
    scenes_.push_back(std::move(scene));
    for (Entity* r : roots) SetRootScene(r, s);
    // Cleared on all roots before any is activated, so code run by the first does not meet a
    // sibling still under construction.
    for (Entity* r : roots) r->constructing_ = false;
    UpdateActivity(std::span<Entity* const>(roots));
}

static void Discard(Engine& e, std::vector<Entity*>& roots) {
    for (Entity* r : roots) e.DiscardConstruction(r);
    roots.clear();
}

bool Engine::LoadSceneNow(const std::string& name) {
    SceneBuild load;
    load.name = name;
    // The new scene is built in full before the old ones are unloaded, so a failure leaves the
    // running scenes untouched.
    if (!BuildScene(load, true)) {
        Discard(*this, load.stagedRoots);
        Log::Error("cannot load scene '" + name + "':\n" + lastLoadError_);
        return false;
    }
    UnloadScenes();
    load.staged->roots_ = load.stagedRoots;
    ActivateScene(std::move(load.staged));
    return true;
}

bool Engine::LoadSceneFromJson(const std::string& name, const std::string& jsonText, const std::string& fileLabel) {
    std::string why;
    auto doc = content::ParseJson(jsonText, fileLabel, &why);
    if (!doc) {
        lastLoadError_ = why;
        Log::Error("cannot load scene '" + name + "':\n" + why);
        return false;
    }
    LoadContext ctx(this, fileLabel);
    std::vector<Entity*> roots;
    if (const nlohmann::json* objects = content::SceneObjects(*doc, ctx)) {
        ctx.Push("objects");
        for (std::size_t i = 0; i < objects->size(); ++i) {
            ctx.Push(i);
            if (Entity* r = content::BuildObject(*this, (*objects)[i], nullptr, ctx)) roots.push_back(r);
            ctx.Pop();
        }
        ctx.Pop();
    }
    ctx.RunFixups();
    if (!ctx.Ok()) {
        Discard(*this, roots);
        lastLoadError_ = content::FormatErrors(ctx);
        Log::Error("cannot load scene '" + name + "':\n" + lastLoadError_);
        return false;
    }
    UnloadScenes();
    auto scene = std::make_unique<Scene>(name);
    scene->roots_ = roots;
    ActivateScene(std::move(scene));
    return true;
}

void Engine::AdvanceSceneLoads() {
    for (std::size_t i = 0; i < sceneLoads_.size();) {
        // Entries are held by pointer, so this reference stays valid if code run during activation
        // queues another load and the vector grows.
        SceneBuild& load = *sceneLoads_[i];
        SceneLoad& op = *load.op;
        if (load.stage < 2) {
            if (!BuildScene(load, false)) {
                Discard(*this, load.stagedRoots);
                Log::Error("cannot load scene '" + load.name + "':\n" + lastLoadError_);
                ReportContentFailure("cannot load scene '" + load.name + "':\n" + lastLoadError_);
                op.failed_ = true;
                op.done_ = true;
                sceneLoads_.erase(sceneLoads_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            const float built = load.totalRoots ? float(load.nextRoot) / float(load.totalRoots) : (load.stage >= 1 ? 0.f : 0.f);
            // With 40 roots the bar reads 0.1 after parsing, 0.42 after 16 roots, 0.74 after 32,
            // then 0.9. A load that becomes ready here switches on a later call at the earliest.
            op.progress_ = load.stage == 2 ? 0.9f : std::min(0.9f, 0.1f + 0.8f * built);
            ++i;
            continue;
        }
        op.progress_ = 0.9f;
        if (op.IsHeld()) {
            ++i;
            continue;
        }
        // The switch, at the end of this frame.
        UnloadScenes();
        load.staged->roots_ = load.stagedRoots;
        load.stagedRoots.clear();
        ActivateScene(std::move(load.staged));
        op.progress_ = 1.f;
        op.done_ = true;
        sceneLoads_.erase(sceneLoads_.begin() + static_cast<std::ptrdiff_t>(i));
        // Another pending load of the old scenes is now moot only if it targets them; keep
        // the rest going.
    }
}

void Engine::SwitchToPendingScene() {
    if (!pendingScene_) return;
    const std::string name = *pendingScene_;
    // Reset before loading, so a LoadScene call made by objects coming alive in the new scene is
    // kept for the next switch, and a failed name is not retried.
    pendingScene_.reset();
    if (!LoadSceneNow(name)) ReportContentFailure("cannot load scene '" + name + "':\n" + lastLoadError_);
}

}  // namespace engine
