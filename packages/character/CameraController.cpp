/*
 * Places the camera once a frame, after the frame's other updates, in a fixed chain: a smoothed
 * pivot on the character, a shoulder point beside it, then a distance back from there shortened by
 * rays, a sight check and an overlap check. The aimed point and the mesh fade follow, because both
 * read the transform just written. Look input only changes yaw and pitch, which the next update
 * turns into a view. Placement requests set immediatePending_ or call UpdateCamera directly, and
 * either way the smoothing is skipped for that update.
 */
#include "packages/character/CameraController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/MathUtil.h"
#include "packages/character/Queries.h"

namespace character {

using engine::Quat;
using engine::Vec3;

QW_COMPONENT(CameraController) {
    type.Field("character", &CameraController::character)
        .Field("deathAnchor", &CameraController::deathAnchor)
        .Field("fadeTransform", &CameraController::fadeTransform)
        .Field("anchorHeight", &CameraController::anchorHeight)
        .Field("shoulderOffset", &CameraController::shoulderOffset)
        .Field("distance", &CameraController::distance)
        .Field("aimShoulderOffset", &CameraController::aimShoulderOffset)
        .Field("aimDistance", &CameraController::aimDistance)
        .Field("fieldOfView", &CameraController::fieldOfView)
        .Field("aimFieldOfView", &CameraController::aimFieldOfView)
        .Field("minPitch", &CameraController::minPitch)
        .Field("maxPitch", &CameraController::maxPitch)
        .Field("yaw", &CameraController::yaw)
        .Field("pitch", &CameraController::pitch)
        .Field("collisionRadius", &CameraController::collisionRadius)
        .Field("minDistance", &CameraController::minDistance)
        .Field("obstructionLayers", &CameraController::obstructionLayers)
        .Field("followSmoothing", &CameraController::followSmoothing)
        .Field("maxVerticalLag", &CameraController::maxVerticalLag)
        .Field("zoomSmoothing", &CameraController::zoomSmoothing)
        .Field("aimSmoothing", &CameraController::aimSmoothing)
        .Field("aimRange", &CameraController::aimRange)
        .Field("deathDistance", &CameraController::deathDistance)
        .Field("deathPitch", &CameraController::deathPitch)
        .Field("fadeDistance", &CameraController::fadeDistance)
        .Op("ImmediatePosition", &CameraController::ImmediatePositionOp)
        .Op("Refresh", &CameraController::Refresh);
}

namespace {
// Other characters walking past do not push the camera about; only the world does.
bool BlocksCamera(const engine::Collider& c, const engine::Entity* own) {
    // The character's own colliders are looked through, and so is anything with a
    // CharacterController above it in the hierarchy.
    if (BelongsTo(c, own)) return false;
    return c.entity().FindInParents<CharacterController>() == nullptr;
}
}  // namespace

CharacterController* CameraController::Controller() const {
    engine::Entity* ch = character.Get();
    return ch ? ch->Get<CharacterController>() : nullptr;
}

engine::Camera* CameraController::ViewCamera() const { return Get<engine::Camera>(); }

void CameraController::SetCharacter(engine::Entity* newCharacter) {
    // faded_ holds the old character's meshes, so their alpha has to be put back before the
    // reference changes; otherwise they would stay see-through until the next restore.
    if (character.Get() != newCharacter) RestoreFade();
    character = newCharacter;
    if (CharacterController* c = Controller()) {
        c->AttachCamera(this);
        yaw = YawOf(c->transform().rotation());
    }
    // The smoothed pivot belongs to the old character. Dropping it and asking for an immediate
    // update makes the camera cut to the new one instead of gliding across the world.
    havePivot_ = false;
    immediatePending_ = true;
}

void CameraController::SetDeathAnchor(engine::Transform* bone) { deathAnchor = bone ? &bone->GetObject() : nullptr; }

void CameraController::SetFadeTransform(engine::Transform* bone) { fadeTransform = bone ? &bone->GetObject() : nullptr; }

void CameraController::SetImmediatePosition() {
    // The character was just put somewhere: look the way it faces from behind it.
    if (CharacterController* c = Controller()) {
        yaw = YawOf(c->transform().rotation());
        c->lookYaw = yaw;
    }
    // An immediate update takes every value at its target and does not turn the death view, so the
    // zero dt has no effect on the result.
    UpdateCamera(0, true);
}

void CameraController::Refresh() {
    havePivot_ = false;
    immediatePending_ = true;
    // If the character is still dead, the next update counts as the moment of death again and
    // restarts the death view from the current yaw.
    wasDead_ = false;
    if (CharacterController* c = Controller()) c->AttachCamera(this);
}

void CameraController::AddLook(float yawDegrees, float pitchDegrees) {
    // A single NaN added to yaw or pitch would stay there for every later frame, so the whole
    // input is dropped.
    if (!std::isfinite(yawDegrees) || !std::isfinite(pitchDegrees)) return;
    SetLook(yaw + yawDegrees, pitch + pitchDegrees);
}

void CameraController::SetLook(float yawDegrees, float pitchDegrees) {
    if (!std::isfinite(yawDegrees) || !std::isfinite(pitchDegrees)) return;
    yaw = WrapAngle(yawDegrees);
    // Needs minPitch <= maxPitch, as std::clamp is undefined otherwise. With the default limits, a
    // pitch of 12 plus a look of 100 stops at 70.
    pitch = std::clamp(pitchDegrees, minPitch, maxPitch);
}

Quat CameraController::ViewRotation() const { return transform().rotation(); }

bool CameraController::Aiming() const {
    const CharacterController* c = Controller();
    return c && c->aiming && !c->IsDead();
}

void CameraController::OnLive() {
    if (CharacterController* c = Controller()) c->AttachCamera(this);
    havePivot_ = false;
    immediatePending_ = true;
}

void CameraController::OnDormant() { RestoreFade(); }

void CameraController::OnAfterFrame() {
    const bool immediate = immediatePending_;
    UpdateCamera(GetEngine().DeltaTime(), immediate);
}

// Uses the character without a null check, so callers must have made sure there is one, as
// UpdateCamera does. A dead character without a death anchor falls back to the usual height above
// its feet.
Vec3 CameraController::CharacterPivot(bool dead) const {
    engine::Entity* ch = character.Get();
    if (dead)
        if (engine::Entity* anchor = deathAnchor.Get()) return anchor->transform().position();
    return ch->transform().position() + engine::kUp * anchorHeight;
}

float CameraController::FreeLength(const Vec3& from, const Vec3& dir, float length, const Quat& view) const {
    if (length <= 0) return 0;
    const engine::Entity* own = character.Get();
    const float r = std::max(collisionRadius, 0.f);
    // The centre ray and four around it at the camera's radius, so the sides of the view
    // do not clip into a corner that the centre ray passes.
    const Vec3 right = view * engine::kRight, up = view * engine::kUp;
    const Vec3 starts[5] = {from, from + right * r, from - right * r, from + up * r, from - up * r};
    // Mostly the nearest hit is what blocks (a wall) or there is none: one closest-hit ray
    // a probe answers that, the five side by side cast together. Only when the nearest is
    // something the camera looks through (the character itself) are all hits along that
    // probe's ray needed.
    engine::Physics::RayProbe probes[5];
    // The rays run r past the wanted length, so a wall just behind the camera's place is noticed
    // too and the gap to it can be kept.
    for (int k = 0; k < 5; ++k) probes[k] = {starts[k], dir, length + r};
    engine::RayHit firsts[5];
    CastRays(probes, firsts, obstructionLayers);
    float nearest = length + r;
    for (int k = 0; k < 5; ++k) {
        const Vec3& s = starts[k];
        const engine::RayHit& first = firsts[k];
        if (!first.collider) continue;
        if (BlocksCamera(*first.collider, own)) {
            nearest = std::min(nearest, first.distance);
            continue;
        }
        // The closest hit was something to look through, so a blocking wall may still stand behind
        // it; walk this probe's hits in order until one blocks.
        for (const engine::RayHit& h : CastRayAll(s, dir, length + r, obstructionLayers)) {
            if (!h.collider || !BlocksCamera(*h.collider, own)) continue;
            nearest = std::min(nearest, h.distance);
            break;  // nearest first
        }
    }
    // Takes the margin off again. For a length of 3.2 and r of 0.22, a wall at 2.0 leaves 1.78, no
    // hit leaves 3.42 - 0.22 = 3.2, and a wall at 0.1 clamps to 0.
    return std::clamp(nearest - r, 0.f, length);
}

bool CameraController::SightClear(const Vec3& from, const Vec3& to) const {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    // Points this close count as in sight, which also keeps the divisions by length below away
    // from zero.
    if (length < 1e-3f) return true;
    const engine::Entity* own = character.Get();
    engine::RayHit first;
    // Tries the single closest-hit ray first; the full list of hits is needed only when that hit
    // is something the camera looks through.
    if (!CastRay(from, d / length, length, obstructionLayers, &first)) return true;
    if (first.collider && BlocksCamera(*first.collider, own)) return false;
    for (const engine::RayHit& h : CastRayAll(from, d / length, length, obstructionLayers))
        if (h.collider && BlocksCamera(*h.collider, own)) return false;
    return true;
}

float CameraController::ClearSightLength(const Vec3& head, const Vec3& shoulder, const Vec3& back, float length) const {
    if (length <= 0 || SightClear(head, shoulder + back * length)) return length;
    // Something thin stands between the character and the camera's place without crossing
    // the line back from the shoulder (a lamp post, a trunk): come closer until the head is
    // in sight again, or all the way to the shoulder.
    constexpr int kSteps = 12;
    for (int i = 1; i < kSteps; ++i) {
        // Steps in by twelfths from the far end, so the first clear place is the furthest of those
        // tried: a length of 2.4 tests 2.2, 2.0 and so on down to 0.2.
        const float d = length * (1.f - static_cast<float>(i) / kSteps);
        if (SightClear(head, shoulder + back * d)) return d;
    }
    return 0;
}

Vec3 CameraController::ResolveOverlap(const Vec3& anchor, const Vec3& camera) const {
    const engine::Entity* own = character.Get();
    // Slightly smaller than the radius the rays keep (0.198 against 0.22 by default), so a camera
    // resting at exactly that distance from a wall does not count as touching it. The floor of
    // 0.01 keeps the sphere usable when collisionRadius is 0.
    const float r = std::max(collisionRadius * 0.9f, 0.01f);
    auto inside = [&](const Vec3& p) {
        for (engine::Collider* c : OverlapSphere(p, r, obstructionLayers))
            if (c && BlocksCamera(*c, own)) return true;
        return false;
    };
    if (!inside(camera)) return camera;
    // Step towards the anchor (which the rays reached) until the camera is clear.
    for (int i = 1; i <= 12; ++i) {
        const Vec3 p = glm::mix(camera, anchor, i / 12.f);
        if (!inside(p)) return p;
    }
    // Even the anchor was tested as the last step and overlaps something; it is returned anyway as
    // the closest place to the character.
    return anchor;
}

void CameraController::UpdateCamera(float dt, bool immediate) {
    engine::Entity* ch = character.Get();
    if (!ch) return;
    // Cleared only once there is a character, so a request made before one is set waits for it.
    immediatePending_ = false;
    CharacterController* cc = Controller();
    const CharacterHealth* health = ch->Get<CharacterHealth>();
    const bool dead = (health && !health->alive) || (cc && cc->IsDead());
    // Caught only on the first dead update, so the death view starts from where the player was
    // looking and then turns on its own.
    if (dead && !wasDead_) deathYaw_ = yaw;
    wasDead_ = dead;

    const float aimTarget = (!dead && cc && cc->aiming) ? 1.f : 0.f;
    aimBlend_ = immediate ? aimTarget : aimBlend_ + (aimTarget - aimBlend_) * Approach(dt, aimSmoothing);

    const Vec3 target = CharacterPivot(dead);
    if (immediate || !havePivot_) pivot_ = target;
    else pivot_ = glm::mix(pivot_, target, Approach(dt, followSmoothing));
    // Applied after the smoothing, to height only. With a lag of 0.4, a target at 10 and a pivot
    // at 9.2, the pivot is lifted to 9.6; sideways it may trail by any amount.
    if (const float lag = std::max(maxVerticalLag, 0.f); std::abs(pivot_.y - target.y) > lag)
        pivot_.y = target.y + std::copysign(lag, pivot_.y - target.y);
    havePivot_ = true;

    float usePitch = pitch;
    Vec3 offset = glm::mix(shoulderOffset, aimShoulderOffset, aimBlend_);
    float wanted = glm::mix(distance, aimDistance, aimBlend_);
    if (dead) {
        // The death view: higher and further back, slowly coming round.
        usePitch = deathPitch;
        offset = Vec3(0);
        wanted = deathDistance;
        // Turns 12 degrees a second, a full circle in 30 s. yaw itself is left alone, so the
        // player's look direction is still there if the character comes back to life.
        if (!immediate) deathYaw_ = WrapAngle(deathYaw_ + 12.f * dt);
    }
    const Quat view = ViewRotationOf(dead ? deathYaw_ : yaw, usePitch);
    const Vec3 right = view * engine::kRight, up = view * engine::kUp, back = view * -engine::kForward;

    // First from the pivot out to the shoulder point, then back from there.
    Vec3 shoulder = pivot_;
    const Vec3 side = right * offset.x + up * offset.y;
    // With no offset, as in the death view, there is no direction to normalize and the shoulder
    // point stays on the pivot.
    if (const float sideLen = glm::length(side); sideLen > 1e-4f)
        shoulder = pivot_ + side / sideLen * FreeLength(pivot_, side / sideLen, sideLen, view);
    // The sight check starts from the unsmoothed target, where the character really is this frame,
    // while the shoulder hangs on the trailing pivot.
    const float free = ClearSightLength(target, shoulder, back, FreeLength(shoulder, back, std::max(wanted, 0.f), view));
    // Pulled in at once when something is in the way; eased back out once it is gone.
    if (immediate || free < currentDistance_) currentDistance_ = free;
    else currentDistance_ += (free - currentDistance_) * Approach(dt, zoomSmoothing);
    // Keeps currentDistance_ from ever exceeding the free length, whatever share the easing added.
    currentDistance_ = std::min(currentDistance_, free);
    Vec3 pos = shoulder + back * currentDistance_;
    pos = ResolveOverlap(shoulder, pos);

    transform().SetPositionAndRotation(pos, view);
    if (engine::Camera* cam = ViewCamera()) cam->fieldOfView = glm::mix(fieldOfView, aimFieldOfView, aimBlend_);
    // Hands over the player's yaw, not the turning death yaw.
    if (cc) cc->lookYaw = yaw;
    UpdateAimPoint();
    ApplyFade();
}

void CameraController::UpdateAimPoint() {
    const Vec3 from = transform().position();
    const Vec3 fwd = transform().forward();
    // Start level with the character: nothing between the camera and the character's
    // shoulder can be what the player aims at.
    const float skip = std::max(0.f, glm::dot(pivot_ - from, fwd));
    const Vec3 start = from + fwd * skip;
    engine::RayHit hit;
    aimHit_ = RaycastIgnoring(start, fwd, aimRange, -1, character.Get(), hit);
    // On a miss the point lies at full range along the view, so there is always something to shoot
    // towards. The range counts from the skipped start, not from the camera.
    aimPoint_ = aimHit_ ? hit.point : start + fwd * aimRange;
}

void CameraController::ApplyFade() {
    engine::Entity* ch = character.Get();
    engine::Entity* anchor = fadeTransform.Get();
    const Vec3 near = anchor ? anchor->transform().position() : pivot_;
    const float d = glm::length(transform().position() - near);
    if (!ch || fadeDistance <= 0 || d >= fadeDistance) {
        RestoreFade();
        return;
    }
    // The original alphas are recorded once per fade. Reading them again while faded would take
    // the reduced values as originals, and the meshes would grow fainter each frame.
    if (faded_.empty())
        for (engine::MeshDrawer* mr : ch->FindAllInChildren<engine::MeshDrawer>())
            faded_.push_back({mr, mr->color.a});
    // With a fadeDistance of 0.9, a camera 0.45 away gives half the original alpha; the lower
    // bound keeps 15 percent of it however close the camera comes.
    const float share = std::clamp(d / fadeDistance, 0.15f, 1.f);
    for (const Faded& f : faded_)
        if (engine::MeshDrawer* mr = f.renderer.Get()) mr->color.a = f.alpha * share;
}

// Puts back the recorded alphas, skipping meshes that no longer exist, and empties the list so
// that the next fade records afresh. Calling it with nothing faded does nothing.
void CameraController::RestoreFade() {
    for (const Faded& f : faded_)
        if (engine::MeshDrawer* mr = f.renderer.Get()) mr->color.a = f.alpha;
    faded_.clear();
}

}  // namespace character
