/*
 * Keeps delayed callbacks against the engine's clock and runs the due ones each frame; going live
 * also resets the camera and IK state. OnFrame moves due events out of the pending list before
 * calling the first, so callbacks can schedule and cancel without upsetting the loop.
 */
#include "packages/character/Scheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterIK.h"

namespace character {

QW_COMPONENT(Scheduler) {
    type.Field("refreshes", &Scheduler::refreshes).Op("RefreshRig", &Scheduler::RefreshRig);
}

Scheduler* Scheduler::Instance() {
    engine::Engine* e = engine::Engine::Current();
    return e ? e->FindFirst<Scheduler>() : nullptr;
}

Scheduler::EventId Scheduler::Schedule(float delay, std::function<void()> fn, engine::Referable* owner) {
    if (!fn || !IsRunning()) return 0;
    const EventId id = ++lastId_;
    // A negative delay counts as 0. The last field records that an owner was given, since a
    // reference whose owner has gone would otherwise look like one that was never set.
    events_.push_back({id, GetEngine().Time() + std::max(delay, 0.f), std::move(fn), owner, owner != nullptr});
    return id;
}

// False also for an event that OnFrame has already taken out to run, which can no longer be
// cancelled.
bool Scheduler::Cancel(EventId id) {
    const auto before = events_.size();
    std::erase_if(events_, [id](const Event& e) { return e.id == id; });
    return events_.size() != before;
}

void Scheduler::RefreshRig() {
    ++refreshes;
    engine::Engine& e = GetEngine();
    for (CameraController* cam : e.FindAll<CameraController>()) cam->Refresh();
    for (CharacterIK* ik : e.FindAll<CharacterIK>()) ik->instantMove = true;
}

void Scheduler::OnLive() { RefreshRig(); }

void Scheduler::OnDormant() { events_.clear(); }

void Scheduler::OnFrame() {
    if (events_.empty()) return;
    const double now = GetEngine().Time();
    // Due events in the order they fall due (ties in scheduling order); each runs once,
    // and events it schedules wait for a later frame.
    std::vector<Event> due;
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = events_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Event& a, const Event& b) { return a.due < b.due; });
    engine::Ref<Scheduler> self(this);
    for (Event& ev : due) {
        if (ev.owned && !ev.owner) continue;
        ev.fn();
        // A callback may destroy or disable the scheduler; the due events still left are then
        // dropped, just as OnDormant drops the pending ones.
        if (!self || !IsRunning()) return;
    }
}

}  // namespace character
