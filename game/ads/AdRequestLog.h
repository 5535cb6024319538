#pragma once
// What the game asked of the ad networks, in order, with whether an ad showed: the record
// the networks keep (packages/adnet), in the game's terms, for tests and the script driver.
// Nothing is recorded with the advertising mode off.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

struct AdRequest {
    std::string request;  // the operation that asked ("ShowInterstitialAd", "Initialise", ...)
    std::string network;  // "first-interstitial", "video", "second-interstitial", ...
    bool showed = false;
};

class AdRequestLog {
public:
    // The requests of the running engine's game (a new engine starts an empty log).
    static void Record(std::string request, std::string network, bool showed = false);
    static std::vector<AdRequest> Entries();
    // Every request as {request, network, showed}, in order.
    static nlohmann::json ToJson();
};

}  // namespace game
