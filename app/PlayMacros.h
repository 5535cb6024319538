#pragma once
// Play macros for scripts: walk-to, drive-to, fly-to, aim-at and shoot. They play a level
// the way a player would: each frame they read the state (where the hero, the car or the
// target is, how fast it goes) and decide on inputs a player could give — the character's
// move and look input, keys, the fire button — and nothing else. They never move, place or
// set anything themselves.
//
// Every macro runs frames on the fixed headless step until it is done, releases every
// input it pressed when it ends (done or not), and on failure says where it got stuck.
// A stall (less than kStallProgress metres nearer the goal in kStallSeconds) fails early.
// When the level is won or lost under way the game takes the controls away: walk-to,
// drive-to and fly-to end there without failing (the script checks which popup follows),
// shoot fails unless its target is down.
//
// The pure parts (steering from a heading error, the arrival speed, the stall watch, the
// aim solution) are here so tests can check them without a game.
#include <string>

#include "app/Script.h"
#include "engine/core/Math.h"

namespace app {

class Game;

// walk-to, drive-to, fly-to, aim-at, shoot. False when `c` is none of them; otherwise
// true, with `error` set (a message without the command's position) on failure.
bool ExecutePlayMacro(Game& game, const ScriptCommand& c, std::string* error);

namespace macro {

// Less progress than this towards the goal in kStallSeconds counts as stuck: long enough
// for a car to turn around or a hero to round a corner, short enough that a run wedged
// against a wall fails in seconds instead of at its time limit.
inline constexpr double kStallSeconds = 4.0;
inline constexpr double kStallProgress = 0.5;

// Signed angle in degrees (-180..180] from heading `forward` to the direction from `from`
// to `to`, on the ground plane: positive means the goal lies to the right (towards +x
// when facing +z, where the game's yaw grows). 0 when the goal is on top of `from`.
float HeadingError(const engine::Vec3& forward, const engine::Vec3& from, const engine::Vec3& to);

// Yaw in degrees of the ground direction from `from` to `to` (0 along +z, 90 along +x).
float YawTowards(const engine::Vec3& from, const engine::Vec3& to);

// Horizontal distance (x and z only).
float GroundDistance(const engine::Vec3& a, const engine::Vec3& b);

// The wanted steering (-1..1, positive right) for a heading error at `speed` m/s:
// proportional, reaching full lock at kFullLockError degrees when slow and later the
// faster it goes, since the wheels answer with a lag and a quick vehicle would weave.
inline constexpr float kFullLockError = 15.f;
inline constexpr float kFullLockPerSpeed = 1.5f;  // degrees more per m/s
float SteeringFor(float headingErrorDegrees, float speed);

// Turns a wanted steering between -1 and 1 into key presses frame by frame (the car and
// the bike only have left and right keys), watching the wheels: they turn towards the key
// at a limited rate (full lock from straight in a quarter of a second) and back to straight
// when neither is down. A key pattern that only averages out to the wanted value does not
// do: short presses apart barely move such wheels, and a share of presses under one half
// leaves them all but straight, so small corrections came to nothing and the vehicle ran
// on off its line. Instead the key follows the wheels: towards the wanted angle while they
// lag behind it, let go while they are beyond it, held while they are on it.
class SteeringKeys {
public:
    // -1 (left key), 0 (neither) or 1 (right key) for this frame, from the wanted steering
    // and where the wheels stand now (-1..1, as the vehicle reports them).
    static int Next(float wanted, float wheels);
};

// The speed to drive at `distance` metres from the goal with `headingError` degrees to
// turn: the cruise speed far away, slowing for sharp turns, and low enough near the goal
// to brake to a stop there at kArrivalDecel. Never below kCrawlSpeed while farther than
// kDriveArrival, so the vehicle does not stop short.
inline constexpr float kDriveArrival = 4.f;      // done this close (metres) ...
inline constexpr float kDriveStopSpeed = 1.f;    // ... and this slow (m/s)
inline constexpr float kArrivalDecel = 2.5f;     // m/s² both the car and the bike brake at with ease
inline constexpr float kCrawlSpeed = 2.5f;       // m/s for the last metres
inline constexpr float kTurnSpeed = 4.5f;        // m/s for a turn of kSharpTurn degrees or more
inline constexpr float kSharpTurn = 70.f;
inline constexpr float kDefaultCruise = 12.f;    // m/s, a town speed
float TargetSpeed(float distance, float headingError, float cruise);

// Stall detection: Update with the time and the distance to the goal each frame; true
// once the distance has not come down by `progress` within `seconds`.
class ProgressWatch {
public:
    explicit ProgressWatch(double seconds = kStallSeconds, double progress = kStallProgress)
        : seconds_(seconds), progress_(progress) {}
    bool Update(double time, double distance);
    // Starts a new window at `time` (after a manoeuvre that is allowed to lose ground).
    void Restart(double time, double distance);

private:
    double seconds_, progress_;
    bool started_ = false;
    double bestDistance_ = 0, since_ = 0;
};

// The look (yaw and pitch, degrees; positive pitch looks down) that puts the screen
// centre on `target`, for a camera whose position relative to the orbit pivot `pivot` is
// `cameraOffset` in view space (the rig's shoulder offset and its distance behind). The
// camera swings with the view, so this solves for it by repeated refinement.
struct Look {
    float yaw = 0, pitch = 0;
};
Look AimLook(const engine::Vec3& pivot, const engine::Vec3& cameraOffset, const engine::Vec3& target);

}  // namespace macro
}  // namespace app
