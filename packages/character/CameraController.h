#pragma once
// The third-person camera: follows the character from behind and over its shoulder, orbits
// by yaw and pitch (the camera handler feeds the look input), closes in while aiming, and
// never sits inside a wall: rays from the pivot to the camera's place pull it in front of
// whatever is in the way, a line of sight from the camera to the head brings it in past thin
// things (poles, trunks) the rays miss, and a last check moves it out of anything it would
// still touch.
//
// The game sets the character (and with it the death anchor and the fade transform, the
// head and chest bones), asks for an immediate placement after moving the character, and
// switches the rig off while another camera drives.
//   - death anchor: once the character has died the camera looks at this bone from
//     higher up and further away;
//   - fade transform: when the camera comes this close to it, the character's meshes go
//     see-through so they never fill the screen.
// The aimed point (what is under the screen centre, where the crosshair sits) is found
// every frame; the character's weapons shoot at it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class MeshDrawer;
}  // namespace engine

namespace character {

class CharacterController;

class CameraController : public engine::Component {
public:
    engine::Ref<engine::Entity> character;
    engine::Ref<engine::Entity> deathAnchor;
    engine::Ref<engine::Entity> fadeTransform;

    float anchorHeight = 1.55f;                    // pivot above the character's feet
    engine::Vec3 shoulderOffset{0.5f, 0.1f, 0};    // camera-space offset of the orbit centre
    float distance = 3.2f;                         // behind the shoulder point
    engine::Vec3 aimShoulderOffset{0.7f, 0.2f, 0};
    float aimDistance = 2.3f;
    float fieldOfView = 60;
    float aimFieldOfView = 48;
    float minPitch = -45;  // looking up (negative pitch looks up)
    float maxPitch = 70;   // looking down
    float yaw = 0;         // degrees
    float pitch = 12;      // degrees
    float collisionRadius = 0.22f;  // kept between the camera and what it would touch
    float minDistance = 0.3f;       // closest to the shoulder point it goes
    int obstructionLayers = -1;
    float followSmoothing = 0.06f;  // seconds the pivot lags behind the character
    // Furthest the pivot trails the character up or down: a fast climb or fall (the
    // jetpack has no ceiling) would otherwise carry the character out of the picture.
    float maxVerticalLag = 0.4f;
    float zoomSmoothing = 0.25f;    // seconds to move back out once the way is free
    float aimSmoothing = 0.12f;     // seconds to blend into and out of aiming
    float aimRange = 500;           // how far the aimed point is looked for
    float deathDistance = 4.5f;
    float deathPitch = 40;
    float fadeDistance = 0.9f;

    // ---- the game's operations --------------------------------------------------------
    void SetCharacter(engine::Entity* newCharacter);
    void SetDeathAnchor(engine::Entity* bone) { deathAnchor = bone; }
    void SetFadeTransform(engine::Entity* bone) { fadeTransform = bone; }
    // The same from the animator's bone transforms (null clears).
    void SetDeathAnchor(engine::Transform* bone);
    void SetFadeTransform(engine::Transform* bone);
    // Jumps to its place at once (and takes the character's heading as its yaw when the
    // character was just placed), instead of moving there over the next frames.
    void SetImmediatePosition();
    void ImmediatePositionOp() { SetImmediatePosition(); }
    // Forgets all smoothing state (the scheduler does this on a refresh).
    void Refresh();

    // ---- look ------------------------------------------------------------------------
    void AddLook(float yawDegrees, float pitchDegrees);
    void SetLook(float yawDegrees, float pitchDegrees);
    engine::Quat ViewRotation() const;
    engine::Vec3 LookDirection() const { return ViewRotation() * engine::kForward; }
    // What is under the screen centre (the crosshair), updated every frame.
    engine::Vec3 AimPoint() const { return aimPoint_; }
    bool AimHitSomething() const { return aimHit_; }
    float CurrentDistance() const { return currentDistance_; }
    bool Aiming() const;

    // Places the camera for this frame (OnAfterFrame calls it; tests may too).
    void UpdateCamera(float dt, bool immediate);

    void OnLive() override;
    void OnDormant() override;
    void OnAfterFrame() override;

private:
    CharacterController* Controller() const;
    engine::Camera* ViewCamera() const;
    engine::Vec3 CharacterPivot(bool dead) const;
    // Free length along a segment from `from` (nearest obstruction minus the radius).
    float FreeLength(const engine::Vec3& from, const engine::Vec3& dir, float length, const engine::Quat& view) const;
    engine::Vec3 ResolveOverlap(const engine::Vec3& anchor, const engine::Vec3& camera) const;
    // Whether nothing solid of the world lies on the straight line between two points.
    bool SightClear(const engine::Vec3& from, const engine::Vec3& to) const;
    // How far back from the shoulder (at most `length`) the camera still sees the head.
    float ClearSightLength(const engine::Vec3& head, const engine::Vec3& shoulder, const engine::Vec3& back, float length) const;
    void UpdateAimPoint();
    void ApplyFade();
    void RestoreFade();

    struct Faded {
        engine::Ref<engine::MeshDrawer> renderer;
        float alpha;
    };
    std::vector<Faded> faded_;
    engine::Vec3 pivot_{0, 0, 0};
    bool havePivot_ = false;
    float currentDistance_ = 0;
    float aimBlend_ = 0;
    engine::Vec3 aimPoint_{0, 0, 0};
    bool aimHit_ = false;
    bool immediatePending_ = true;
    float deathYaw_ = 0;
    bool wasDead_ = false;
};

}  // namespace character
