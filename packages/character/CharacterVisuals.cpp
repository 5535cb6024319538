/*
 * Builds a jointed figure from simple meshes and poses it by calculation from the animator's state
 * and parameters. Build creates the bones and hangs the meshes on them; AttachHandItems then puts
 * the carried items in the right hand. After each frame Pose fills one array of Euler angles in
 * layers: locomotion, held weapon, air, aim, one-shot states, flinch and death, where a later
 * layer blends over, adds to or replaces the earlier ones. The angles are then written to the
 * bones, and the IK turns the result towards the aim, so it has to come last. The B values index
 * kBones, the bones list and the angle array alike.
 */
#include "packages/character/CharacterVisuals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshDrawer.h"
#include "packages/character/AnimatorAccess.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterIK.h"
#include "packages/character/Queries.h"

namespace character {

using engine::Color;
using engine::Vec3;

QW_COMPONENT(CharacterVisuals) {
    type.Field("skinColor", &CharacterVisuals::skinColor)
        .Field("hairColor", &CharacterVisuals::hairColor)
        .Field("shirtColor", &CharacterVisuals::shirtColor)
        .Field("pantsColor", &CharacterVisuals::pantsColor)
        .Field("shoeColor", &CharacterVisuals::shoeColor)
        .Field("accentColor", &CharacterVisuals::accentColor)
        .Field("hairStyle", &CharacterVisuals::hairStyle)
        .Field("bulk", &CharacterVisuals::bulk)
        .Field("build", &CharacterVisuals::build)
        .Field("handItems", &CharacterVisuals::handItems)
        .Field("bones", &CharacterVisuals::bones)
        .Field("flinches", &CharacterVisuals::flinches);
}

namespace {

// The order must match the rows of kBones, and a parent must come before its children, because
// Build looks the parent up among the bones it has already made.
enum B { Hips, Spine, Chest, Neck, Head, LUpperArm, LLowerArm, LHand, RUpperArm, RLowerArm, RHand,
         LUpperLeg, LLowerLeg, LFoot, RUpperLeg, RLowerLeg, RFoot, BoneCount };

// Rest positions add up along the parents. The foot joint stands at 0.95 - 0.04 - 0.44 - 0.42 =
// 0.05 above the origin and the head joint at 0.95 + 0.10 + 0.20 + 0.27 + 0.08 = 1.60.
struct BoneDef {
    const char* name;
    int parent;  // -1: the model object
    Vec3 rest;   // local position (x scaled by bulk)
};
// Origin at the feet, about 1.85 m tall, facing +Z.
constexpr BoneDef kBones[BoneCount] = {
    {"Hips", -1, {0, 0.95f, 0}},          {"Spine", Hips, {0, 0.10f, 0}},
    {"Chest", Spine, {0, 0.20f, 0}},      {"Neck", Chest, {0, 0.27f, 0}},
    {"Head", Neck, {0, 0.08f, 0}},        {"LeftUpperArm", Chest, {-0.23f, 0.22f, 0}},
    {"LeftLowerArm", LUpperArm, {0, -0.29f, 0}}, {"LeftHand", LLowerArm, {0, -0.26f, 0}},
    {"RightUpperArm", Chest, {0.23f, 0.22f, 0}}, {"RightLowerArm", RUpperArm, {0, -0.29f, 0}},
    {"RightHand", RLowerArm, {0, -0.26f, 0}},    {"LeftUpperLeg", Hips, {-0.1f, -0.04f, 0}},
    {"LeftLowerLeg", LUpperLeg, {0, -0.44f, 0}}, {"LeftFoot", LLowerLeg, {0, -0.42f, 0}},
    {"RightUpperLeg", Hips, {0.1f, -0.04f, 0}},  {"RightLowerLeg", RUpperLeg, {0, -0.44f, 0}},
    {"RightFoot", RLowerLeg, {0, -0.42f, 0}},
};

enum Paint { Skin, Hair, Shirt, Pants, Shoes, Accent, Dark };

// One mesh hung on a bone. The offset is in the bone's own space, so the mesh swings about the
// joint and not about its middle. The foot box, 0.08 high and 0.01 below a joint at 0.05, has its
// sole at 0.
struct PartDef {
    const char* name;
    int bone;
    const char* mesh;
    Vec3 size;
    Vec3 offset;
    Paint paint;
    // Set for the trunk parts, whose width follows bulk. Limbs keep their girth and just move
    // outwards with the scaled shoulder and hip joints.
    bool scaleWidth;
};
constexpr PartDef kParts[] = {
    {"Pelvis", Hips, "roundedBox", {0.34f, 0.18f, 0.21f}, {0, 0, 0}, Pants, true},
    {"Belt", Hips, "box", {0.35f, 0.05f, 0.22f}, {0, 0.085f, 0}, Shoes, true},
    {"Belly", Spine, "roundedBox", {0.33f, 0.24f, 0.2f}, {0, 0.1f, 0}, Shirt, true},
    {"Torso", Chest, "roundedBox", {0.44f, 0.3f, 0.25f}, {0, 0.12f, 0}, Shirt, true},
    {"NeckMesh", Neck, "cylinder", {0.1f, 0.12f, 0.1f}, {0, 0.02f, 0}, Skin, false},
    {"Skull", Head, "roundedBox", {0.22f, 0.26f, 0.24f}, {0, 0.12f, 0}, Skin, false},
    {"Nose", Head, "box", {0.04f, 0.05f, 0.04f}, {0, 0.1f, 0.125f}, Skin, false},
    {"LeftEyeMesh", Head, "box", {0.035f, 0.03f, 0.02f}, {-0.05f, 0.145f, 0.118f}, Dark, false},
    {"RightEyeMesh", Head, "box", {0.035f, 0.03f, 0.02f}, {0.05f, 0.145f, 0.118f}, Dark, false},
    {"LeftUpperArmMesh", LUpperArm, "capsule", {0.11f, 0.32f, 0.11f}, {0, -0.14f, 0}, Shirt, false},
    {"LeftLowerArmMesh", LLowerArm, "capsule", {0.095f, 0.29f, 0.095f}, {0, -0.13f, 0}, Skin, false},
    {"LeftHandMesh", LHand, "roundedBox", {0.085f, 0.1f, 0.06f}, {0, -0.05f, 0}, Skin, false},
    {"RightUpperArmMesh", RUpperArm, "capsule", {0.11f, 0.32f, 0.11f}, {0, -0.14f, 0}, Shirt, false},
    {"RightLowerArmMesh", RLowerArm, "capsule", {0.095f, 0.29f, 0.095f}, {0, -0.13f, 0}, Skin, false},
    {"RightHandMesh", RHand, "roundedBox", {0.085f, 0.1f, 0.06f}, {0, -0.05f, 0}, Skin, false},
    {"LeftUpperLegMesh", LUpperLeg, "capsule", {0.15f, 0.47f, 0.15f}, {0, -0.21f, 0}, Pants, false},
    {"LeftLowerLegMesh", LLowerLeg, "capsule", {0.12f, 0.44f, 0.12f}, {0, -0.2f, 0}, Pants, false},
    {"LeftFootMesh", LFoot, "roundedBox", {0.12f, 0.08f, 0.26f}, {0, -0.01f, 0.05f}, Shoes, false},
    {"RightUpperLegMesh", RUpperLeg, "capsule", {0.15f, 0.47f, 0.15f}, {0, -0.21f, 0}, Pants, false},
    {"RightLowerLegMesh", RLowerLeg, "capsule", {0.12f, 0.44f, 0.12f}, {0, -0.2f, 0}, Pants, false},
    {"RightFootMesh", RFoot, "roundedBox", {0.12f, 0.08f, 0.26f}, {0, -0.01f, 0.05f}, Shoes, false},
};

// Eases from 0 to 1 with no speed at either end: 0.25 gives about 0.16 and 0.5 gives 0.5. Input
// outside the range is clamped first.
float Smooth01(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return x * x * (3 - 2 * x);
}
// A bump over a one-shot state: rises, holds, falls back by its end.
float Bump(float u) { return std::sin(std::clamp(u, 0.f, 1.f) * 3.14159265f); }

// The match is case-sensitive: "Shoot" is found in "PistolShoot" but not in "shoot".
bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

// Made once from kBones, in the same order, so an index here is also an index into the bones list.
// The pointers are to string literals and stay valid for the whole process.
const std::vector<const char*>& CharacterVisuals::BoneNames() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> n;
        for (const BoneDef& b : kBones) n.push_back(b.name);
        return n;
    }();
    return names;
}

