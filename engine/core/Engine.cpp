/*
 * Runs a tree of entities and their components frame by frame: it creates, copies, activates,
 * finds and destroys them, and runs their delayed calls and routines. Step drives this in a fixed
 * order, from input through first runs, physics steps, frame handlers, calls, routines and
 * rendering to destruction and scene switches. Activity changes go through UpdateActivity to
 * Reconcile, which picks the handlers to call and feeds the start queue and the per-step lists.
 * Handlers may change these collections while they are being walked, so removed entries are nulled
 * first and erased later, and Destroy only marks and queues until RunDestroys frees the memory.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
// Set by the constructor and again by every Step, so with several engines the one built or stepped
// last answers CurrentGameTime and CurrentFrame.
Engine* g_current = nullptr;
// Game-time comparisons tolerate the rounding of summed 1/60 s steps, so "after 0.5 s"
// means 30 frames and not 31.
constexpr double kTimeEpsilon = 1e-6;
// These index lists_, listDirty_, iterating_, kMaskFor and each component's listIndex_ alike, so
// their order can't change in one place alone.
constexpr int kFixed = 0, kFrame = 1, kLate = 2;
constexpr std::uint8_t kMaskFor[3] = {detail::kPhysicsStep, detail::kFrame, detail::kAfterFrame};
}  // namespace

namespace detail {
// Reads as 0 when no engine exists, so callers need no engine to ask for the time.
double CurrentGameTime() { return g_current ? g_current->Time() : 0.0; }
std::uint64_t CurrentFrame() { return g_current ? g_current->FrameCount() : 0; }
}  // namespace detail

Engine* Engine::Current() { return g_current; }

// The seed is read from config_ because the parameter has already been moved from.
Engine::Engine(EngineConfig config) : config_(std::move(config)), rng_(config_.seed) {
    TypeRegistry::Finalize();
    contentDir_ = config_.contentDir;
    // The content directory comes from the config first, then from the environment variable, then
    // from the path built in at compile time. A variable that is set but empty counts as unset.
    if (contentDir_.empty()) {
        if (const char* env = std::getenv("QUELLWICK_CONTENT_DIR"); env && *env) contentDir_ = env;
        else contentDir_ = QW_CONTENT_DIR;
    }
    // Objects that outlive scene switches hang here, apart from scenes_, so this scene never
    // becomes the active one.
    persistent_ = std::make_unique<Scene>("KeepAcrossLoads", true);
    for (auto& l : lists_) l.reserve(1024);
    startQueue_.reserve(1024);
    invokes_.reserve(64);
    routines_.reserve(64);
    // From here on the free time functions read this engine, even if another was current before.
    g_current = this;
}

Engine::~Engine() {
    g_current = this;  // handlers that run during teardown still see this engine
    tearingDown_ = true;
    // Every live thing gets OnDormant and OnDestroyed, as at an unload, then memory goes.
    std::vector<Entity*> roots;
    for (auto& s : scenes_) roots.insert(roots.end(), s->roots_.begin(), s->roots_.end());
    roots.insert(roots.end(), persistent_->roots_.begin(), persistent_->roots_.end());
    roots.insert(roots.end(), hiddenRoots_.begin(), hiddenRoots_.end());
    // All roots are marked before the first handler runs, so a handler in one tree already sees
    // the objects of every other tree as destroyed.
    for (Entity* r : roots) MarkDestroyed(*r);
    for (Entity* r : roots) TeardownObject(*r);
    // Frames still suspended are destroyed by hand, since an entry holds a bare coroutine handle
    // that frees nothing by itself.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    subsystems_.clear();
    // Objects that hung under none of the roots gathered above are freed here, without a teardown
    // pass.
    for (auto& o : objects_) o.reset();
    objects_.clear();
    // Cleared only if it still points here, so another engine that became current in the meantime
    // stays current.
    if (g_current == this) g_current = nullptr;
}

// ---- objects -----------------------------------------------------------------------------

Entity* Engine::NewObject(std::string name) {
    std::unique_ptr<Entity> o(new Entity(*this, std::move(name)));
    Entity* raw = o.get();
    // A slot freed by DeleteObjectTree is reused before the pool grows. The object remembers its
    // slot in poolIndex_, which makes freeing it a direct lookup rather than a search.
    if (!freeObjects_.empty()) {
        raw->poolIndex_ = freeObjects_.back();
        freeObjects_.pop_back();
        objects_[raw->poolIndex_] = std::move(o);
    } else {
        raw->poolIndex_ = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back(std::move(o));
    }
    ++liveObjects_;
    ++structureVersion_;
    return raw;
}

// New roots go to the scene loaded last, the same one ActiveScene returns. With no scene at all,
// one is made on the spot, so code can create objects before any load.
Scene* Engine::SceneForNewRoots() {
    if (scenes_.empty()) scenes_.push_back(std::make_unique<Scene>("Untitled"));
    return scenes_.back().get();
}

Scene* Engine::ActiveScene() const { return scenes_.empty() ? nullptr : scenes_.back().get(); }
std::string Engine::ActiveSceneName() const { return scenes_.empty() ? std::string() : scenes_.back()->Name(); }

std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

void Engine::SetRootScene(Entity* root, Scene* scene) {
    ++structureVersion_;
    root->scene_ = scene;
    if (scene) scene->roots_.push_back(root);
}

// Detaches a root from whichever root list holds it, hidden or scene. It leaves scene_ null, so
// the caller either assigns a new scene, as KeepAcrossLoads does, or frees the object, as
// TeardownObject does.
void Engine::ClearRootScene(Entity* root) {
    ++structureVersion_;
    if (root->hidden_) {
        hiddenRoots_.erase(std::remove(hiddenRoots_.begin(), hiddenRoots_.end(), root), hiddenRoots_.end());
        root->hidden_ = false;
    }
    if (Scene* s = root->scene_) s->roots_.erase(std::remove(s->roots_.begin(), s->roots_.end(), root), s->roots_.end());
    root->scene_ = nullptr;
}

// The object is linked to its parent or scene before UpdateActivity, because whether it is live
// depends on its parent's state.
Entity* Engine::CreateObject(std::string name, Entity* parent) {
    Entity* o = NewObject(std::move(name));
    if (parent) {
        o->transform_.parent_ = parent;
        parent->transform_.children_.push_back(o);
    } else {
        SetRootScene(o, SceneForNewRoots());
    }
    UpdateActivity(*o);
    return o;
}

// A hidden root is live and gets its handlers like any other, but it sits in no scene, so
// ForEachObject and the lookups built on it don't reach it.
Entity* Engine::CreateHiddenObject(std::string name) {
    Entity* o = NewObject(std::move(name));
    o->hidden_ = true;
    hiddenRoots_.push_back(o);
    UpdateActivity(*o);
    return o;
}

// Unlike CreateObject, this runs no activity pass, so no handler fires while a tree is half built.
// Only the root carries constructing_; its descendants stay inactive because their parent is.
// FinishConstruction or DiscardConstruction must follow for the root.
Entity* Engine::NewObjectForLoad(std::string name, Entity* parent) {
    Entity* o = NewObject(std::move(name));
    if (parent) {
        o->transform_.parent_ = parent;
        parent->transform_.children_.push_back(o);
    } else {
        o->constructing_ = true;
    }
    return o;
}

void Engine::FinishConstruction(Entity* root, Scene* scene, Entity* parent) {
    if (parent) {
        root->transform_.parent_ = parent;
        parent->transform_.children_.push_back(root);
        root->transform_.MarkWorldStale();  // placed while it had no parent
    } else if (scene) {
        SetRootScene(root, scene);
    }
    // The flag has to drop before the pass below, which treats a root under construction as
    // inactive and would otherwise wake nothing.
    root->constructing_ = false;
    UpdateActivity(*root);
}

// For a tree whose build failed. It is torn down at once instead of through the destroy queue;
// components that never had OnCreate get no OnDestroyed either.
void Engine::DiscardConstruction(Entity* root) {
    MarkDestroyed(*root);
    TeardownObject(*root);
}

void Engine::KeepAcrossLoads(Entity* object) {
    if (!object || object->destroyed_) return;
    // The whole tree moves, not just the given object, because only roots belong to a scene.
    // Hidden roots, templates and roots already kept are left as they are.
    Entity* root = object->Root();
    if (root->hidden_ || root->isTemplate_ || root->scene_ == persistent_.get()) return;
    ClearRootScene(root);
    SetRootScene(root, persistent_.get());
}

// ---- lifecycle ---------------------------------------------------------------------------

void Engine::Reconcile(Component& c) {
    if (c.destroyed_) return;
    ++structureVersion_;
    Entity& o = *c.object_;
    if (o.liveInTree_ && !c.awoken_) {
        // Set before the call, so a handler that toggles activity and comes back here can't run
        // OnCreate twice.
        c.awoken_ = true;
        c.OnCreate();
        if (c.destroyed_) return;
    }
    // Worked out after OnCreate, so a component that disables itself there never gets OnLive.
    const bool want = c.enabled_ && o.liveInTree_ && !o.destroyed_;
    if (want && !c.live_) {
        c.live_ = true;
        // A component that has had its first run goes straight back into the per-step lists. One
        // that hasn't waits in startQueue_, so OnFrame can't come before OnFirstRun.
        // queuedForStart_ keeps it from being queued twice when it goes live, dormant and live
        // again before the queue runs.
        if (c.started_) {
            AddToLists(c);
        } else if (!c.queuedForStart_) {
            c.queuedForStart_ = true;
            startQueue_.push_back(&c);
        }
        c.OnLive();
    } else if (!want && c.live_) {
        c.live_ = false;
        RemoveFromLists(c);
        c.OnDormant();
    }
}

void Engine::UpdateActivity(Entity& o) {
    Entity* roots[1] = {&o};
    UpdateActivity(std::span<Entity* const>(roots));
}

// Two passes, so that while the handlers of a newly active tree run, every object of the
// tree already reads as active (a lookup in an OnCreate finds its siblings): first the flags,
// then the handlers in tree order.
void Engine::UpdateActivity(std::span<Entity* const> roots) {
    ++structureVersion_;
    // Collected parent before child, which gives the handlers their tree order in the last loop.
    std::vector<std::pair<Entity*, bool>> changed;
    std::function<void(Entity&)> setFlags = [&](Entity& o) {
        if (o.destroyed_) return;
        // An object is live only if its own flag is set, its parent is live, and it is neither
        // under construction nor a template.
        const bool active = o.liveSelf_ && o.ParentActive() && !o.constructing_ && !o.isTemplate_;
        if (active == o.liveInTree_) return;  // nothing below changes either
        o.liveInTree_ = active;
        changed.emplace_back(&o, active);
        for (Entity* child : o.transform_.children_) setFlags(*child);
    };
    for (Entity* r : roots) setFlags(*r);
    // Routines stop when the object goes inactive, before any OnDormant runs. Disabling only the
    // component doesn't come through here, so its routines keep running.
    for (auto [o, active] : changed) {
        if (!active)
            for (auto& c : o->components_)
                if (c->routineCount_ > 0) StopRoutines(*c);
    }
    for (auto [o, active] : changed) {
        // Indexed, with the size read each time, because a handler may add components to this
        // object.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            if (o->destroyed_ || o->liveInTree_ != active) break;  // a handler changed it again and took over
            Reconcile(*o->components_[i]);
        }
    }
}

// Adds the component only to the lists whose handlers its type overrides. A slot of 0 or more
// means it is already listed, so a repeated call adds nothing.
void Engine::AddToLists(Component& c) {
    for (int w = 0; w < 3; ++w) {
        if (!(c.handlerMask_ & kMaskFor[w]) || c.listIndex_[w] >= 0) continue;
        c.listIndex_[w] = static_cast<int>(lists_[w].size());
        lists_[w].push_back(&c);
    }
}

void Engine::RemoveFromLists(Component& c) {
    for (int w = 0; w < 3; ++w) {
        if (c.listIndex_[w] < 0) continue;
        // Erasing here would shift the slots behind it and make a RunList pass in progress skip a
        // component.
        lists_[w][c.listIndex_[w]] = nullptr;  // compacted after the pass, keeping the order
        c.listIndex_[w] = -1;
        listDirty_[w] = true;
    }
}

// Squeezes out the nulled slots and renumbers the rest: A, null, C becomes A, C, and C's slot goes
// from 2 to 1. Does nothing while a pass over this list is running.
void Engine::CompactList(int w) {
    if (!listDirty_[w] || iterating_[w] > 0) return;
    auto& list = lists_[w];
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[i]->listIndex_[w] = static_cast<int>(out);
        list[out++] = list[i];
    }
    list.resize(out);
    listDirty_[w] = false;
}

// May count nulled slots that haven't been compacted yet.
std::size_t Engine::UpdateListSize() const { return lists_[kFrame].size(); }

void Engine::RunStarts() {
    // Components queued while OnFirstRun handlers run (copies made in one) start too.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // Cleared even when the component is then skipped, so one that went dormant before its
        // first run is queued again the next time it goes live.
        c->queuedForStart_ = false;
        if (c->destroyed_ || !c->live_ || c->started_) continue;
        c->started_ = true;
        c->OnFirstRun();
        // OnFirstRun may have disabled or destroyed the component, and then it must not enter the
        // lists.
        if (c->live_ && !c->destroyed_) AddToLists(*c);
    }
    startQueue_.clear();
}

// The list may grow during the pass, and what is appended is visited in the same pass. That covers
// components that are re-enabled after their first run; new ones wait in startQueue_ for the next
// RunStarts.
void Engine::RunList(int w) {
    ++iterating_[w];
    auto& list = lists_[w];
    const bool timed = FrameProfile::PerComponent();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;
        // The type is read before the call: the handler may take its own object away.
        const std::type_info* type = timed ? &typeid(*c) : nullptr;
        const TypeInfo* registered = timed ? c->Type() : nullptr;
        const double t0 = timed ? FrameProfile::Now() : 0.0;
        switch (w) {
            case kFixed: c->OnPhysicsStep(); break;
            case kFrame: c->OnFrame(); break;
            default: c->OnAfterFrame(); break;
        }
        if (timed) FrameProfile::Add(*type, registered, w, FrameProfile::Now() - t0);
    }
    --iterating_[w];
    CompactList(w);
}

// Marks the whole subtree and invalidates its handles at once, while the memory stays until
// teardown. From here on a Ref to any part of it reads as null.
void Engine::MarkDestroyed(Entity& o) {
    if (o.destroyed_) return;
    ++structureVersion_;
    o.destroyed_ = true;
    o.InvalidateHandle();
    for (auto& c : o.components_) MarkDestroyed(*c);
    for (Entity* child : o.transform_.children_) MarkDestroyed(*child);
}

void Engine::MarkDestroyed(Component& c) {
    if (c.destroyed_) return;
    ++structureVersion_;
    // live_ is left as it was, so TeardownComponent can still tell that an OnDormant is owed.
    // Reconcile ignores destroyed components, so it can't be delivered twice.
    c.destroyed_ = true;
    c.InvalidateHandle();
    RemoveFromLists(c);
    if (c.routineCount_ > 0) StopRoutines(c);
}

// The object counts as destroyed as soon as this returns, but its handlers and memory wait for
// RunDestroys, so a handler may destroy its own object and go on running. With a delay nothing is
// marked yet, and the entry holds only a Ref, so an object that goes earlier is simply dropped.
// The delay is in game time and stands still when the time scale is 0.
void Engine::Destroy(Entity* object, float delay) {
    if (!object || object->destroyed_ || object->isTemplate_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<Referable>(object), true, time_ + delay});
        return;
    }
    MarkDestroyed(*object);
    destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component, float delay) {
    if (!component || component->destroyed_) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<Referable>(component), false, time_ + delay});
        return;
    }
    MarkDestroyed(*component);
    componentDestroyQueue_.push_back(component);
}

// OnDormant comes only to a component that is live, and OnDestroyed only to one that had OnCreate.
// Its pending calls are cancelled last, because their entries hold a raw pointer to the memory
// about to be freed.
void Engine::TeardownComponent(Component& c) {
    if (c.live_) {
        c.live_ = false;
        c.OnDormant();
    }
    if (c.awoken_) c.OnDestroyed();
    CancelCallsOf(c);
}

void Engine::RunTeardownHandlers(Entity& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) TeardownComponent(*o.components_[i]);
    for (std::size_t i = 0; i < o.transform_.children_.size(); ++i) RunTeardownHandlers(*o.transform_.children_[i]);
}

// Expects a tree already marked by MarkDestroyed. The object is unlinked from its parent or scene
// before the memory goes, so no list keeps a dangling pointer.
void Engine::TeardownObject(Entity& o) {
    // Handlers first (so they may still look at children), then memory, leaves first.
    RunTeardownHandlers(o);
    if (Entity* parent = o.transform_.parent_) {
        auto& siblings = parent->transform_.children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &o), siblings.end());
        o.transform_.parent_ = nullptr;
    } else {
        ClearRootScene(&o);
    }
    DeleteObjectTree(&o);
}

void Engine::DeleteObjectTree(Entity* o) {
    for (Entity* child : o->transform_.children_) {
        child->transform_.parent_ = nullptr;
        DeleteObjectTree(child);
    }
    o->transform_.children_.clear();
    // Nulled, not erased, because an object can be freed from inside an OnFirstRun while RunStarts
    // is walking the queue by index.
    for (auto& c : o->components_)
        for (auto& entry : startQueue_)
            if (entry == c.get()) entry = nullptr;
    const std::uint32_t index = o->poolIndex_;
    objects_[index].reset();
    freeObjects_.push_back(index);
    --liveObjects_;
}

void Engine::RunDestroys() {
    // Delayed destructions that are due join this frame's queue.
    for (std::size_t i = 0; i < delayedDestroys_.size();) {
        PendingDestroy& d = delayedDestroys_[i];
        if (d.due <= time_ + kTimeEpsilon) {
            if (Referable* e = d.target.Get()) {
                // The entry stores the target as a Referable, so isObject decides which type to
                // cast back to.
                if (d.isObject) Destroy(static_cast<Entity*>(e));
                else Destroy(static_cast<Component*>(e));
            }
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Handlers may destroy more; keep going until nothing is left.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // Components go before objects. If both a component and its object were destroyed this
        // frame, the component is taken out first, and the object's teardown doesn't meet it
        // again.
        std::vector<Component*> components;
        // Swapped out so that handlers can queue more without disturbing this loop; the outer loop
        // picks those up.
        components.swap(componentDestroyQueue_);
        for (Component* c : components) {
            TeardownComponent(*c);
            auto& list = c->object_->components_;
            for (auto& entry : startQueue_)
                if (entry == c) entry = nullptr;
            list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
        }
        std::vector<Entity*> objects;
        objects.swap(destroyQueue_);
        for (Entity* o : objects) {
            // A child whose ancestor is in the same batch goes with the ancestor.
            bool underQueued = false;
            // Destroying an ancestor marks everything below it, so a child already under it can
            // only have been queued earlier. It is therefore checked here while its memory still
            // exists, and freed later with the ancestor.
            for (Entity* p = o->transform_.parent_; p && !underQueued; p = p->transform_.parent_)
                underQueued = std::find(objects.begin(), objects.end(), p) != objects.end();
            if (!underQueued) TeardownObject(*o);
        }
    }
}

// ---- copies ------------------------------------------------------------------------------

Entity* Engine::CloneTree(Entity* original, CopyContext& ctx, Entity* parent) {
    Entity* copy = NewObjectForLoad(original->name, parent);
    copy->tag = original->tag;
    copy->layer = original->layer;
    copy->liveSelf_ = original->liveSelf_;
    copy->transform_.localPosition_ = original->transform_.localPosition_;
    copy->transform_.localRotation_ = original->transform_.localRotation_;
    copy->transform_.localScale_ = original->transform_.localScale_;
    ctx.map[original] = copy;
    for (const auto& c : original->components_) {
        if (c->destroyed_ || !c->type_ || !c->type_->create) continue;
        std::unique_ptr<Component> cc = c->type_->create();
        cc->object_ = copy;
        cc->type_ = c->type_;
        cc->handlerMask_ = c->type_->handlerMask;
        cc->enabled_ = c->enabled_;
        ctx.map[c.get()] = cc.get();
        copy->components_.push_back(std::move(cc));
    }
    for (Entity* child : original->transform_.children_)
        if (!child->destroyed_) CloneTree(child, ctx, copy);
    return copy;
}

void Engine::CopyComponents(Entity* original, CopyContext& ctx) {
    for (const auto& c : original->components_) {
        auto it = ctx.map.find(c.get());
        // CloneTree skipped this component, so there is nothing to copy into.
        if (it == ctx.map.end()) continue;
        Component* dst = static_cast<Component*>(it->second);
        const TypeInfo& type = *c->type_;
        type.ForEachField([&](const TypeInfo& declaring, const FieldInfo& f) {
            if (f.isStatic || !f.copy) return;
            // A field may be declared by a base type, so both pointers are converted to the
            // declaring type before the copy.
            f.copy(declaring.toOwner(dst), declaring.toConstOwner(c.get()), ctx);
        });
    }
    for (Entity* child : original->transform_.children_)
        if (!child->destroyed_) CopyComponents(child, ctx);
}

// For copies made during a load. With no parent the copy stays under construction, and the caller
// must finish or discard it.
Entity* Engine::CloneForLoad(Entity* original, Entity* parent) {
    CopyContext ctx;
    Entity* copy = CloneTree(original, ctx, parent);
    if (!parent) copy->constructing_ = true;
    CopyComponents(original, ctx);
    return copy;
}

// The copy is built detached and goes live only in FinishConstruction, so its OnCreate sees fields
// that are already filled in. It keeps the original's local placement, so under a parent it lands
// at the same local offset, not at the same place in the world.
Entity* Engine::Copy(Entity* original, Entity* parent) {
    if (!original || original->destroyed_) {
        Log::Error("Copy: the original is absent");
        return nullptr;
    }
    CopyContext ctx;
    Entity* copy = CloneTree(original, ctx, nullptr);
    copy->constructing_ = true;
    CopyComponents(original, ctx);
    FinishConstruction(copy, parent ? nullptr : SceneForNewRoots(), parent);
    return copy;
}

Entity* Engine::Copy(Entity* original, const Vec3& position, const Quat& rotation, Entity* parent) {
    if (!original || original->destroyed_) {
        Log::Error("Copy: the original is absent");
        return nullptr;
    }
    CopyContext ctx;
    Entity* copy = CloneTree(original, ctx, nullptr);
    copy->constructing_ = true;
    CopyComponents(original, ctx);
    // Placed in the world before any handler of the copy runs.
    if (parent) {
        // The parent is linked for a moment only, so that the world position and rotation turn
        // into local values relative to it. The link is undone because FinishConstruction does the
        // real attaching, including the parent's child list.
        copy->transform_.parent_ = parent;
        copy->transform_.SetPosition(position);
        copy->transform_.SetRotation(rotation);
        copy->transform_.parent_ = nullptr;
        copy->transform_.MarkWorldStale();
    } else {
        copy->transform_.SetPosition(position);
        copy->transform_.SetRotation(rotation);
    }
    FinishConstruction(copy, parent ? nullptr : SceneForNewRoots(), parent);
    return copy;
}

// ---- lookups -----------------------------------------------------------------------------

void Engine::ForEachObject(const std::function<bool(Entity&)>& fn, bool includeInactive) const {
    // Depth first over a root list that handlers cannot change under us (fn only reads).
    std::function<bool(Entity&)> walk = [&](Entity& o) {
        if (o.destroyed_) return true;
        if (!includeInactive && !o.liveInTree_) return true;
        if (!fn(o)) return false;
        for (Entity* child : o.transform_.children_)
            if (!walk(*child)) return false;
        return true;
    };
    for (const auto& s : scenes_)
        for (Entity* r : s->roots_)
            if (!walk(*r)) return;
    for (Entity* r : persistent_->roots_)
        if (!walk(*r)) return;
}

Component* Engine::FindComponent(const TypeInfo& type, bool includeInactive) const {
    Component* found = nullptr;
    ForEachObject(
        [&](Entity& o) {
            for (const auto& c : o.Components()) {
                if (c->IsDestroyed() || !type.isInstance(c.get())) continue;
                // A live object can still carry a disabled component, so the component is checked
                // as well as the object.
                if (!includeInactive && !c->IsRunning()) continue;
                found = c.get();
                return false;
            }
            return true;
        },
        includeInactive);
    return found;
}

std::vector<Component*> Engine::FindComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    ForEachObject(
        [&](Entity& o) {
            for (const auto& c : o.Components())
                if (!c->IsDestroyed() && type.isInstance(c.get()) && (includeInactive || c->IsRunning()))
                    out.push_back(c.get());
            return true;
        },
        includeInactive);
    return out;
}

Entity* Engine::FindTagged(std::string_view tag) const {
    Entity* found = nullptr;
    ForEachObject(
        [&](Entity& o) {
            if (o.tag != tag) return true;
            found = &o;
            return false;
        },
        false);
    return found;
}

std::vector<Entity*> Engine::FindAllTagged(std::string_view tag) const {
    std::vector<Entity*> out;
    ForEachObject(
        [&](Entity& o) {
            if (o.tag == tag) out.push_back(&o);
            return true;
        },
        false);
    return out;
}

static Entity* FindIn(const Engine& e, std::string_view nameOrPath, bool includeInactive) {
    Entity* found = nullptr;
    if (nameOrPath.find('/') == std::string_view::npos) {
        e.ForEachObject(
            [&](Entity& o) {
                if (o.name != nameOrPath) return true;
                found = &o;
                return false;
            },
            includeInactive);
        return found;
    }
    // Only the first name is matched against roots; the rest is looked up below that root. For
    // "A/B/C" the walk looks for a root A and asks it for "B/C". If several roots are called A,
    // the search goes on until one of them has the path.
    const std::size_t slash = nameOrPath.find('/');
    const std::string_view rootName = nameOrPath.substr(0, slash);
    const std::string_view rest = nameOrPath.substr(slash + 1);
    e.ForEachObject(
        [&](Entity& o) {
            if (o.transform().Parent() || o.name != rootName) return true;
            Entity* hit = o.transform().Find(rest);
            if (hit && (includeInactive || hit->IsLive())) {
                found = hit;
                return false;
            }
            return true;
        },
        includeInactive);
    return found;
}

Entity* Engine::Find(std::string_view nameOrPath) const { return FindIn(*this, nameOrPath, false); }
Entity* Engine::FindIncludingInactive(std::string_view nameOrPath) const { return FindIn(*this, nameOrPath, true); }

// ---- delayed calls -----------------------------------------------------------------------

bool Engine::ScheduleCall(Component& c, std::string_view operation, float delay) {
    const OperationInfo* op = c.type_ ? c.type_->FindOperation(operation) : nullptr;
    if (!op) {
        Log::Error("CallLater: " + std::string(c.TypeName()) + " has no operation '" + std::string(operation) + "'");
        return false;
    }
    if (c.destroyed_) return false;
    invokes_.push_back({Ref<Component>(&c), &c, op, time_ + std::max(0.f, delay), invokeSequence_++});
    ++c.pendingCallCount_;
    return true;
}

void Engine::CancelCallsOf(Component& c, std::string_view operation) {
    if (c.pendingCallCount_ == 0) return;
    for (auto& inv : invokes_) {
        // Compared by raw pointer, because by the time teardown cancels the calls the component's
        // Ref has been invalidated and would match nothing.
        if (!inv.operation || inv.raw != &c) continue;
        if (!operation.empty() && inv.operation->name != operation) continue;
        // A null operation marks the entry as spent. RunDueCalls erases such entries once its loop
        // is over, so a call may cancel others while that loop runs.
        inv.operation = nullptr;
        --c.pendingCallCount_;
    }
}

bool Engine::HasPendingCall(const Component& c, std::string_view operation) const {
    // Goes through the Ref, so a component already marked as destroyed has no pending calls. An
    // empty name matches any operation.
    for (const auto& inv : invokes_)
        if (inv.operation && inv.target.Get() == &c && (operation.empty() || inv.operation->name == operation)) return true;
    return false;
}

void Engine::RunDueCalls() {
    if (invokes_.empty()) return;
    const std::uint64_t limit = invokeSequence_;  // calls scheduled by these calls wait for the next frame
    for (;;) {
        // Each round picks the earliest due call, and among equal times the one scheduled first.
        // At time 1.0, a call due at 0.9 runs before one due at 1.0 even if it was scheduled
        // later.
        std::size_t best = invokes_.size();
        for (std::size_t i = 0; i < invokes_.size(); ++i) {
            const Invocation& inv = invokes_[i];
            if (!inv.operation || inv.sequence >= limit || inv.due > time_ + kTimeEpsilon) continue;
            if (best == invokes_.size() || inv.due < invokes_[best].due ||
                (inv.due == invokes_[best].due && inv.sequence < invokes_[best].sequence))
                best = i;
        }
        if (best == invokes_.size()) break;
        // Copied and marked as spent before the call, because the operation may schedule more and
        // move the vector's memory.
        Invocation inv = invokes_[best];
        invokes_[best].operation = nullptr;
        --inv.raw->pendingCallCount_;
        // A component destroyed earlier in this frame gives a null target, and its call is
        // dropped.
        if (Component* c = inv.target.Get()) inv.operation->call(*c, {});
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invocation& i) { return !i.operation; }),
                   invokes_.end());
}

bool Engine::CallOperation(Component& c, std::string_view operation, std::string_view argument) {
    const OperationInfo* op = c.type_ ? c.type_->FindOperation(operation) : nullptr;
    if (!op) {
        Log::Error(std::string(c.TypeName()) + " has no operation '" + std::string(operation) + "'");
        return false;
    }
    op->call(c, argument);
    return true;
}

// ---- routines ----------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
    // Release hands over the coroutine frame, so from here every path must either store the handle
    // or destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    // The object must be live, but the component may be disabled. A refused routine returns 0.
    if (owner.destroyed_ || !owner.object_->liveInTree_) {
        Log::Warning("a routine of " + std::string(owner.TypeName()) + " was not started: its object is inactive");
        h.destroy();
        return 0;
    }
    const RoutineId id = nextRoutineId_++;
    routines_.push_back({h, &owner, Ref<Component>(&owner), id});
    ++owner.routineCount_;
    // The first step runs before the caller gets the id, so the id may belong to a routine that
    // has already ended.
    ResumeRoutine(routines_.size() - 1);
    return id;
}

void Engine::ResumeRoutine(std::size_t index) {
    routines_[index].running = true;
    // Handle and id are copied out, because a routine that starts another one may make the vector
    // reallocate and leave references into it dangling.
    Routine::Handle h = routines_[index].handle;
    const RoutineId id = routines_[index].id;
    h.resume();
    // The list may have grown while the routine ran; find our entry again.
    if (index >= routines_.size() || routines_[index].id != id) {
        for (index = 0; index < routines_.size(); ++index)
            if (routines_[index].id == id) break;
    }
    RoutineEntry& e = routines_[index];
    e.running = false;
    if (e.cancelled || h.done()) {
        h.destroy();
        e.handle = nullptr;
        // For a cancelled entry the owner isn't touched at all.
        if (!e.cancelled) --e.owner->routineCount_;  // a cancel already counted it
        routinesDirty_ = true;
    }
}

void Engine::StopRoutine(Component& owner, RoutineId id) {
    for (auto& e : routines_) {
        if (e.id != id || e.owner != &owner || !e.handle || e.cancelled) continue;
        --owner.routineCount_;
        if (e.running) {
            // A coroutine can't be destroyed while it is executing, as when a routine stops
            // itself, so ResumeRoutine does it after the routine suspends. The count drops now,
            // and the cancelled flag keeps it from dropping again.
            e.cancelled = true;  // destroyed once it suspends
        } else {
            e.handle.destroy();
            e.handle = nullptr;
            routinesDirty_ = true;
        }
    }
}

// Used when the object goes inactive or the component is destroyed. Works like StopRoutine, but
// for all routines of the owner.
void Engine::StopRoutines(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (auto& e : routines_) {
        if (e.owner != &owner || !e.handle || e.cancelled) continue;
        --owner.routineCount_;
        if (e.running) {
            e.cancelled = true;
        } else {
            e.handle.destroy();
            e.handle = nullptr;
            routinesDirty_ = true;
        }
    }
}

void Engine::RunRoutines() {
    const std::size_t count = routines_.size();  // routines started now run their first step inside StartRoutine
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle || e.cancelled || e.running) continue;
        const auto& p = e.handle.promise();
        // A routine resumes once its wake frame has come and, if it also waits for time, its wake
        // time has been reached.
        if (frameCount_ < p.wakeFrame) continue;
        if (p.waitingForTime && p.wakeTime > time_ + kTimeEpsilon) continue;
        ResumeRoutine(i);
    }
    // Finished entries are erased only after the loop, so the indexes used during the pass keep
    // pointing at the same routines.
    if (routinesDirty_) {
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                        routines_.end());
        routinesDirty_ = false;
    }
}

// ---- the frame ---------------------------------------------------------------------------

void Engine::Step(double unscaledDt) {
    g_current = this;
    // A long stall is cut to maxFrameStep, which also bounds the physics steps one frame can need
    // at a given time scale. Negative input counts as 0.
    unscaledDt = std::clamp(unscaledDt, 0.0, config_.maxFrameStep);
    const double dt = unscaledDt * timeScale_;
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(unscaledDt);
    lastFrameStep_ = unscaledDt;
    deltaTime_ = static_cast<float>(dt);
    unscaledTime_ += unscaledDt;
    // Game time moves before any phase runs, so every phase of the frame, each physics step
    // included, sees the same Time().
    time_ += dt;

    // Phase stopwatch (FrameProfile): each lap adds the time since the previous one.
    const bool profiling = FrameProfile::Enabled();
    double lap = profiling ? FrameProfile::Now() : 0.0;
    auto Lap = [&](FramePhase phase) {
        if (!profiling) return;
        const double now = FrameProfile::Now();
        FrameProfile::AddPhase(phase, now - lap);
        lap = now;
    };
    auto ForModules = [&](ModuleCall call, auto&& fn) {
        for (auto& s : subsystems_) {
            if (!profiling) {
                fn(*s);
                continue;
            }
            const double t0 = FrameProfile::Now();
            fn(*s);
            FrameProfile::AddModule(*s, call, FrameProfile::Now() - t0);
        }
    };
    int fixedSteps = 0;

    // 1. input
    ForModules(ModuleCall::FrameStart, [&](Subsystem& s) { s.OnFrameStart(*this); });
    Lap(FramePhase::Input);
    // 2. first runs
    RunStarts();
    Lap(FramePhase::FirstRuns);
    // 3. physics steps
    fixedAccumulator_ += dt;
    const double fixed = config_.fixedStep;
    // Runs as many fixed steps as the scaled time covers and carries the rest over. With a step of
    // 0.02 and frames of 0.05, the first frame runs two steps and keeps 0.01, and the next has
    // 0.06 and runs three. A frame shorter than the step may run none.
    while (fixedAccumulator_ >= fixed - kTimeEpsilon) {
        fixedAccumulator_ -= fixed;
        ++fixedSteps;
        inFixedStep_ = true;
        // Handlers see the fixed step as the delta time during physics and the frame's own value
        // again afterwards.
        deltaTime_ = static_cast<float>(fixed);
        RunList(kFixed);
        Lap(FramePhase::PhysicsSteps);
        ForModules(ModuleCall::FixedStep, [&](Subsystem& s) { s.OnFixedStep(*this, static_cast<float>(fixed)); });
        Lap(FramePhase::FixedModules);
        inFixedStep_ = false;
        deltaTime_ = static_cast<float>(dt);
    }
    // The tolerance lets a step run when the accumulator is a hair short, which leaves it slightly
    // below zero; that tiny debt is dropped.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    // 4. per-frame updates
    RunList(kFrame);
    Lap(FramePhase::Frames);
    // 5. delayed calls, then routines
    RunDueCalls();
    Lap(FramePhase::DelayedCalls);
    RunRoutines();
    Lap(FramePhase::Routines);
    // 6. late updates
    RunList(kLate);
    Lap(FramePhase::AfterFrames);
    // 7. rendering
    if (renderEnabled_ || !config_.headless) ForModules(ModuleCall::Render, [&](Subsystem& s) { s.OnRender(*this); });
    Lap(FramePhase::Render);
    // 8. destruction, then a pending scene switch
    RunDestroys();
    Lap(FramePhase::Destroys);
    // Scene work comes after the frame's handler passes and destructions, so no list is being
    // walked when a switch replaces the objects.
    AdvanceSceneLoads();
    SwitchToPendingScene();
    Lap(FramePhase::SceneLoads);
    ForModules(ModuleCall::FrameEnd, [&](Subsystem& s) { s.OnFrameEnd(*this, unscaledDt); });
    Lap(FramePhase::FrameEnd);
    if (profiling) FrameProfile::CountFrame(fixedSteps);
}

// Each frame gets the same step, subject to the clamp in Step. A count of zero or less runs
// nothing.
void Engine::RunFrames(int frames, double unscaledDt) {
    for (int i = 0; i < frames; ++i) Step(unscaledDt);
}

}  // namespace engine
