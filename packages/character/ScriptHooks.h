#pragma once
// What the script driver needs from the character package.
//
// Commands (each takes effect from the next frame on; the driver calls them as it reads
// the script):
//   move X Y          SetMoveInput({X, Y}): movement input, each -1..1, held until changed
//   look YAW PITCH    SetLook(YAW, PITCH): the player camera's yaw and pitch in degrees
//   fire down|up|tap  FireDown() / FireUp() / FireTap() (pressed for one frame)
// They drive the player's character (the one with a CharacterInput) exactly as the devices
// do, so "OnAllowGameplayInput" false makes the character ignore them as well.
//
// Snapshot values that no field holds (null, i.e. absent, while there is no player):
//   player.velocity   [x, y, z] of the player's rigid body
//   player.health     the player's current health
//   player.grounded   whether the player stands on the ground
// ReadPlayerValue("velocity") etc. returns them as JSON for the driver's snapshot root.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {
class Engine;
class Entity;
class PathCursor;
}  // namespace engine

namespace character {

struct ScriptInputState {
    engine::Vec2 move{0, 0};  // added to what the devices give
    bool fireHeld = false;
    int fireTaps = 0;  // taps not yet played
    std::uint64_t lookSequence = 0;
    float lookYaw = 0, lookPitch = 0;
};

// ---- commands -------------------------------------------------------------------------
void SetMoveInput(engine::Vec2 move);
void SetLook(float yawDegrees, float pitchDegrees);
void FireDown();
void FireUp();
void FireTap();
// Back to no scripted input (a new run, a test).
void ResetScriptInput();
const ScriptInputState& ScriptInput();
// Takes one pending tap (the player's input component calls this).
bool TakeFireTap();

// ---- snapshot ---------------------------------------------------------------------------
// The player's character object: the first live CharacterInput's, else the object tagged
// "Player" that carries a character controller. Null when there is none.
engine::Entity* FindPlayer(engine::Engine& engine);
std::optional<engine::Vec3> PlayerVelocity(engine::Engine& engine);
std::optional<float> PlayerHealth(engine::Engine& engine);
std::optional<bool> PlayerGrounded(engine::Engine& engine);
// "velocity", "health" or "grounded"; null for no player; `known` false for another name.
nlohmann::json ReadPlayerValue(engine::Engine& engine, std::string_view name, bool* known = nullptr);
// A snapshot root for the driver ("player" -> all three; "player.velocity", ".health",
// ".grounded"; "player.velocity.x" or ".0" for one component). The cursor stands after
// the root's own name; an unknown name fails the cursor with the names there are.
nlohmann::json PlayerSnapshotRoot(engine::Engine& engine, engine::PathCursor& cursor);

}  // namespace character
