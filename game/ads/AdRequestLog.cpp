/*
 * Keeps no list of its own: it passes calls on to adnet::Ads, and Entries rebuilds that record as
 * the game's own AdRequest values in the same order.
 */
#include "game/ads/AdRequestLog.h"

#include <utility>

#include "packages/adnet/AdNetworks.h"

namespace game {

void AdRequestLog::Record(std::string request, std::string network, bool showed) {
    adnet::Ads::Record(std::move(request), std::move(network), showed);
}

std::vector<AdRequest> AdRequestLog::Entries() {
    std::vector<AdRequest> out;
    for (adnet::Request& r : adnet::Ads::Requests()) out.push_back({std::move(r.request), std::move(r.network), r.showed});
    return out;
}

nlohmann::json AdRequestLog::ToJson() { return adnet::Ads::ToJson(); }

}  // namespace game
