/*
 * Grants connectors to cars through one list of holders per lane, indexed like the network's
 * lanes. Reserve both takes and renews a hold, and age is judged on reading, so a lapsed entry
 * stays listed until released.
 */
#include "packages/traffic/ConnectorReservations.h"

namespace traffic {

namespace {
// Seconds after which an unrenewed reservation lapses.
constexpr double kStale = 3.0;
}  // namespace

bool ConnectorReservations::Reserve(const std::vector<Lane>& lanes, int connector, const engine::Referable* who, double now) {
    const Lane* l = connector >= 0 && static_cast<std::size_t>(connector) < lanes.size() ? &lanes[static_cast<std::size_t>(connector)] : nullptr;
    // Nothing to guard on a road lane, an unknown index or lists not yet Reset for these lanes:
    // entry is granted without a record.
    if (!l || !l->connector || lists_.size() != lanes.size()) return true;
    auto& mine = lists_[static_cast<std::size_t>(connector)];
    for (Reservation& r : mine)
        if (r.who == who) {
            // A holder renews without a new conflict check.
            r.since = now;
            return true;
        }
    // Only conflicting connectors are searched, so cars may share this one unless it lists itself.
    // A hold from second 10 blocks until just before 13.
    for (int c : l->conflicts)
        for (const Reservation& r : lists_[static_cast<std::size_t>(c)])
            if (r.who != who && now - r.since < kStale) return false;
    mine.push_back({who, now});
    return true;
}

void ConnectorReservations::Release(int connector, const engine::Referable* who) {
    if (connector < 0 || static_cast<std::size_t>(connector) >= lists_.size()) return;
    std::erase_if(lists_[static_cast<std::size_t>(connector)], [who](const Reservation& r) { return r.who == who; });
}

void ConnectorReservations::ReleaseAll(const engine::Referable* who) {
    for (auto& list : lists_) std::erase_if(list, [who](const Reservation& r) { return r.who == who; });
}

bool ConnectorReservations::IsReserved(int connector, double now) const {
    if (connector < 0 || static_cast<std::size_t>(connector) >= lists_.size()) return false;
    for (const Reservation& r : lists_[static_cast<std::size_t>(connector)])
        if (now - r.since < kStale) return true;
    return false;
}

}  // namespace traffic
