#include "engine/core/Handle.h"

#include <vector>

namespace engine::handles {
namespace {
struct Table {
    // Slot 0 is never handed out, so a default reference is always absent.
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::vector<std::uint32_t> freeList;
};
Table& TheTable() {
    static Table table;
    return table;
}
}  // namespace

Id Allocate(Referable* entity) {
    Table& t = TheTable();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
        g_slots = t.slots.data();
        g_slotCount = static_cast<std::uint32_t>(t.slots.size());
    }
    t.slots[index].entity = entity;
    return Id{index, t.slots[index].generation};
}

void Invalidate(Id& id) {
    Table& t = TheTable();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    // A stale id changes nothing, so invalidating through an outdated copy cannot hit a later
    // owner.
    if (s.generation != id.generation) return;
    ++s.generation;
    id.generation = s.generation;  // the owner keeps a current id so Release still finds it
    s.entity = nullptr;
}

void Release(Id id) {
    Table& t = TheTable();
    if (id.index == 0 || id.index >= t.slots.size()) return;
    Slot& s = t.slots[id.index];
    if (s.generation != id.generation) return;
    // Bumped again before reuse: an id {5, 1} becomes {5, 2} on Invalidate, and after Release the
    // next owner gets {5, 3}.
    ++s.generation;
    s.entity = nullptr;
    t.freeList.push_back(id.index);
}

}  // namespace engine::handles
