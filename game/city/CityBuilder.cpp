/*
 * Loads a city description and generates the district under a fresh root object. Build runs on
 * creation and can be invoked again as an operation; it gives up the previous root first, so a
 * failed rebuild leaves no city. The lookups search the current root on every call rather than
 * caching, and give null or an empty list when there is none.
 */
#include "game/city/CityBuilder.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/city/CityGenerator.h"
#include "packages/traffic/RoadNetwork.h"

namespace game {

QW_COMPONENT(CityBuilder) { type.Field("description", &CityBuilder::description).Op("Build", &CityBuilder::Build); }

// The rejected-path error already begins with "city on"; the test for that prefix avoids adding it
// twice.
void CityBuilder::OnCreate() {
    // A level without its city cannot be played: the failure goes to the player (and ends
    // a headless run) instead of a level starting in the void.
    if (!Build()) GetEngine().ReportContentFailure(error_.rfind("city on", 0) == 0 ? error_ : "city on '" + entity().Path() + "' not built:\n" + error_);
}

bool CityBuilder::Build() {
    const auto start = std::chrono::steady_clock::now();
    built_ = false;
    if (engine::Entity* old = root_.Get()) {
        // Renamed so that a search by name does not take the outgoing root for its replacement.
        old->name += " (replaced)";
        engine::Destroy(old);
    }
    root_ = nullptr;
    const std::string file = (GetEngine().ContentDir() / description).string();
    CityDescription d;
    // The empty test must come before front(), which is undefined on an empty string. Two dots
    // anywhere are refused, even within a file name such as "a..b".
    if (description.empty() || description.find("..") != std::string::npos || description.front() == '/') {
        error_ = "city on '" + entity().Path() + "': '" + description + "' is not a path inside the content folder";
        engine::Log::Error(error_);
        return false;
    }
    if (!LoadCityDescription(file, d, &error_)) {
        engine::Log::Error("city on '" + entity().Path() + "' not built:\n" + error_);
        return false;
    }
    // Replaced only after a successful load, so a file that fails to load leaves the earlier
    // description in place.
    desc_ = std::move(d);
    const engine::Quat q = transform().rotation();
    // w is the cosine of half the angle, so this tolerates about 1.6 degrees; abs is needed
    // because q and -q are the same rotation.
    if (std::abs(q.w) < 0.9999f)
        engine::Log::Warning("city on '" + entity().Path() +
                             "': the district lies along the world axes; its object's rotation is ignored");
    engine::Entity* root = GetEngine().CreateObject(desc_.name, &entity());
    root->transform().SetLocalPosition(Vec3(0));
    root_ = root;
    CityGenerator gen(GetEngine(), *root, desc_);
    traffic::RoadNetwork* network = nullptr;
    if (!gen.Run(network)) {
        error_.clear();
        // Each error gets its own line, prefixed with the file.
        for (const std::string& e : gen.Errors()) error_ += (error_.empty() ? "" : "\n") + file + ": " + e;
        engine::Log::Error("city on '" + entity().Path() + "' not built:\n" + error_);
        // Nothing half-built stays behind.
        root->SetLive(false);
        engine::Destroy(root);
        root_ = nullptr;
        return false;
    }
    error_.clear();
    built_ = true;
    // Includes loading the description; a failed build keeps the previous time.
    buildMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char buf[160];
    // A very long city name is cut off to fit the buffer.
    std::snprintf(buf, sizeof buf, "city '%s' built in %.1f ms (%zu lanes, %zu anchors)", desc_.name.c_str(), buildMs_,
                  network ? network->Lanes().size() : std::size_t(0), desc_.anchors.size());
    engine::Log::Info(buf);
    return true;
}

engine::Entity* CityBuilder::Root() const { return root_.Get(); }

traffic::RoadNetwork* CityBuilder::Network() const {
    engine::Entity* r = root_.Get();
    if (!r) return nullptr;
    return r->FindInChildren<traffic::RoadNetwork>();
}

// With duplicate names the first match wins.
engine::Entity* CityBuilder::Anchor(const std::string& name) const {
    for (engine::Entity* a : Anchors())
        if (a->name == name) return a;
    return nullptr;
}

std::vector<engine::Entity*> CityBuilder::Anchors() const {
    std::vector<engine::Entity*> out;
    engine::Entity* r = root_.Get();
    if (!r) return out;
    for (engine::Entity* c : r->transform().Children())
        if (c->name == "Anchors")
            for (engine::Entity* a : c->transform().Children()) out.push_back(a);
    return out;
}

}  // namespace game
