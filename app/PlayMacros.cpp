#include "app/PlayMacros.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "app/Game.h"
#include "app/SceneLookups.h"
#include "app/Snapshot.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"
#include "game/characters/PedestrianBehaviour.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/movement/FlyingControl.h"
#include "packages/bike/BikeController.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/CharacterInput.h"
#include "packages/character/MathUtil.h"
#include "packages/character/ScriptHooks.h"
#include "packages/vehicle/VehicleController.h"

namespace app {

namespace macro {

float GroundDistance(const engine::Vec3& a, const engine::Vec3& b) {
    return std::hypot(b.x - a.x, b.z - a.z);
}

float YawTowards(const engine::Vec3& from, const engine::Vec3& to) {
    return character::YawOfDirection(to - from);
}

float HeadingError(const engine::Vec3& forward, const engine::Vec3& from, const engine::Vec3& to) {
    if (GroundDistance(from, to) < 1e-4f) return 0;
    return character::DeltaAngle(character::YawOfDirection(forward), YawTowards(from, to));
}

float SteeringFor(float headingErrorDegrees, float speed) {
    if (!std::isfinite(headingErrorDegrees)) return 0;
    const float fullLock = kFullLockError + kFullLockPerSpeed * (std::isfinite(speed) ? std::fabs(speed) : 0.f);
    return std::clamp(headingErrorDegrees / fullLock, -1.f, 1.f);
}

int SteeringKeys::Next(float wanted, float wheels) {
    wanted = std::isfinite(wanted) ? std::clamp(wanted, -1.f, 1.f) : 0.f;
    wheels = std::isfinite(wheels) ? std::clamp(wheels, -1.f, 1.f) : 0.f;
    // Within this of the wanted angle the wheels count as on it (a physics step moves them 0.08).
    constexpr float kOnTarget = 0.02f;
    const int side = wanted > 0 ? 1 : wanted < 0 ? -1 : 0;
    if (std::fabs(wanted - wheels) <= kOnTarget) {
        // Holding the key keeps the wheels where they are only at full lock; anywhere else
        // they move either way, so hold it while they have not passed the wanted angle.
        return std::fabs(wheels) <= std::fabs(wanted) ? side : 0;
    }
    const int towards = wanted > wheels ? 1 : -1;
    // Letting go brings the wheels back towards straight: that is the way whenever they
    // stand beyond the wanted angle on its own side (or the wanted angle is straight).
    if (towards != side) return 0;
    return towards;
}

float TargetSpeed(float distance, float headingError, float cruise) {
    if (!std::isfinite(distance) || !std::isfinite(cruise)) return 0;
    if (distance <= kDriveArrival) return 0;
    // v² = 2 a s: the speed from which braking at kArrivalDecel stops half way into the
    // arrival circle.
    const float arrival = std::sqrt(2.f * kArrivalDecel * (distance - kDriveArrival * 0.5f));
    const float turn = std::isfinite(headingError) ? std::fabs(headingError) : 180.f;
    // Full speed up to 15 degrees off, kTurnSpeed from kSharpTurn on, linear between.
    const float share = std::clamp((turn - 15.f) / (kSharpTurn - 15.f), 0.f, 1.f);
    const float turning = cruise + (std::min(kTurnSpeed, cruise) - cruise) * share;
    return std::max(std::min({cruise, arrival, turning}), std::min(kCrawlSpeed, cruise));
}

bool ProgressWatch::Update(double time, double distance) {
    if (!started_) {
        Restart(time, distance);
        return false;
    }
    if (distance <= bestDistance_ - progress_) {
        bestDistance_ = distance;
        since_ = time;
        return false;
    }
    return time - since_ >= seconds_;
}

void ProgressWatch::Restart(double time, double distance) {
    started_ = true;
    bestDistance_ = distance;
    since_ = time;
}

Look AimLook(const engine::Vec3& pivot, const engine::Vec3& cameraOffset, const engine::Vec3& target) {
    Look look;
    look.yaw = character::YawOfDirection(target - pivot);
    look.pitch = character::PitchOfDirection(target - pivot);
    // The camera sits off the pivot (over the shoulder, behind it) and swings with the
    // view: aim from where the camera will be for the current guess, a few times over.
    // The offset is small beside the distance to anything worth aiming at, so this
    // settles within a few rounds.
    for (int round = 0; round < 8; ++round) {
        const engine::Vec3 camera = pivot + character::ViewRotationOf(look.yaw, look.pitch) * cameraOffset;
        const engine::Vec3 d = target - camera;
        if (glm::length(d) < 1e-3f) break;
        look.yaw = character::YawOfDirection(d);
        look.pitch = character::PitchOfDirection(d);
    }
    return look;
}

}  // namespace macro

namespace {

using engine::Vec3;
constexpr double kStep = 1.0 / 60.0;

// ---- tolerances and speeds -----------------------------------------------------------
// On foot: close enough to stand on a marker, and the last metres at a walk so a running
// hero (about 6 m/s) does not overshoot and circle the point.
constexpr float kWalkArrival = 1.2f;
constexpr float kWalkSlowDistance = 3.f;
constexpr float kWalkSlowInput = 0.5f;  // below the run threshold: a walk
// Blocked: the throttle held this long below kBlockedSpeed means a wall is in the way;
// back out for kReverseSeconds.
constexpr double kBlockedSeconds = 1.5;
constexpr float kBlockedSpeed = 0.4f;
constexpr double kReverseSeconds = 1.0;
// Speed band around the target: inside it the vehicle coasts, so the pedal does not
// flicker every frame.
constexpr float kThrottleBand = 0.5f;
constexpr float kBrakeBand = 1.0f;
// The car brakes with S (which brakes while rolling forward) above this and with the
// handbrake below it, where S would start to reverse.
constexpr float kCarFootBrakeSpeed = 2.f;
// Flying: thrust until this far above the goal, and move across only once this high above
// it (so a roof edge is cleared, not flown into); done standing within kFlyArrival
// horizontally no lower than kFlyBelow under the goal.
constexpr float kFlyClimbAbove = 1.f;
constexpr float kFlyClimbExtra = 0.5f;
constexpr float kFlyCrossAbove = 0.5f;
constexpr float kFlyOverhead = 1.5f;
constexpr float kFlyArrival = 2.f;
constexpr float kFlyBelow = 0.5f;
constexpr float kFlySlowDistance = 4.f;  // approach the spot gently, the hero drifts in the air
// Degrees the view may still move between two frames for the aim to count as on target.
constexpr float kAimSettled = 2.f;
// A character's upper body: its feet plus this much.
constexpr float kUpperBody = 1.2f;
// The orbit pivot of the character camera above the feet when there is no rig to ask.
constexpr float kDefaultPivotHeight = 1.55f;

std::string Fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string At(const Vec3& p) { return "(" + Fixed1(p.x) + ", " + Fixed1(p.z) + ")"; }
std::string At3(const Vec3& p) { return "(" + Fixed1(p.x) + ", " + Fixed1(p.y) + ", " + Fixed1(p.z) + ")"; }

// The inputs one macro holds, all released when it ends.
class HeldInputs {
public:
    ~HeldInputs() { ReleaseAll(); }

