#include "app/PackageCommands.h"

#include "app/Game.h"
#include "app/Snapshot.h"
#include "packages/character/ScriptHooks.h"
#include "packages/traffic/ScriptHooks.h"

namespace app {
namespace {
// player.velocity, player.health, player.grounded: what no component field holds.
// vehicle.speed/.throttle/.steering/.handbrake (the car the player drives), traffic.cars
// and traffic.pedestrians (alive now).
const bool kPackageRoots = [] {
    RegisterSnapshotRoot("player", character::PlayerSnapshotRoot);
    RegisterSnapshotRoot("vehicle", traffic::ReadVehicleSnapshot);
    RegisterSnapshotRoot("traffic", traffic::ReadTrafficSnapshot);
    return true;
}();
}  // namespace

bool ExecutePackageCommand(Game&, const ScriptCommand& c, std::string*) {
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
    return false;
}

}  // namespace app
