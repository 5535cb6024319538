/*
 * Turns a press on the placeholder card into CloseAd on its network, ignoring a number outside the
 * known kinds.
 */
#include "packages/adnet/AdCard.h"

#include "engine/core/TypeRegistry.h"
#include "packages/adnet/AdNetworks.h"

namespace adnet {

void AdCard::Close() {
    if (network < 0 || network >= kNetworkCount) return;
    if (Network* n = Ads::Get(static_cast<Kind>(network))) n->CloseAd();
}

QW_COMPONENT(AdCard) { type.Field("network", &AdCard::network).Op("Close", &AdCard::Close); }

}  // namespace adnet
