#pragma once
// The package's scheduler: one per scene. It runs the package's scheduled events (a
// callback after a delay in game time, tied to an owner that cancels it by going away),
// and it refreshes the camera rig whenever it is enabled: every camera controller forgets
// its smoothing and takes its character's parts again, and every IK takes its next pose
// at once. The game disables and re-enables it after putting the character back in play,
// so the rig starts clean with the character as it now is.
//
// Disabling it drops the pending events (nothing scheduled fires into a rig that is being
// rebuilt).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace character {

class Scheduler : public engine::Component {
public:
    using EventId = std::uint64_t;

    // The running engine's live scheduler, or null.
    static Scheduler* Instance();
    // Calls fn after `delay` seconds of game time unless `owner` is gone by then (a null
    // owner ties it to nothing). Returns an id for Cancel (0 when not scheduled).
    EventId Schedule(float delay, std::function<void()> fn, engine::Referable* owner = nullptr);
    bool Cancel(EventId id);
    std::size_t Pending() const { return events_.size(); }
    // Refreshes counted since start (tests and diagnostics).
    int refreshes = 0;

    void RefreshRig();
    void OnLive() override;
    void OnDormant() override;
    void OnFrame() override;

private:
    struct Event {
        EventId id;
        double due;
        std::function<void()> fn;
        engine::Ref<engine::Referable> owner;
        bool owned;
    };
    std::vector<Event> events_;
    EventId lastId_ = 0;
};

}  // namespace character