// Compares the text, not the pointers, so name must not be null. Gives null for an unknown name, a
// bones list too short to reach it, or a reference that no longer resolves.
engine::Entity* CharacterVisuals::BoneObject(const char* name) const {
    const auto& names = BoneNames();
    for (std::size_t i = 0; i < names.size() && i < bones.size(); ++i)
        if (std::string_view(names[i]) == name) return bones[i].Get();
    return nullptr;
}

engine::Entity* CharacterVisuals::RightHand() const { return BoneObject("RightHand"); }

// The cached object is used while it is this object, its parent or something with a controller;
// otherwise the search runs again. It falls back from a controller among the parents to the parent
// and then to this object, so the result is never null and callers dereference it unchecked.
engine::Entity* CharacterVisuals::Root() const {
    if (engine::Entity* r = root_.Get(); r && (r == &entity() || r == transform().Parent() ||
                                              r->Get<CharacterController>()))
        return r;
    engine::Entity* found = nullptr;
    if (auto* c = FindInParents<CharacterController>()) found = &c->entity();
    else found = transform().Parent() ? transform().Parent() : &entity();
    root_ = found;
    return found;
}

// An empty reference is looked up again on each call, so an animator that appears later is still
// picked up.
engine::Animator* CharacterVisuals::CharacterAnimator() const {
    if (engine::Animator* a = animator_.Get()) return a;
    engine::Animator* a = Anim::Of(*Root());
    animator_ = a;
    return a;
}

