#include "game/ads/AdRequestLog.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace game {
namespace {

// The log lives on a hidden object of the running engine, so it goes with that engine and a
// test that starts a new game starts with no requests.
class AdRequestHolder : public engine::Component {
public:
    std::vector<AdRequest> entries;
};

engine::Ref<AdRequestHolder>& Slot() {
    static engine::Ref<AdRequestHolder> holder;
    return holder;
}

AdRequestHolder* Holder(bool create) {
    auto& slot = Slot();
    if (!slot && create) {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return nullptr;
        slot = e->CreateHiddenObject("AdRequests")->AddComponent<AdRequestHolder>();
    }
    return slot.Get();
}

}  // namespace

void AdRequestLog::Record(std::string request, std::string network, bool showed) {
    engine::Log::Info("ad request " + request + " (" + network + ")" + (showed ? ": shown" : ": nothing ready"));
    if (AdRequestHolder* h = Holder(true)) h->entries.push_back({std::move(request), std::move(network), showed});
}

std::vector<AdRequest> AdRequestLog::Entries() {
    AdRequestHolder* h = Holder(false);
    return h ? h->entries : std::vector<AdRequest>{};
}

nlohmann::json AdRequestLog::ToJson() {
    nlohmann::json out = nlohmann::json::array();
    for (const AdRequest& r : Entries()) out.push_back({{"request", r.request}, {"network", r.network}, {"showed", r.showed}});
    return out;
}

}  // namespace game