    void Key(SDL_Keycode key, bool down) {
        engine::Input* in = engine::Input::Get();
        if (!in) return;
        const bool held = keys_.count(key) > 0;
        if (down == held) return;
        in->QueueKey(key, down);
        if (down) keys_.insert(key);
        else keys_.erase(key);
    }
    bool Holds(SDL_Keycode key) const { return keys_.count(key) > 0; }
    void Move(engine::Vec2 m) {
        character::SetMoveInput(m);
        moved_ = true;
    }
    void Fire(bool down) {
        if (down) character::FireDown();
        else character::FireUp();
        fired_ = down;
    }
    void ReleaseKeys() {
        for (SDL_Keycode k : std::set<SDL_Keycode>(keys_)) Key(k, false);
    }
    void ReleaseAll() {
        ReleaseKeys();
        if (moved_) character::SetMoveInput({0, 0});
        if (fired_) character::FireUp();
        moved_ = fired_ = false;
    }

private:
    std::set<SDL_Keycode> keys_;
    bool moved_ = false, fired_ = false;
};

// The frame loop every macro shares: steps the fixed frame and keeps the clock.
class Runner {
public:
    Runner(engine::Engine& e, double within) : e_(e), limit_(within) {}
    double Time() const { return time_; }
    bool TimeUp() const { return time_ >= limit_ - 1e-9; }
    double Limit() const { return limit_; }
    // One frame; false when the game has quit.
    bool Step() {
        if (e_.QuitRequested()) return false;
        e_.Step(kStep);
        time_ += kStep;
        return !e_.QuitRequested();
    }

private:
    engine::Engine& e_;
    double limit_;
    double time_ = 0;
};

double WithinOf(const ScriptCommand& c, std::size_t index) {
    return c.Has(index) ? c.Number(index) : 60.0;
}

game::GameplayManager* Manager(engine::Engine& e) { return SceneLookups::Of(e).First<game::GameplayManager>(e, true); }

// The player character as the character package finds it: the object of the live input
// component (kept between frames), else by its tag (looked up afresh: tags are not watched).
engine::Entity* Player(engine::Engine& e) {
    if (auto* input = SceneLookups::Of(e).First<character::CharacterInput>(e)) return &input->entity();
    return character::FindPlayer(e);
}

engine::Entity* LivePlayer(engine::Engine& e, std::string* why) {
    engine::Entity* p = Player(e);
    if (!p) {
        *why = "there is no player character";
        return nullptr;
    }
    if (auto* cc = p->Get<character::CharacterController>(); cc && cc->IsDead()) {
        *why = "the player character is dead";
        return nullptr;
    }
    return p;
}

// The level has been won or lost: the game takes the controls away then (and ends a
// delivery ride), so a macro still under way has nothing left to steer. It ends there
// without failing; what follows (the complete or the fail popup) is for the script to
// check.
bool LevelOver(engine::Engine& e) {
    for (game::PlayerEventHandler* h : SceneLookups::Of(e).All<game::PlayerEventHandler>(e, true))
        if (!h->entity().IsTemplate() && h->isLevelFinished) return true;
    return false;
}

// Watches for the level ending while a macro runs (not when it was over before).
class LevelEnd {
public:
    explicit LevelEnd(engine::Engine& e) : e_(e), before_(LevelOver(e)) {}
    bool Now() const { return !before_ && LevelOver(e_); }

private:
    engine::Engine& e_;
    bool before_;
};

character::CameraController* PlayerCamera(engine::Engine& e) {
    for (character::CameraController* cam : SceneLookups::Of(e).All<character::CameraController>(e))
        if (cam->IsRunning()) return cam;
    return nullptr;
}

// The pitch the view keeps while walking or flying: the rig's own, so the macro only turns.
float CurrentPitch(engine::Engine& e) {
    if (character::CameraController* cam = PlayerCamera(e)) return cam->pitch;
    return 12.f;
}

// ---- walk-to ----------------------------------------------------------------------------

std::string WalkTo(engine::Engine& e, const ScriptCommand& c) {
    const Vec3 goal{static_cast<float>(c.Number(0)), 0.f, static_cast<float>(c.Number(1))};
    std::string why;
    if (!LivePlayer(e, &why)) return why;
    if (game::GameplayManager::mode != 0)
        return std::string("the player is ") + (game::GameplayManager::mode == 2 ? "in a car" : "on a motorbike") +
               ", not on foot";
    HeldInputs held;
    Runner run(e, WithinOf(c, 2));
    macro::ProgressWatch watch;
    const float pitch = CurrentPitch(e);
    const LevelEnd levelEnd(e);
    while (true) {
        if (levelEnd.Now()) return {};
        engine::Entity* player = LivePlayer(e, &why);
        if (!player) return why;
        const Vec3 at = player->transform().position();
        const float dist = macro::GroundDistance(at, goal);
        if (dist <= kWalkArrival) return {};
        const std::string where = "at " + At(at) + ", " + Fixed1(dist) + " m from the goal after " + Fixed1(run.Time()) + " s";
        if (watch.Update(run.Time(), dist)) return "stuck " + where;
        if (run.TimeUp()) return "not there within " + Fixed1(run.Limit()) + " s: " + where;
        // Look where to go and push forward: the hero walks the way the view faces, and a
        // full push runs (the run starts by itself on a full push; Left Shift would walk).
        character::SetLook(macro::YawTowards(at, goal), pitch);
        held.Move({0.f, dist < kWalkSlowDistance ? kWalkSlowInput : 1.f});
        if (!run.Step()) return "the game quit";
    }
}

// ---- drive-to ---------------------------------------------------------------------------

// The vehicle the player drives or rides now.
struct Ride {
    engine::Entity* body = nullptr;
    bool bike = false;
};

Ride CurrentRide(engine::Engine& e, std::string* why) {
    game::GameplayManager* m = Manager(e);
    const int mode = game::GameplayManager::mode;
    if (!m || mode == 0) {
        *why = "the player is not in a car or on a motorbike";
        return {};
    }
    Ride r;
    r.bike = mode == 1;
    r.body = r.bike ? m->playerBike.Get() : m->playerVehicle.Get();
    if (!r.body || r.body->IsDestroyed()) {
        *why = r.bike ? "the motorbike is gone" : "the car is gone";
        return {};
    }
    return r;
}

// Speed along the vehicle's heading (negative backing up) as its own controller measures
// it, which is also what a script's `vehicle.speed` reads.
float ForwardSpeed(const engine::Entity& body) {
    if (auto* car = body.Get<vehicle::VehicleController>()) return car->speed();
    if (auto* bike = body.Get<bike::BikeController>()) return bike->speed();
    auto* rb = body.Get<engine::Body>();
    return rb ? glm::dot(rb->velocity(), body.transform().forward()) : 0.f;
}

// Where the steered wheels stand now (-1 full left .. 1 full right), as a driver sees them.
float WheelSteer(const engine::Entity& body) {
    if (auto* car = body.Get<vehicle::VehicleController>()) return car->currentSteer();
    if (auto* bike = body.Get<bike::BikeController>()) return bike->currentSteer();
    return 0.f;
}

std::string DriveTo(engine::Engine& e, const ScriptCommand& c) {
    const Vec3 goal{static_cast<float>(c.Number(0)), 0.f, static_cast<float>(c.Number(1))};
    const float cruise = static_cast<float>(c.Has(2) ? c.Number(2) : macro::kDefaultCruise);
    std::string why;
    if (!engine::Input::Get()) return "this game has no input module";
    Ride ride = CurrentRide(e, &why);
    if (!ride.body) return why;
    const bool bike = ride.bike;

    HeldInputs held;
    Runner run(e, WithinOf(c, 3));
    macro::ProgressWatch watch;
    double blockedFor = 0;      // seconds with the throttle down and hardly moving
    double reverseUntil = -1;   // backing out until then
    // A stall first gets a second of backing out; a second stall with no progress since
    // fails the drive.
    bool reverseAfterStall = false;
    float stallDistance = 0;
    const SDL_Keycode throttleKey = SDLK_w, reverseKey = SDLK_s, leftKey = SDLK_a, rightKey = SDLK_d;

    const LevelEnd levelEnd(e);
    Vec3 last = ride.body->transform().position();
    while (true) {
        if (levelEnd.Now()) return {};
        ride = CurrentRide(e, &why);
        if (!ride.body || ride.bike != bike)
            return std::string("the player left the ") + (bike ? "motorbike" : "car") + " at " + At(last) + ", " +
                   Fixed1(macro::GroundDistance(last, goal)) + " m from the goal after " + Fixed1(run.Time()) + " s";
        const engine::Transform& t = ride.body->transform();
        const Vec3 at = t.position();
        last = at;
        const float dist = macro::GroundDistance(at, goal);
        const float speed = ForwardSpeed(*ride.body);
        const std::string where = "at " + At(at) + ", " + Fixed1(dist) + " m from the goal at " + Fixed1(std::fabs(speed)) +
                                  " m/s after " + Fixed1(run.Time()) + " s";
        if (dist <= macro::kDriveArrival && std::fabs(speed) < macro::kDriveStopSpeed) return {};
        if (run.TimeUp()) return "not there within " + Fixed1(run.Limit()) + " s: " + where;
        const float error = macro::HeadingError(t.forward(), at, goal);

        bool throttle = false, reverse = false, handbrake = false;
        int steerKey = 0;
        if (run.Time() < reverseUntil) {
            // Backing out: reverse with the wheels turned the other way, so the nose
            // swings towards the goal.
            reverse = true;
            steerKey = error > 0 ? -1 : 1;
        } else {
            if (reverseAfterStall && dist <= stallDistance - macro::kStallProgress) reverseAfterStall = false;
            if (watch.Update(run.Time(), dist)) {
                if (reverseAfterStall) return "stuck " + where;
                reverseAfterStall = true;
                stallDistance = dist;
                watch.Restart(run.Time(), dist);
                reverseUntil = run.Time() + kReverseSeconds;
                held.ReleaseKeys();  // a fresh brake press at a standstill backs a bike up
                if (!run.Step()) return "the game quit";
                continue;
            }
            const float wanted = macro::TargetSpeed(dist, error, cruise);
            steerKey = macro::SteeringKeys::Next(macro::SteeringFor(error, speed), WheelSteer(*ride.body));
            if (wanted <= 0) {
                // Inside the arrival circle: stop.
                if (bike) reverse = std::fabs(speed) >= macro::kDriveStopSpeed * 0.5f || held.Holds(reverseKey);
                else if (speed > kCarFootBrakeSpeed) reverse = true;
                else handbrake = true;
                steerKey = 0;
            } else if (speed < wanted - kThrottleBand) {
                throttle = true;
            } else if (speed > wanted + kBrakeBand) {
                if (bike || speed > kCarFootBrakeSpeed) reverse = true;
                else handbrake = true;
            }
            // Pushing and not moving: a wall or a kerb is in the way.
            blockedFor = throttle && std::fabs(speed) < kBlockedSpeed ? blockedFor + kStep : 0;
            if (blockedFor >= kBlockedSeconds) {
                blockedFor = 0;
                reverseUntil = run.Time() + kReverseSeconds;
                held.ReleaseKeys();
                if (!run.Step()) return "the game quit";
                continue;
            }
        }
        held.Key(throttleKey, throttle);
        held.Key(reverseKey, reverse);
        held.Key(SDLK_SPACE, handbrake && !bike);
        held.Key(leftKey, steerKey < 0);
        held.Key(rightKey, steerKey > 0);
        if (!run.Step()) return "the game quit";
    }
}

// ---- fly-to -----------------------------------------------------------------------------

game::FlyingControl* LiveFlight(engine::Engine& e) {
    for (game::FlyingControl* f : e.FindAll<game::FlyingControl>())
        if (f->IsRunning()) return f;
    return nullptr;
}

std::string FlyTo(engine::Engine& e, const ScriptCommand& c) {
    const Vec3 goal{static_cast<float>(c.Number(0)), static_cast<float>(c.Number(1)), static_cast<float>(c.Number(2))};
    std::string why;
    if (!LivePlayer(e, &why)) return why;
    if (!LiveFlight(e)) return "the jetpack is not on";
    if (!engine::Input::Get()) return "this game has no input module";
    HeldInputs held;
    Runner run(e, WithinOf(c, 3));
    macro::ProgressWatch watch;
    const float pitch = CurrentPitch(e);
    bool climbing = false;
    const LevelEnd levelEnd(e);
    while (true) {
        if (levelEnd.Now()) return {};
        engine::Entity* player = LivePlayer(e, &why);
        if (!player) return why;
        game::FlyingControl* flight = LiveFlight(e);
        if (!flight) return "the jetpack went off";
        const Vec3 at = player->transform().position();
        const float across = macro::GroundDistance(at, goal);
        auto* cc = player->Get<character::CharacterController>();
        const bool grounded = cc && cc->grounded;
        if (grounded && across <= kFlyArrival && at.y >= goal.y - kFlyBelow) return {};
        const std::string where = "at " + At3(at) + ", " + Fixed1(across) + " m across and " + Fixed1(at.y - goal.y) +
                                  " m above the goal" + (grounded ? ", standing" : ", in the air") + " after " +
                                  Fixed1(run.Time()) + " s";
        if (watch.Update(run.Time(), glm::length(goal - at))) return "stuck " + where;
        if (run.TimeUp()) return "not there within " + Fixed1(run.Limit()) + " s: " + where;

        // Height: thrust while below the goal plus a margin; over the spot, let it go and
        // sink onto it.
        // Thrust can only be caught standing still in the air, so once it holds it goes on
        // a little higher than needed: every new press costs a stop.
        const bool overhead = across <= kFlyOverhead;
        if (overhead) climbing = at.y < goal.y;
        else if (at.y < goal.y + kFlyClimbAbove) climbing = true;
        else if (at.y >= goal.y + kFlyClimbAbove + kFlyClimbExtra) climbing = false;
        const bool wantThrust = climbing;
        // Across: only once clear above the goal's height, gently near the spot.
        const bool cross = !overhead || across > kFlyArrival * 0.5f;
        float push = 0;
        if (cross && at.y >= goal.y + kFlyCrossAbove)
            push = across < kFlySlowDistance ? std::max(0.3f, across / kFlySlowDistance) : 1.f;

        if (wantThrust && !flight->thrust) {
            // Thrust only catches while the hero is not moving forward: stop, then press.
            if (held.Holds(SDLK_u)) held.Key(SDLK_u, false);
            else if (flight->up) held.Key(SDLK_u, true);
            push = 0;
        } else if (!wantThrust) {
            held.Key(SDLK_u, false);
        }
        character::SetLook(macro::YawTowards(at, goal), pitch);
        held.Move({0.f, push});
        if (!run.Step()) return "the game quit";
    }
}

// ---- aim-at and shoot -------------------------------------------------------------------

// What a shot at `o` should hit: a character's upper body, otherwise the middle of its
// solid colliders (or its position when it has none).
Vec3 AimPoint(const engine::Entity& o) {
    const bool person = o.Get<character::CharacterHealth>() || o.Get<character::CharacterController>() ||
                        o.Get<game::PedestrianBehaviour>();
    if (person) return o.transform().position() + Vec3(0, kUpperBody, 0);
    bool any = false;
    Vec3 lo(0), hi(0);
    std::vector<const engine::Entity*> todo{&o};
    while (!todo.empty()) {
        const engine::Entity* g = todo.back();
        todo.pop_back();
        if (!g->IsLive()) continue;
        for (const auto& comp : g->Components()) {
            auto* col = dynamic_cast<const engine::Collider*>(comp.get());
            if (!col || !col->enabled() || col->isTrigger) continue;
            const engine::Bounds b = col->bounds();
            lo = any ? glm::min(lo, b.min()) : b.min();
            hi = any ? glm::max(hi, b.max()) : b.max();
            any = true;
        }
        for (const engine::Entity* child : g->transform().Children()) todo.push_back(child);
    }
    return any ? (lo + hi) * 0.5f : o.transform().position();
}

// Why `o` is out of the fight, or empty while it still stands.
std::string DeadReason(engine::Entity* o) {
    if (!o || o->IsDestroyed()) return "destroyed";
    if (!o->IsLive()) return "inactive";
    if (auto* h = o->Get<character::CharacterHealth>(); h && (!h->IsAlive() || h->health <= 0)) return "dead";
    if (auto* p = o->Get<game::PedestrianBehaviour>(); p && p->IsDead()) return "dead";
    return {};
}

std::string HealthLeft(engine::Entity* o) {
    if (!o) return "";
    if (auto* h = o->Get<character::CharacterHealth>()) return "health " + Fixed1(h->health) + " left";
    if (auto* p = o->Get<game::PedestrianBehaviour>()) return "health " + std::to_string(p->health) + " left";
    return "still standing";
}

// Turns the view so the crosshair lies on `target`; `applied` gets the look set.
std::string AimAt(engine::Engine& e, const engine::Entity& target, macro::Look* applied = nullptr) {
    std::string why;
    engine::Entity* player = LivePlayer(e, &why);
    if (!player) return why;
    if (game::GameplayManager::mode != 0) return "the player is not on foot";
    const Vec3 goal = AimPoint(target);
    character::CameraController* cam = PlayerCamera(e);
    Vec3 pivot = player->transform().position() + Vec3(0, cam ? cam->anchorHeight : kDefaultPivotHeight, 0);
    Vec3 offset(0);
    if (cam) {
        // Where the rig holds the camera now, in view space: the shoulder offset and the
        // distance behind as they are (closer in when aiming or against a wall).
        offset = glm::inverse(cam->transform().rotation()) * (cam->transform().position() - pivot);
        if (!character::Finite(offset) || glm::length(offset) > 20.f) offset = Vec3(0);
    }
    macro::Look look = macro::AimLook(pivot, offset, goal);
    const float minPitch = cam ? cam->minPitch : -89.f, maxPitch = cam ? cam->maxPitch : 89.f;
    look.pitch = std::clamp(look.pitch, std::max(minPitch, -89.f), std::min(maxPitch, 89.f));
    character::SetLook(look.yaw, look.pitch);
    if (applied) *applied = look;
    return {};
}

engine::Entity* FindTarget(engine::Engine& e, const std::string& name, std::string* why) {
    engine::Entity* player = Player(e);
    engine::Entity* o = FindObjectForScript(e, name, why);
    if (o && o == player) {
        *why = "'" + name + "' is the player character itself";
        return nullptr;
    }
    if (o) return o;
    // Name what could be meant: the characters and pedestrians there are.
    std::string seen;
    int n = 0;
    e.ForEachObject([&](engine::Entity& g) {
        if (g.IsTemplate() || g.IsDestroyed() || &g == player) return true;
        if (!g.Get<character::CharacterHealth>() && !g.Get<game::PedestrianBehaviour>()) return true;
        if (n < 12) seen += (seen.empty() ? "" : ", ") + g.Path();
        ++n;
        return true;
    });
    if (why->find(" objects end in ") == std::string::npos && !seen.empty())
        *why += " (characters here: " + seen + (n > 12 ? ", ..." : "") + ")";
    return nullptr;
}

std::string Shoot(engine::Engine& e, const ScriptCommand& c) {
    std::string why;
    engine::Ref<engine::Entity> target = FindTarget(e, c.Str(0), &why);
    if (!target) return why;
    if (!DeadReason(target.Get()).empty()) return {};  // nothing left to shoot
    HeldInputs held;
    Runner run(e, WithinOf(c, 1));
    std::optional<macro::Look> last;
    const LevelEnd levelEnd(e);
    while (true) {
        engine::Entity* o = target.Get();
        if (!DeadReason(o).empty()) return {};
        if (levelEnd.Now()) return "the level ended with the target still standing: " + HealthLeft(o);
        if (run.TimeUp()) return "not down within " + Fixed1(run.Limit()) + " s: " + HealthLeft(o);
        macro::Look look;
        if (std::string err = AimAt(e, *o, &look); !err.empty()) return err;
        // The weapon shoots where the crosshair lay when the last frame was drawn, so the
        // trigger waits until the view has been on the target for a frame: a shot while
        // still swinging round would land on whatever was aimed at before.
        const bool settled = last && std::fabs(character::DeltaAngle(last->yaw, look.yaw)) < kAimSettled &&
                             std::fabs(last->pitch - look.pitch) < kAimSettled;
        held.Fire(settled);
        last = look;
        if (!run.Step()) return "the game quit";
    }
}

}  // namespace

bool ExecutePlayMacro(Game& game, const ScriptCommand& c, std::string* error) {
    const std::string& n = c.name;
    engine::Engine& e = game.Engine();
    std::string result;
    if (n == "walk-to") result = WalkTo(e, c);
    else if (n == "drive-to") result = DriveTo(e, c);
    else if (n == "fly-to") result = FlyTo(e, c);
    else if (n == "shoot") result = Shoot(e, c);
    else if (n == "aim-at") {
        std::string why;
        engine::Entity* o = FindTarget(e, c.Str(0), &why);
        if (!o) result = why;
        else if (result = AimAt(e, *o); result.empty()) {
            Runner run(e, 1);
            if (!run.Step()) result = "the game quit";
        }
    } else {
        return false;
    }
    if (error) *error = result;
    return true;
}

}  // namespace app