void CharacterVisuals::OnCreate() {
    if (build) Build();
}

// Needs the right hand bone, which Build makes in OnCreate; without one nothing is attached.
void CharacterVisuals::OnFirstRun() { AttachHandItems(); }

// Bones are appended in B order, which BoneObject and Pose rely on, so an existing set must not be
// added to.
void CharacterVisuals::Build() {
    if (Built()) return;
    engine::Engine& e = GetEngine();
    const float w = std::clamp(bulk, 0.6f, 1.6f);
    std::array<engine::Entity*, BoneCount> made{};
    for (int i = 0; i < BoneCount; ++i) {
        const BoneDef& d = kBones[i];
        engine::Entity* parent = d.parent < 0 ? &entity() : made[static_cast<std::size_t>(d.parent)];
        engine::Entity* o = e.CreateObject(d.name, parent);
        o->layer = entity().layer;
        // Bulk moves joints sideways only: at 1.5 the shoulder goes from 0.23 to 0.345 while its
        // height stays. The clamp on w keeps extreme values from collapsing or tearing apart the
        // figure.
        o->transform().SetLocalPosition(Vec3(d.rest.x * w, d.rest.y, d.rest.z));
        made[static_cast<std::size_t>(i)] = o;
        bones.emplace_back(o);
    }
    auto paint = [&](Paint p) -> Color {
        switch (p) {
            case Skin: return skinColor;
            case Hair: return hairColor;
            case Shirt: return shirtColor;
            case Pants: return pantsColor;
            case Shoes: return shoeColor;
            case Accent: return accentColor;
            default: return {0.07f, 0.07f, 0.09f, 1};
        }
    };
    // Colour and layer are copied into the new object here, so changing the fields after Build
    // does not repaint or move existing parts.
    auto part = [&](const char* name, int bone, const char* mesh, Vec3 size, Vec3 offset, Color color, float rounding) {
        engine::Entity* o = e.CreateObject(name, made[static_cast<std::size_t>(bone)]);
        o->layer = entity().layer;
        o->transform().SetLocalPosition(offset);
        auto* mr = o->Add<engine::MeshDrawer>();
        mr->mesh = mesh;
        mr->size = size;
        mr->rounding = rounding;
        mr->color = color;
    };
    for (const PartDef& p : kParts) {
        Vec3 size = p.size;
        if (p.scaleWidth) size.x *= w;
        Vec3 offset = p.offset;
        // The rounding is 0.3 of the shortest side, below the half at which opposite corners would
        // meet. The pelvis, 0.18 at its shortest, gets 0.054. It is taken after the bulk scaling
        // so that it fits the final box.
        const float rounding = std::string_view(p.mesh) == "roundedBox" ? std::min({size.x, size.y, size.z}) * 0.3f : 0.1f;
        part(p.name, p.bone, p.mesh, size, offset, paint(p.paint), rounding);
    }
    // Values without a case, 1 among them, add no headwear and leave the skull bare, but still get
    // the collar below. The hair, cap and beanie tops are wider than the 0.22 skull, so they
    // enclose it.
    switch (hairStyle) {
        case 0:
            part("HairTop", Head, "roundedBox", {0.235f, 0.09f, 0.25f}, {0, 0.235f, -0.005f}, hairColor, 0.04f);
            part("HairBack", Head, "roundedBox", {0.228f, 0.11f, 0.05f}, {0, 0.19f, -0.103f}, hairColor, 0.02f);
            break;
        case 2:
            part("Cap", Head, "roundedBox", {0.245f, 0.085f, 0.255f}, {0, 0.245f, 0}, accentColor, 0.04f);
            part("CapBrim", Head, "box", {0.2f, 0.02f, 0.11f}, {0, 0.215f, 0.16f}, accentColor, 0.1f);
            break;
        case 3:
            part("Beanie", Head, "roundedBox", {0.245f, 0.11f, 0.255f}, {0, 0.24f, -0.002f}, accentColor, 0.05f);
            break;
        default: break;
    }
    // The accent as a collar over the shirt (caps and beanies carry it otherwise).
    if (hairStyle != 2 && hairStyle != 3)
        part("Collar", Chest, "roundedBox", {0.2f, 0.05f, 0.2f}, {0, 0.265f, 0}, accentColor, 0.02f);
}

