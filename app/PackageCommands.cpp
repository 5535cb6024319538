#include "app/PackageCommands.h"

#include <string_view>

#include "app/Game.h"
#include "app/Snapshot.h"
#include "engine/core/Engine.h"
#include "engine/core/Inspect.h"
#include "engine/physics/Body.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Indicator.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/movement/VehicleCamera.h"
#include "packages/bike/BikeCamera.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/ScriptHooks.h"
#include "packages/traffic/ScriptHooks.h"

namespace app {
namespace {

using json = nlohmann::json;

// The main camera of the gameplay scene: the mission controller's, else the one tagged so.
engine::Entity* MainCamera(engine::Engine& e) {
    if (auto* m = e.FindFirst<game::GameplayManager>(true); m && m->mainCam) return m->mainCam.Get();
    return e.FindTagged("MainCamera");
}

// Which of the three camera behaviours on the main camera drive it now: "character" (the
// character package's rig), "vehicle" (the car-follow camera) or "bike"; several joined by
// '+' when more than one is on (a fault the scripts should see), "none" when none is.
json CameraMode(engine::Engine& e) {
    engine::Entity* cam = MainCamera(e);
    if (!cam) return nullptr;
    std::string mode;
    auto add = [&](bool on, std::string_view name) {
        if (!on) return;
        if (!mode.empty()) mode += "+";
        mode += name;
    };
    auto* rig = cam->Get<character::CameraController>();
    auto* car = cam->Get<game::VehicleCamera>();
    auto* bike = cam->Get<bike::BikeCamera>();
    add(rig && rig->enabled(), "character");
    add(car && car->enabled(), "vehicle");
    add(bike && bike->enabled(), "bike");
    return mode.empty() ? json("none") : json(mode);
}

// Guidance arrows alive: every live marker that turns towards a goal (an Indicator) except
// the arrow the player character carries.
json ArrowCount(engine::Engine& e) {
    std::size_t n = 0;
    for (game::Indicator* i : e.FindAll<game::Indicator>(true)) {
        const engine::Entity& o = i->entity();
        if (o.IsDestroyed() || o.IsTemplate()) continue;
        if (o.FindInParents<game::PlayerEventHandler>()) continue;
        ++n;
    }
    return json(n);
}

json Walk(json value, engine::PathCursor& c) {
    if (c.AtEnd()) return value;
    const std::string& seg = c.Next();
    if (!value.is_object()) return c.Fail("nothing below '" + seg + "'");
    auto it = value.find(seg);
    if (it == value.end()) return c.Fail("no '" + seg + "'");
    json inner = *it;
    if (!c.AtEnd()) return c.Fail("nothing below '" + seg + "'");
    return inner;
}

// player.velocity, player.health, player.grounded: what no component field holds.
// vehicle.speed/.throttle/.steering/.handbrake (the car the player drives), traffic.cars
// and traffic.pedestrians (alive now), camera.mode and arrows.
const bool kPackageRoots = [] {
    RegisterSnapshotRoot("player", character::PlayerSnapshotRoot);
    RegisterSnapshotRoot("vehicle", traffic::ReadVehicleSnapshot);
    RegisterSnapshotRoot("traffic", traffic::ReadTrafficSnapshot);
    RegisterSnapshotRoot("camera", [](engine::Engine& e, engine::PathCursor& c) {
        return Walk(json{{"mode", CameraMode(e)}}, c);
    });
    RegisterSnapshotRoot("arrows", [](engine::Engine& e, engine::PathCursor& c) {
        if (!c.AtEnd()) return c.Fail("arrows is a number; nothing below it");
        return ArrowCount(e);
    });
    return true;
}();

// Puts the player character at `at` at rest: through its controller when it has one (the
// camera rig and the IK follow), else by its transform with the body stopped.
std::string Teleport(engine::Engine& e, const engine::Vec3& at) {
    engine::Entity* player = character::FindPlayer(e);
    if (!player) return "there is no player character to move";
    if (auto* cc = player->Get<character::CharacterController>(); cc && cc->enabled()) {
        cc->SetPosition(at);
        return {};
    }
    player->transform().SetPosition(at);
    if (auto* body = player->Get<engine::Body>()) body->SetVelocity({0, 0, 0});
    return {};
}

}  // namespace

bool ExecutePackageCommand(Game& game, const ScriptCommand& c, std::string* error) {
    const std::string& n = c.name;
    if (n == "move") {
        character::SetMoveInput({static_cast<float>(c.Number(0)), static_cast<float>(c.Number(1))});
        return true;
    }
    if (n == "look") {
        character::SetLook(static_cast<float>(c.Number(0)), static_cast<float>(c.Number(1)));
        return true;
    }
    if (n == "fire") {
        switch (c.Action(0)) {
            case KeyAction::Down: character::FireDown(); break;
            case KeyAction::Up: character::FireUp(); break;
            case KeyAction::Tap: character::FireTap(); break;
        }
        return true;
    }
    if (n == "teleport") {
        const engine::Vec3 at{static_cast<float>(c.Number(0)), static_cast<float>(c.Number(1)),
                              static_cast<float>(c.Number(2))};
        if (std::string why = Teleport(game.Engine(), at); !why.empty() && error) *error = why;
        return true;
    }
    return false;
}

}  // namespace app
