#include "packages/traffic/TrafficCar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Body.h"
#include "engine/render/Camera.h"
#include "packages/traffic/Ground.h"
#include "packages/traffic/RoadNetwork.h"
#include "packages/traffic/TrafficAI.h"
#include "packages/traffic/TrafficNavigation.h"
#include "packages/vehicle/Sight.h"
#include "packages/vehicle/VehicleController.h"
#include "packages/vehicle/VehicleLights.h"
#include "packages/vehicle/SuspensionWheel.h"

namespace traffic {

using engine::Vec3;

QW_COMPONENT(TrafficCar) {
    type.Field("engineTorque", &TrafficCar::engineTorque)
        .Field("maxAcceleration", &TrafficCar::maxAcceleration)
        .Field("playerControlled", &TrafficCar::playerControlled)
        .Field("maxSteerAngle", &TrafficCar::maxSteerAngle)
        .Field("maxBrakeDeceleration", &TrafficCar::maxBrakeDeceleration)
        .Field("parkingBrakeTorque", &TrafficCar::parkingBrakeTorque)
        .Field("wheels", &TrafficCar::wheels)
        .Field("farDistance", &TrafficCar::farDistance)
        .Field("nearDistance", &TrafficCar::nearDistance)
        .Field("unseenDistance", &TrafficCar::unseenDistance)
        .Op("TakeUpWheels", &TrafficCar::TakeUpWheels);
}

namespace {
float Clean(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.f; }

// Who could see or touch a traffic car: the cameras and the player's agents (the hero and
// the car he drives), read once per frame and engine.
struct Watchers {
    const engine::Engine* engine = nullptr;
    const RoadNetwork* network = nullptr;
    std::uint64_t frame = ~std::uint64_t(0);
    double time = -1;
    bool any = false;  // no camera: nothing counts as unwatched
    std::vector<Vec3> points;  // cameras first, then the player's agents
    std::size_t cameras = 0;
};

const Watchers& CurrentWatchers(const engine::Engine& e, const RoadNetwork* n) {
    static Watchers w;
    if (w.engine == &e && w.network == n && w.frame == e.FrameCount() && w.time == e.Time()) return w;
    w.engine = &e;
    w.network = n;
    w.frame = e.FrameCount();
    w.time = e.Time();
    w.points.clear();
    for (const engine::Camera* c : engine::Camera::AllCameras(e)) w.points.push_back(c->transform().position());
    w.cameras = w.points.size();
    w.any = w.cameras > 0;
    if (n)
        for (const AgentState& a : n->Agents())
            if (a.kind == AgentKind::Player) w.points.push_back(a.position);
    return w;
}

// Within `near` of a camera or the player, or in a camera's view (grown by `radius`)
// closer than `unseen`.
bool Watched(const engine::Engine& e, const RoadNetwork* n, const Vec3& p, float near, float unseen, float radius) {
    const Watchers& w = CurrentWatchers(e, n);
    if (!w.any) return true;
    float closestCamera = 1e30f;
    for (std::size_t i = 0; i < w.points.size(); ++i) {
        const float d = glm::length(p - w.points[i]);
        if (d < near) return true;
        if (i < w.cameras) closestCamera = std::min(closestCamera, d);
    }
    return closestCamera < unseen && !vehicle::OutOfSight(e, p, radius);
}

engine::Quat Heading(float yaw) { return glm::angleAxis(yaw, Vec3(0, 1, 0)); }

float Wrap(float a) {
    constexpr float kPi = 3.14159265f;
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// The route's heading at `ahead`: the chord over a few metres, which turns smoothly where
// the lanes' polylines bend.
Vec3 ChordAhead(const TrafficNavigation& nav, float ahead) {
    return FlatDir(nav.PointAhead(ahead + 1.5f) - nav.PointAhead(ahead - 1.5f));
}

// Margins of the views: a car is carried only well outside a view, and taken back onto its
// wheels as it nears one.
constexpr float kCarryMargin = 8.f;
constexpr float kWakeMargin = 4.f;
// Seconds on its wheels before it may be carried again, so it has settled on them.
constexpr float kSettleTime = 1.f;
// Metres of travel over which a carried car closes in on the lane's centre line.
constexpr float kMergeLength = 10.f;
}  // namespace

void TrafficCar::SetInputs(float throttle, float brake, float steering) {
    throttle_ = Clean(throttle, 0.f, 1.f);
    brake_ = Clean(brake, 0.f, 1.f);
    steer_ = Clean(steering, -1.f, 1.f);
}

float TrafficCar::speed() const {
    auto* rb = body_.Get(*this);
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.f;
}

std::vector<TrafficWheel*> TrafficCar::Wheels() const {
    std::vector<TrafficWheel*> out;
    for (const auto& w : wheels)
        if (TrafficWheel* p = w.Get()) out.push_back(p);
    return out;
}

void TrafficCar::FindWheels() {
    found_ = true;
    for (const auto& w : wheels)
        if (w) return;
    wheels.clear();
    for (TrafficWheel* w : entity().FindAllInChildren<TrafficWheel>(true)) wheels.push_back(w);
}

void TrafficCar::OnFirstRun() {
    if (!found_) FindWheels();
}

void TrafficCar::OnLive() {
    if (!found_) FindWheels();
}

void TrafficCar::LetGo() {
    for (TrafficWheel* w : Wheels()) {
        vehicle::SuspensionWheel* c = w->Collider();
        if (!c) continue;
        c->driveTorque = 0;
        c->brakeTorque = parkingBrakeTorque;
        c->steering = 0;
    }
    braking_ = false;
}

void TrafficCar::OnDormant() {
    // Whoever drives the car next starts from wheels without drive, and on them.
    if (carried_) {
        carried_ = false;
        HoldWheels(false);
        if (auto* rb = body_.Get(*this)) rb->isKinematic = false;
    }
    rolling_ = 0;
    LetGo();
}

void TrafficCar::HoldWheels(bool held) {
    for (TrafficWheel* w : Wheels())
        if (vehicle::SuspensionWheel* c = w->Collider()) c->held = held;
}

bool TrafficCar::MayBeCarried(engine::Body& rb) {
    if (farDistance <= 0 || rolling_ < kSettleTime || rb.isKinematic) return false;
    TrafficNavigation* nav = nav_.Get(*this);
    const TrafficAI* ai = ai_.Get(*this);
    if (!nav || !nav->HasRoute() || nav->Offset() > 1.5f || !ai || !ai->IsRunning() ||
        ai->reason() == TrafficAI::Reason::Lost || ai->isUpSideDown())
        return false;
    // Settled on its wheels: upright, all of them on the ground, not bouncing or rolling.
    const engine::Transform& t = transform();
    if (t.up().y < 0.97f || std::abs(rb.velocity().y) > 0.3f) return false;
    const Vec3 w = rb.angularVelocity();
    if (std::abs(w.x) > 0.2f || std::abs(w.z) > 0.2f) return false;
    if (sorted_.empty()) return false;
    for (TrafficWheel* tw : sorted_) {
        const vehicle::SuspensionWheel* c = tw->Collider();
        if (!c || !c->isGrounded() || c->isSkidding()) return false;
    }
    return !Watched(GetEngine(), nav->Network(), t.position(), farDistance, unseenDistance, kCarryMargin);
}

void TrafficCar::StartCarrying(engine::Body& rb) {
    TrafficNavigation* nav = nav_.Get(*this);
    const engine::Transform& t = transform();
    const Vec3 pos = t.position();
    nav->Advance(pos);
    const Vec3 centre = nav->PointAhead(0);
    const Vec3 dir = ChordAhead(*nav, 0);
    const float yaw = YawOf(FlatDir(t.forward()));
    side_ = glm::dot(Flat(pos - centre), RightOf(dir));
    turned_ = Wrap(yaw - YawOf(dir));
    ride_ = pos.y - centre.y;
    stance_ = glm::normalize(glm::inverse(Heading(yaw)) * t.rotation());
    carriedSpeed_ = std::max(glm::dot(rb.velocity(), t.forward()), 0.f);
    carried_ = true;
    rb.isKinematic = true;
    HoldWheels(true);
}

void TrafficCar::Carry(engine::Body& rb) {
    TrafficNavigation* nav = nav_.Get(*this);
    const float dt = GetEngine().FixedDeltaTime();
    // The speed its wheels would give it on level ground: the same drive limit, brakes and
    // engine braking as below.
    const float mass = std::max(rb.mass, 1.f);
    float accel;
    if (maxAcceleration < 0) accel = maxAcceleration;
    else if (brake_ > 0.01f) accel = -brake_ * maxBrakeDeceleration;
    else if (throttle_ > 0.01f) accel = std::min(throttle_ * std::max(engineTorque, 0.f) / (mass * radius_), maxAcceleration);
    else accel = -0.4f;
    carriedSpeed_ = std::max(carriedSpeed_ + accel * dt, 0.f);
    braking_ = brake_ > 0.01f || maxAcceleration < 0;
    if (auto* lights = lights_.Get(*this)) lights->SetSignals(braking_, false);

    const float step = carriedSpeed_ * dt;
    nav->Advance(transform().position());
    const float fade = std::exp(-step / kMergeLength);
    side_ *= fade;
    turned_ *= fade;
    const Vec3 centre = nav->PointAhead(step);
    const Vec3 dir = ChordAhead(*nav, step);
    const Vec3 p = centre + RightOf(dir) * side_ + Vec3(0, ride_, 0);
    rb.MovePosition(p);
    rb.MoveRotation(Heading(YawOf(dir) + turned_) * stance_);
}

void TrafficCar::TakeUpWheels() {
    if (!carried_) return;
    carried_ = false;
    rolling_ = 0;
    HoldWheels(false);
    auto* rb = body_.Get(*this);
    if (!rb) return;
    rb->isKinematic = false;
    // On with the speed it was carried at, turning as its lane turns there.
    const engine::Transform& t = transform();
    const Vec3 fwd = t.forward();
    float yawRate = 0;
    if (TrafficNavigation* nav = nav_.Get(*this); nav && nav->HasRoute() && carriedSpeed_ > 0.01f) {
        const float dt = GetEngine().FixedDeltaTime();
        const float ahead = carriedSpeed_ * dt;
        yawRate = Wrap(YawOf(ChordAhead(*nav, ahead)) - YawOf(ChordAhead(*nav, 0))) / dt;
    }
    rb->SetVelocity(fwd * carriedSpeed_);
    rb->SetAngularVelocity(Vec3(0, yawRate, 0));
}

void TrafficCar::OnTouchStart(const engine::Collision& collision) {
    // Something that moves on its own ran into it: that has to play out on the wheels.
    if (carried_ && collision.body && !collision.body->isKinematic) TakeUpWheels();
}

void TrafficCar::Sort(engine::Body& rb) {
    // Front wheels steer, rear ones are driven, unless the wheel says otherwise.
    sorted_ = Wheels();
    steers_.assign(sorted_.size(), 0);
    driven_.assign(sorted_.size(), 0);
    const engine::Transform& bt = rb.entity().transform();
    const engine::Quat inv = glm::inverse(bt.rotation());
    float radius = 0;
    drivenCount_ = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        vehicle::SuspensionWheel* c = sorted_[i]->Collider();
        const float z = c ? (inv * (c->transform().position() - bt.position())).z : 0.f;
        steers_[i] = sorted_[i]->steers >= 0 ? sorted_[i]->steers != 0 : z > 0;
        driven_[i] = c && (sorted_[i]->driven >= 0 ? sorted_[i]->driven != 0 : z <= 0);
        if (driven_[i]) {
            ++drivenCount_;
            radius += std::max(c->radius, 0.05f);
        }
    }
    radius_ = drivenCount_ ? radius / float(drivenCount_) : 0.34f;
}

// Compares in order and skips dead entries, so a reordered list counts as changed too. It must run
// before sorted_ is used, since that holds plain pointers.
bool TrafficCar::SameWheels() const {
    std::size_t i = 0;
    for (const auto& w : wheels) {
        TrafficWheel* p = w.Get();
        if (!p) continue;
        if (i >= sorted_.size() || sorted_[i] != p) return false;
        ++i;
    }
    return i == sorted_.size();
}

void TrafficCar::OnPhysicsStep() {
    if (!found_) FindWheels();
    if (playerControlled) {
        TakeUpWheels();
        // Handed to the player: let go of the wheels once, then leave them alone.
        if (!letGo_) LetGo();
        letGo_ = true;
        return;
    }
    letGo_ = false;
    auto* rb = body_.Get(*this);
    if (!rb) return;
    if (!SameWheels()) Sort(*rb);
    if (carried_) {
        TrafficNavigation* nav = nav_.Get(*this);
        if (farDistance > 0 && nav && nav->HasRoute() &&
            !Watched(GetEngine(), nav->Network(), transform().position(), nearDistance, unseenDistance * 0.9f, kWakeMargin)) {
            Carry(*rb);
            return;
        }
        TakeUpWheels();
    } else if (MayBeCarried(*rb)) {
        StartCarrying(*rb);
        Carry(*rb);
        return;
    }
    rolling_ += GetEngine().FixedDeltaTime();
    const std::vector<TrafficWheel*>& all = sorted_;
    if (all.empty()) return;
    const float radius = radius_;
    const float mass = std::max(rb->mass, 1.f);
    const float v = glm::dot(rb->velocity(), transform().forward());

    float drive = 0;       // total wheel torque
    float brakeEach = 0;   // per wheel
    const float perWheelDecel = mass * radius / float(all.size());
    if (maxAcceleration < 0) {
        // Hard braking: whatever the AI says, no drive and the brakes on at this rate.
        brakeEach = perWheelDecel * -maxAcceleration;
    } else {
        drive = throttle_ * std::max(engineTorque, 0.f);
        // No faster gain of speed than allowed (resistances aside).
        drive = std::min(drive, mass * maxAcceleration * radius);
        brakeEach = brake_ * perWheelDecel * maxBrakeDeceleration;
        if (brake_ > 0.01f) drive = 0;
        else if (throttle_ <= 0.01f) brakeEach = perWheelDecel * 0.4f;  // rolling resistance, engine braking
    }
    if (v < -0.5f && drive > 0) {  // rolling backwards while asked to go: brake first
        brakeEach = std::max(brakeEach, perWheelDecel * 4.f);
        drive = 0;
    }
    const float steering = steer_ * maxSteerAngle;
    const float share = drivenCount_ ? drive / float(drivenCount_) : 0.f;
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->Apply(driven_[i] ? share : 0.f, brakeEach, steers_[i] ? steering : 0.f);
    braking_ = brakeEach > perWheelDecel * 1.f;
    if (auto* lights = lights_.Get(*this)) lights->SetSignals(braking_, false);
    if ((drive > 0 || steer_ != 0) && rb->IsSleeping()) rb->WakeUp();
}

}  // namespace traffic