void CharacterVisuals::AttachHandItems() {
    engine::Entity* hand = RightHand();
    if (!hand) return;
    for (const auto& ref : handItems) {
        engine::Entity* item = ref.Get();
        // An item already in the hand is skipped, so calling this again does not reset a placement
        // that was changed since.
        if (!item || item->transform().Parent() == hand) continue;
        item->transform().SetParent(hand, false);
        // The item's +Z (a barrel, a blade) runs on from the fist, its +Y up the back of
        // the hand: aimed with the arm, the barrel points where the arm points.
        item->transform().SetLocalPosition(Vec3(0, -0.07f, 0.015f));
        // A quarter turn about X carries the item's +Z onto the hand's -Y, the way the arm bones
        // hang, and its +Y onto the hand's +Z. HoldAlong in the IK counts on the same layout, so
        // the two must change together.
        item->transform().SetLocalRotation(engine::QuatFromEuler(Vec3(90, 0, 0)));
    }
}

void CharacterVisuals::OnAfterFrame() {
    if (!Built()) return;
    // An animator switched off (culled off screen by the game) holds the pose as it is.
    if (engine::Animator* a = CharacterAnimator(); a && !a->IsRunning()) return;
    // Pose sets rotations outright while the IK multiplies its turn onto what it finds. In the
    // other order the aim would be overwritten, and solving without a fresh pose would add the
    // turn again each frame, which is why the return above skips both.
    Pose(GetEngine().DeltaTime());
    if (auto* ik = Cached(ik_, *Root())) ik->Solve(GetEngine().DeltaTime());
}

