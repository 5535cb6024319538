/*
 * Lets scripts feed input to the character and read the player's state back. The setters write one
 * shared record that ScriptInput exposes; SetLook also passes the angles straight to the existing
 * cameras. The readers find the player anew on each call, and PlayerSnapshotRoot walks a path
 * through ReadPlayerValue to a JSON value.
 */
#include "packages/character/ScriptHooks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterInput.h"

namespace character {

namespace {
ScriptInputState& State() {
    static ScriptInputState s;
    return s;
}
// NaN needs the finite test because clamp would let it through; 1.5 becomes 1 and infinity becomes
// 0.
float Clean(float v) { return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f; }
}  // namespace

const ScriptInputState& ScriptInput() { return State(); }

void SetMoveInput(engine::Vec2 move) {
    // Each axis is limited on its own, so a diagonal (1, 1) keeps its length of about 1.41.
    State().move = {Clean(move.x), Clean(move.y)};
}

void SetLook(float yawDegrees, float pitchDegrees) {
    // One bad angle rejects the whole command and leaves the previous look and its sequence number
    // as they were.
    if (!std::isfinite(yawDegrees) || !std::isfinite(pitchDegrees)) return;
    ScriptInputState& s = State();
    s.lookYaw = yawDegrees;
    s.lookPitch = pitchDegrees;
    // Rises even when the angles repeat, so a reader that remembers the last number can tell a new
    // command from an old one.
    ++s.lookSequence;
    // At once on the rigs there are, so a check right after the command sees it; the
    // camera handler applies it again (and to a rig that comes later) on its next frame.
    if (engine::Engine* e = engine::Engine::Current())
        for (CameraController* cam : e->FindAll<CameraController>()) cam->SetLook(yawDegrees, pitchDegrees);
}

void FireDown() { State().fireHeld = true; }
void FireUp() { State().fireHeld = false; }
void FireTap() { ++State().fireTaps; }

// Uses up one tap per call: after two FireTap calls it returns true twice, then false. Holding
// fire is tracked separately and does not affect it.
bool TakeFireTap() {
    ScriptInputState& s = State();
    if (s.fireTaps <= 0) return false;
    --s.fireTaps;
    return true;
}

void ResetScriptInput() { State() = ScriptInputState{}; }

// An object with CharacterInput wins over the tag; tagged objects without a CharacterController
// are passed over.
engine::Entity* FindPlayer(engine::Engine& engine) {
    if (auto* input = engine.FindFirst<CharacterInput>()) return &input->entity();
    for (engine::Entity* o : engine.FindAllTagged("Player"))
        if (o->Get<CharacterController>()) return o;
    return nullptr;
}

std::optional<engine::Vec3> PlayerVelocity(engine::Engine& engine) {
    engine::Entity* p = FindPlayer(engine);
    if (!p) return std::nullopt;
    if (auto* rb = p->Get<engine::Body>()) return rb->velocity();
    // A player without a body reads as standing still; an empty result means there is no player.
    return engine::Vec3(0);
}

std::optional<float> PlayerHealth(engine::Engine& engine) {
    engine::Entity* p = FindPlayer(engine);
    auto* h = p ? p->Get<CharacterHealth>() : nullptr;
    if (!h) return std::nullopt;
    return h->health;
}

std::optional<bool> PlayerGrounded(engine::Engine& engine) {
    engine::Entity* p = FindPlayer(engine);
    auto* c = p ? p->Get<CharacterController>() : nullptr;
    if (!c) return std::nullopt;
    return c->grounded;
}

// Null comes back both for an unknown name and for a value that cannot be read now, so callers
// need `known` to tell them apart.
nlohmann::json ReadPlayerValue(engine::Engine& engine, std::string_view name, bool* known) {
    if (known) *known = true;
    if (name == "velocity") {
        const auto v = PlayerVelocity(engine);
        return v ? nlohmann::json::array({v->x, v->y, v->z}) : nlohmann::json(nullptr);
    }
    if (name == "health") {
        const auto h = PlayerHealth(engine);
        return h ? nlohmann::json(*h) : nlohmann::json(nullptr);
    }
    if (name == "grounded") {
        const auto g = PlayerGrounded(engine);
        return g ? nlohmann::json(*g) : nlohmann::json(nullptr);
    }
    if (known) *known = false;
    return nullptr;
}

nlohmann::json PlayerSnapshotRoot(engine::Engine& engine, engine::PathCursor& cursor) {
    if (cursor.AtEnd()) {
        nlohmann::json all = nlohmann::json::object();
        for (const char* name : {"velocity", "health", "grounded"}) all[name] = ReadPlayerValue(engine, name);
        return all;
    }
    const std::string name = cursor.Next();
    bool known = false;
    nlohmann::json value = ReadPlayerValue(engine, name, &known);
    if (!known) return cursor.Fail("player has no '" + name + "' (velocity, health, grounded)");
    // A null value ends the walk even with path parts left, so asking for velocity and then x
    // without a player gives null, not an error.
    if (cursor.AtEnd() || value.is_null()) return value;
    const std::string part = cursor.Next();
    if (name == "velocity") {
        const int i = part == "x" || part == "0" ? 0 : part == "y" || part == "1" ? 1 : part == "z" || part == "2" ? 2 : -1;
        // Both y and 1 pick element 1. A further part after the component fails below, as does any
        // part after health or grounded.
        if (i >= 0 && cursor.AtEnd()) return value[static_cast<std::size_t>(i)];
    }
    return cursor.Fail("player." + name + " has no '" + part + "'");
}

}  // namespace character
