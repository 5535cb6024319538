#pragma once
// Who holds which connector of an intersection: a car reserves the connector it is about
// to enter, and is refused while another car holds one that crosses or merges with it,
// so crossing paths never share the box. A reservation nobody renews for a few seconds
// belongs to a car that is gone or stuck, and no longer counts.
#include <vector>

#include "packages/traffic/Lane.h"

namespace engine {
class Referable;
}

namespace traffic {

class ConnectorReservations {
public:
    // One (empty) list per lane of the network.
    void Reset(std::size_t lanes) { lists_.assign(lanes, {}); }
    void Clear() { lists_.clear(); }
    // `lanes` is the network's; true (and reserved) when `who` may enter `connector` at `now`.
    bool Reserve(const std::vector<Lane>& lanes, int connector, const engine::Referable* who, double now);
    void Release(int connector, const engine::Referable* who);
    void ReleaseAll(const engine::Referable* who);
    bool IsReserved(int connector, double now) const;

private:
    struct Reservation {
        const engine::Referable* who;
        double since;
    };
    std::vector<std::vector<Reservation>> lists_;  // per lane (connectors only)
};

}  // namespace traffic