// A new hit during a flinch restarts it instead of adding to it. One sum tests all three
// components, since NaN or infinity in any of them makes the sum not finite; the push then counts
// as zero, which gives a plain jolt backwards.
void CharacterVisuals::Flinch(const Vec3& push) {
    flinchLeft_ = kFlinchTime;
    flinchPush_ = std::isfinite(push.x + push.y + push.z) ? push : Vec3(0);
    ++flinches;
}

// Angles are worked out afresh on each call; only the timers, the walk phase and the blends carry
// over. Negative X swings a hanging limb forward, while positive X leans the trunk forward.
// Negative Z lifts the left arm outwards and positive Z the right arm.
void CharacterVisuals::Pose(float dt) {
    engine::Animator* a = CharacterAnimator();
    const std::string state = Anim::CurrentState(a);
    if (state != lastState_) {
        lastState_ = state;
        stateTime_ = 0;
    } else {
        stateTime_ += dt;
    }
    // stateTime_ is the fallback clock for a character without an animator. It restarts when the
    // state's name changes, so entering the same state twice in a row does not restart it.
    const float st = a ? Anim::StateTime(a) : stateTime_;
    time_ += dt;

    float speed = Anim::Has(a, anim::kSpeed) ? Anim::GetFloat(a, anim::kSpeed) : 0.f;
    // A "run" flag lifts the speed to at least 5, which is past the 4.7 where the run weight below
    // reaches 1.
    if (Anim::GetBool(a, "run")) speed = std::max(speed, 5.f);
    // An animator without the grounded parameter counts as standing; otherwise its character would
    // hang in the jump pose for good.
    const bool grounded = !Anim::Has(a, anim::kGrounded) || Anim::GetBool(a, anim::kGrounded);
    const bool aiming = Anim::GetBool(a, anim::kAiming);
    const int weapon = Anim::GetInteger(a, anim::kWeaponType);
    const auto* controller = Cached(controller_, *Root());

    const bool dead = state == anim::kDeath || (controller && controller->IsDead());
    const bool jumping = state == anim::kJump || state == anim::kFall || !grounded;
    const bool hurt = state == anim::kHurt;
    const bool pickup = state == anim::kPickup;
    const bool shooting = Contains(state, "Shoot") || Contains(state, "Fire");
    // A state name that fits both lists is treated as shooting, so the swing does not take the gun
    // arm.
    const bool striking = !shooting && (Contains(state, "Attack") || Contains(state, "Punch") ||
                                        Contains(state, "Strike") || Contains(state, "Melee"));

    // Death builds up over 0.7 seconds but drops to 0 at once, so a revived character is upright
    // on the next pose.
    deathBlend_ = dead ? std::min(1.f, deathBlend_ + dt / 0.7f) : 0.f;
    // Closes a share of the remaining gap per frame: at a dt of 0.05 that is half of it. The limit
    // of 1 keeps a long frame from overshooting the target.
    airBlend_ += ((jumping ? 1.f : 0.f) - airBlend_) * std::min(1.f, dt * 10.f);
    const bool gunUp = (weapon == 1 || weapon == 2) && (aiming || shooting);
    aimBlend_ += ((gunUp ? 1.f : 0.f) - aimBlend_) * std::min(1.f, dt * 14.f);

    std::array<Vec3, BoneCount> e{};  // Euler degrees per bone
    Vec3 hips(0);

    // ---- locomotion ----------------------------------------------------------------
    const float run = std::clamp((speed - 2.2f) / 2.5f, 0.f, 1.f);
    // Small speeds fade the whole gait in, so 0.3 gives half-size steps. The run weight starts
    // above 2.2: a speed of 3.45 gives 0.5 and a stride of 1.95.
    const float moving = std::clamp(speed / 0.6f, 0.f, 1.f);
    const float stride = 1.3f + 1.3f * run;
    // The phase advances with distance, one cycle per stride, so the steps keep pace with the
    // ground: speed 5 with a stride of 2.6 makes about 1.9 cycles a second. Wrapping at a full
    // turn keeps the value small and the sine exact over a long session.
    phase_ = std::fmod(phase_ + dt * 6.2831853f * std::max(speed, 0.f) / stride, 6.2831853f);
    const float s = std::sin(phase_), c = std::cos(phase_);
    const float legA = (26.f + 22.f * run) * moving, kneeA = (30.f + 60.f * run) * moving;
    const float armA = (16.f + 40.f * run) * moving;
    // The legs move in opposition, and each arm swings against the leg on its own side.
    e[LUpperLeg].x = -legA * s;
    e[RUpperLeg].x = legA * s;
    // The cosine is positive while the left leg swings forward, so the knee folds then and stays
    // nearly straight while the leg goes back. The right knee uses the other half of the cycle. At
    // a full run the bend peaks at 8 + 90 = 98 degrees.
    e[LLowerLeg].x = 8 * moving + kneeA * std::max(0.f, c);
    e[RLowerLeg].x = 8 * moving + kneeA * std::max(0.f, -c);
    e[LUpperArm].x = armA * s;
    e[RUpperArm].x = -armA * s;
    e[LLowerArm].x = -(12.f + 45.f * run) * moving - 6.f;
    e[RLowerArm].x = -(12.f + 45.f * run) * moving - 6.f;
    e[LUpperArm].z = -5;
    e[RUpperArm].z = 5;
    e[Spine].x = (3.f + 9.f * run) * moving;
    e[Chest].y = -6.f * s * moving;
    hips.y = -std::abs(c) * (0.015f + 0.04f * run) * moving;
    // Idle: breathing.
    const float breathe = std::sin(time_ * 1.7f) * (1 - moving);
    e[Chest].x += 1.5f * breathe;
    e[LUpperArm].z -= 2.f * (1 - moving) * (1 + 0.5f * breathe);
    e[RUpperArm].z += 2.f * (1 - moving) * (1 + 0.5f * breathe);
    for (int foot : {LFoot, RFoot}) {
        const int upper = foot == LFoot ? LUpperLeg : RUpperLeg, lower = foot == LFoot ? LLowerLeg : RLowerLeg;
        // Takes back 70% of the tilt from hip and knee to keep the sole near level: 20 and 10
        // degrees above give -21 here, leaving 9. It sees the locomotion angles only, so a later
        // layer that bends the legs must handle the feet itself.
        e[foot].x = -(e[upper].x + e[lower].x) * 0.7f;
    }
    // Just a label: later layers overwrite it, and no angle in Pose depends on it.
    pose_ = moving < 0.2f ? "idle" : (run > 0.5f ? "run" : "walk");

    // ---- weapon held low -----------------------------------------------------------------
    if (weapon == 1) {  // pistol: down at the side, a little forward
        // Mixing keeps 30% of the walking swing in the pistol arm. The rifle angles below are
        // fixed instead, so both arms hold still around the weapon.
        e[RUpperArm].x = glm::mix(e[RUpperArm].x, -12.f, 0.7f);
        e[RLowerArm].x = -30;
    } else if (weapon == 2) {  // rifle across the body
        e[RUpperArm].x = -20;
        e[RLowerArm].x = -65;
        e[LUpperArm].x = -45;
        e[LUpperArm].z = 22;
        e[LLowerArm].x = -70;
    }

    // ---- air -------------------------------------------------------------------------------
    if (airBlend_ > 0.01f) {
        const float k = airBlend_;
        const float flail = std::sin(time_ * 7.f) * 8.f;
        auto mixTo = [&](int b, Vec3 to) { e[b] = glm::mix(e[b], to, k); };
        mixTo(LUpperLeg, {-38, 0, -4});
        mixTo(RUpperLeg, {8, 0, 4});
        mixTo(LLowerLeg, {62, 0, 0});
        mixTo(RLowerLeg, {35, 0, 0});
        // With a rifle the arms keep the carrying pose in the air, so the hands do not fly off it.
        if (weapon != 2) {
            mixTo(LUpperArm, {-25, 0, -40 + flail});
            mixTo(RUpperArm, {-25, 0, 40 - flail});
        }
        hips.y = glm::mix(hips.y, 0.f, k);
        if (k > 0.5f) pose_ = "jump";
    }

    // ---- aiming a gun -----------------------------------------------------------------------
    if (aimBlend_ > 0.01f) {
        const float k = aimBlend_;
        e[RUpperArm] = glm::mix(e[RUpperArm], Vec3(-88, 0, 4), k);
        e[RLowerArm] = glm::mix(e[RLowerArm], Vec3(0), k);
        // The other branch also serves a weapon that was just put away, while aimBlend_ is still
        // falling back to 0.
        if (weapon == 2) {
            e[LUpperArm] = glm::mix(e[LUpperArm], Vec3(-78, 0, 28), k);
            e[LLowerArm] = glm::mix(e[LLowerArm], Vec3(-35, 0, 0), k);
        } else {
            // Two hands on the pistol.
            e[LUpperArm] = glm::mix(e[LUpperArm], Vec3(-70, 0, 32), k);
            e[LLowerArm] = glm::mix(e[LLowerArm], Vec3(-28, 0, 0), k);
        }
        // The kick is 4 degrees as the state begins, 2 at 0.06 seconds and gone at 0.12.
        if (shooting) e[Chest].x -= 4.f * std::max(0.f, 1.f - st / 0.12f);  // recoil
        if (k > 0.5f) pose_ = "aim";
    }

    // ---- one-shot states ---------------------------------------------------------------
    if (striking) {
        // The swing is timed over 0.55 seconds: the arm rises until u is 0.35, about 0.19 seconds
        // in, and is down again at 0.65, about 0.36 seconds in.
        const float u = st / 0.55f;
        float up;
        if (u < 0.35f) up = Smooth01(u / 0.35f);
        else up = 1.f - Smooth01((u - 0.35f) / 0.3f);
        // Reaches its peak early, at u = 0.25, and is back at 0 when u is 1. With the 0.6 added
        // below, the strike holds at least 60% of the upper arm for as long as the state lasts.
        const float k = Bump(std::min(u, 1.f) * 0.5f + 0.5f * std::min(1.f, u * 3.f));
        e[RUpperArm] = glm::mix(e[RUpperArm], Vec3(-40.f - 115.f * up, 0, 18.f * up), std::min(1.f, k + 0.6f));
        e[RLowerArm] = glm::mix(e[RLowerArm], Vec3(-30.f * up, 0, 0), 0.8f);
        // Winds the chest up by 22 degrees, then carries it 18 the other way as the arm comes
        // down. The test on u keeps the follow-through out of the wind-up, where up is small as
        // well.
        e[Chest].y += 22.f * up - 18.f * (1 - up) * (u > 0.35f && u < 1.f ? 1.f : 0.f);
        pose_ = "attack";
    }
    if (hurt) {
        // Peaks at 0.225 seconds and is back at 0 from 0.45 on, so a longer hurt state simply
        // settles into the pose beneath.
        const float k = Bump(st / 0.45f);
        e[Chest].x -= 18 * k;
        e[Head].x -= 14 * k;
        e[LUpperArm].z -= 16 * k;
        e[RUpperArm].z += 16 * k;
        e[Spine].x -= 6 * k;
        pose_ = "hurt";
    }
    if (pickup) {
        const float k = Bump(st / 1.0f);
        e[Spine].x += 35 * k;
        e[Chest].x += 25 * k;
        // Thigh, knee and foot change by -55, +95 and -40 degrees, which add up to 0, so the feet
        // keep their tilt while the hips sink. Change one and the others have to follow.
        e[LUpperLeg].x -= 55 * k;
        e[RUpperLeg].x -= 55 * k;
        e[LLowerLeg].x += 95 * k;
        e[RLowerLeg].x += 95 * k;
        e[LFoot].x -= 40 * k;
        e[RFoot].x -= 40 * k;
        e[RUpperArm].x -= 55 * k;
        e[LUpperArm].x -= 40 * k;
        hips.y -= 0.32f * k;
        pose_ = "pickup";
    }

    // ---- flinch: over whatever else it does, a jolt away from the blow --------------------
    if (flinchLeft_ > 0) {
        flinchLeft_ = std::max(0.f, flinchLeft_ - dt);
        const float k = Bump(1.f - flinchLeft_ / kFlinchTime);
        // The push is in world space; the inverse of the root's rotation turns it into the
        // character's own axes, where z is front to back and x is side to side.
        const Vec3 local = glm::inverse(Root()->transform().rotation()) * flinchPush_;
        // Pushed from the front (along -z) the upper body snaps back; from behind, forward;
        // from a side, it bends away from it.
        const float along = local.z > 0.05f ? 1.f : -1.f;
        // The share of the push that is sideways, from -1 to 1. A local push of (-3, 0, -4) gives
        // -0.6, and the length check avoids dividing by zero. A zero or purely sideways push still
        // takes the backward lean from the line above.
        const float side = glm::length(local) > 1e-4f ? std::clamp(local.x / glm::length(local), -1.f, 1.f) : 0.f;
        e[Spine].x += 10 * k * along;
        e[Chest].x += 24 * k * along;
        e[Head].x += 20 * k * along;
        e[Chest].z -= 16 * k * side;
        e[Head].z -= 10 * k * side;
        e[LUpperArm].z -= 20 * k;
        e[RUpperArm].z += 20 * k;
        hips.z += 0.05f * k * along;
    }

    // ---- death: falls on its back and stays ---------------------------------------------
    Vec3 hipsEuler(0);
    if (deathBlend_ > 0) {
        const float k = Smooth01(deathBlend_);
        // Fades out what all earlier layers produced, so the fall starts from whatever pose the
        // character was in. The assignments after it replace single axes and must stay below this
        // loop, or they would be faded too.
        for (auto& v : e) v *= (1 - k);
        hipsEuler.x = -88 * k;
        // Brings the hip joint from its rest height of 0.95 down to 0.15, so the body lies on the
        // ground instead of hovering at standing height once it has tipped back by 88 degrees.
        hips.y = glm::mix(hips.y, -0.8f, k);
        hips.z = -0.35f * k;
        e[LUpperArm].z = -75 * k;
        e[RUpperArm].z = 70 * k;
        e[LUpperLeg].z = -10 * k;
        e[RUpperLeg].z = 12 * k;
        e[Head].y = 25 * k;
        e[LLowerLeg].x = 12 * k;
        pose_ = "death";
    }

    // ---- write ------------------------------------------------------------------------------
    const float w = std::clamp(bulk, 0.6f, 1.6f);
    // Bounded by both counts because the bones list can be shorter than the table; a bone whose
    // object is gone is skipped and the rest are still posed.
    for (int i = 0; i < BoneCount && i < static_cast<int>(bones.size()); ++i) {
        engine::Entity* o = bones[static_cast<std::size_t>(i)].Get();
        if (!o) continue;
        Vec3 euler = e[static_cast<std::size_t>(i)];
        if (i == Hips) {
            euler += hipsEuler;
            const BoneDef& d = kBones[Hips];
            // The hips are the one bone whose position is written, from the rest place plus this
            // frame's shift, so shifts do not pile up. The other bones keep the positions they
            // already have.
            o->transform().SetLocalPosition(Vec3(d.rest.x * w, d.rest.y, d.rest.z) + hips);
        }
        o->transform().SetLocalRotation(engine::QuatFromEuler(euler));
    }
}

}  // namespace character
