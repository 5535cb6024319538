// World placements are kept between reads: every kind of change above or at a transform
// must show in its next read, however warm the kept value was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PhysicsFixture.h"
#include "engine/core/Entity.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Body.h"

namespace {

using engine::Entity;
using engine::Mat4;
using engine::Quat;
using engine::Vec3;

// The placement worked out afresh from the local values, the way it is defined.
Mat4 FreshWorld(const Entity& o) {
    const engine::Transform& t = o.transform();
    // The factors apply from right to left: scale, then turn, then move. The leaf's local (1, 0,
    // 0) under mid, scaled by (2, 1, 2) and set at (0, 0, 4), comes to (2, 0, 4) in top's space.
    const Mat4 local = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1), t.localScale());
    // Climbs to the root through Parent() and the local values alone. LocalToWorld() is not used
    // here, or a stale kept matrix could slip into the expected value and hide the failure.
    return t.Parent() ? FreshWorld(*t.Parent()) * local : local;
}

// Rotations are multiplied apart from the matrices: an uneven scale above a turned child, as with
// mid and leaf below, shears the matrix, and a rotation can't be read straight out of that.
Quat FreshRotation(const Entity& o) {
    const engine::Transform& t = o.transform();
    return t.Parent() ? FreshRotation(*t.Parent()) * t.localRotation() : t.localRotation();
}

// Checks the matrix, position, rotation and scale reads separately, since one could be stale while
// another is right. The text in `where` tells which stage failed.
void ExpectPlacedAsItsChainSays(const Entity& o, const std::string& where) {
    const Mat4 want = FreshWorld(o);
    const Mat4 got = o.transform().LocalToWorld();
    // glm indexes the column first, so got[c][r] is row r of column c, and column 3 holds the
    // position used below.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], 1e-4f) << where << " " << o.name << " [" << c << "][" << r << "]";
    const Vec3 p(want[3]);
    EXPECT_NEAR(glm::distance(o.transform().position(), p), 0.f, 1e-4f) << where << " " << o.name;
    // q and -q are the same turn, hence the absolute value. The dot product is the cosine of half
    // the angle between them, so 1 - 1e-5 lets through about half a degree.
    EXPECT_GT(std::abs(glm::dot(o.transform().rotation(), glm::normalize(FreshRotation(o)))), 1.f - 1e-5f) << where << " " << o.name;
    const Vec3 scale = o.transform().lossyScale();
    Vec3 want_scale = o.transform().localScale();
    // The scale is expected as the plain product up the chain, turns left out: for the leaf at
    // first (1, 1, 1) * (2, 1, 2) * (1, 1, 1) = (2, 1, 2).
    for (const Entity* p = o.transform().Parent(); p; p = p->transform().Parent()) want_scale *= p->transform().localScale();
    EXPECT_NEAR(glm::distance(scale, want_scale), 0.f, 1e-5f) << where << " " << o.name;
}

// One row of the table: `what` labels failures and also becomes the test's name, and `apply` is
// handed all four objects so that a row can touch whichever it needs.
struct Change {
    const char* what;
    std::function<void(Entity& top, Entity& mid, Entity& leaf, Entity& other)> apply;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of Change;
// otherwise a failing parameter is printed as raw bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }

// The parameter interface is added beside EngineTest, which already brings the test base. The
// TEST_F further down shares this fixture but has no parameter, so it must not call GetParam().
class WorldPose : public enginetest::EngineTest, public ::testing::WithParamInterface<Change> {};

// A chain top > mid > leaf and a separate root `other`, all read before the change so each
// holds a kept placement; after it every one must read as its chain now says.
TEST_P(WorldPose, AChangeAtOrAboveATransformShowsInItsNextRead) {
    Entity* top = E().CreateObject("top");
    Entity* mid = E().CreateObject("mid", top);
    Entity* leaf = E().CreateObject("leaf", mid);
    Entity* other = E().CreateObject("other");
    top->transform().SetLocalPosition(Vec3(1, 2, 3));
    top->transform().SetLocalEulerAngles(Vec3(0, 30, 0));
    mid->transform().SetLocalPosition(Vec3(0, 0, 4));
    mid->transform().SetLocalScale(Vec3(2, 1, 2));
    leaf->transform().SetLocalPosition(Vec3(1, 0, 0));
    leaf->transform().SetLocalEulerAngles(Vec3(10, 0, 0));
    other->transform().SetLocalPosition(Vec3(-5, 0, 7));
    other->transform().SetLocalEulerAngles(Vec3(0, -90, 0));
    // These reads do two jobs: they check the starting chain and they warm all four kept
    // placements. Without them the change would meet nothing stale.
    for (Entity* o : {top, mid, leaf, other}) ExpectPlacedAsItsChainSays(*o, "before");

    GetParam().apply(*top, *mid, *leaf, *other);

    for (Entity* o : {top, mid, leaf, other}) ExpectPlacedAsItsChainSays(*o, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorldPose,
    ::testing::Values(
        Change{"top moved", [](Entity& t, Entity&, Entity&, Entity&) { t.transform().SetLocalPosition(Vec3(9, 0, 0)); }},
        Change{"top turned", [](Entity& t, Entity&, Entity&, Entity&) { t.transform().Rotate(Vec3(0, 45, 0)); }},
        Change{"top scaled", [](Entity& t, Entity&, Entity&, Entity&) { t.transform().SetLocalScale(Vec3(3)); }},
        Change{"mid placed in the world", [](Entity&, Entity& m, Entity&, Entity&) {
                   // Position and rotation are given in world terms while mid hangs below a turned
                   // top, so its local values have to be worked out through the parent, and the
                   // leaf below must follow.
                   m.transform().SetPosition(Vec3(0, 5, 0));
                   m.transform().SetRotation(engine::QuatFromEuler(Vec3(0, 0, 20)));
               }},
        Change{"leaf moved under another root, world kept", [](Entity&, Entity&, Entity& l, Entity& o) {
                   l.transform().SetParent(&o, true);
               }},
        Change{"leaf moved under another root, local kept", [](Entity&, Entity&, Entity& l, Entity& o) {
                   // The leaf keeps its local (1, 0, 0), so its place now comes from other: turned
                   // by -90 degrees about y that offset is (0, 0, 1), which puts it at (-5, 0, 8).
                   l.transform().SetParent(&o, false);
               }},
        Change{"mid moved under another root, local kept", [](Entity&, Entity& m, Entity&, Entity& o) {
                   // The leaf's own parent and local values stay as they were, yet its kept
                   // placement is out of date because the link above it changed.
                   m.transform().SetParent(&o, false);
               }},
        Change{"mid made a root", [](Entity&, Entity& m, Entity&, Entity&) { m.transform().SetParent(nullptr, false); }},
        Change{"top put under other, then other moved", [](Entity& t, Entity&, Entity&, Entity& o) {
                   // The order matters: moving other after the link is made shows that a change
                   // travels down a link that did not exist when the placements were first read.
                   t.transform().SetParent(&o, false);
                   o.transform().SetLocalPosition(Vec3(0, -3, 0));
               }},
        Change{"other put under leaf, then top moved", [](Entity& t, Entity&, Entity& l, Entity& o) {
                   o.transform().SetParent(&l, false);
                   (void)o.transform().position();  // warm again below the chain
                   t.transform().Translate(Vec3(0, 0, -8));
               }},
        Change{"leaf and top changed in turn with reads between", [](Entity& t, Entity&, Entity& l, Entity&) {
                   // The leaf goes stale by its own change, then by its ancestor's, then by its
                   // own again, with a read of just one of the two in between.
                   l.transform().SetLocalPosition(Vec3(0, 1, 0));
                   (void)l.transform().position();
                   t.transform().LookAt(Vec3(10, 0, 10));
                   (void)t.transform().rotation();
                   l.transform().SetLocalScale(Vec3(0.5f));
               }}),
    [](const ::testing::TestParamInfo<Change>& info) {
        std::string n;
        // Test names may hold only letters, digits and underscores, so "top put under other, then
        // other moved" gets two underscores after "other". Two labels that differ just in such
        // marks would clash. The cast keeps isalnum defined for negative chars.
        for (const char* c = info.param.what; *c; ++c) n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return n;
    });

TEST_F(WorldPose, ACopyPlacedUnderAParentReadsWhereItWasPut) {
    Entity* parent = E().CreateObject("parent");
    parent->transform().SetLocalPosition(Vec3(10, 0, 0));
    parent->transform().SetLocalEulerAngles(Vec3(0, 90, 0));
    Entity* original = E().CreateObject("original");
    E().CreateObject("child", original)->transform().SetLocalPosition(Vec3(0, 1, 0));
    (void)original->transform().Child(0)->transform().position();
    // The position and the identity rotation are meant in the world. Below a parent at (10, 0, 0)
    // turned by 90 degrees, world (3, 0, 3) is local (-3, 0, -7), so mixing up the two spaces
    // would show.
    Entity* copy = E().Copy(original, Vec3(3, 0, 3), Quat(1, 0, 0, 0), parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(glm::distance(copy->transform().position(), Vec3(3, 0, 3)), 0.f, 1e-4f);
    ExpectPlacedAsItsChainSays(*copy, "copy");
    ExpectPlacedAsItsChainSays(*copy->transform().Child(0), "copy");
    // Moves the parent after the copy has been read: the copied child, two levels down, must
    // follow, which needs the copy's own links and not those of the original.
    parent->transform().SetLocalPosition(Vec3(0, 0, 0));
    ExpectPlacedAsItsChainSays(*copy->transform().Child(0), "after the parent moved");
}

class WorldPoseUnderPhysics : public enginetest::PhysicsTest {};

// The physics world writes the bodies' poses back every step: what hangs below a falling
// body must follow it, read after read.
TEST_F(WorldPoseUnderPhysics, WhatHangsBelowAFallingBodyFollowsItEveryStep) {
    Floor();
    Entity* box = Object("box", Vec3(0, 5, 0));
    AddBox(box);
    AddBody(box);
    Entity* lamp = Object("lamp", Vec3(0, 0, 0), box);
    // Sets the lamp one unit above the box in the box's own space, whatever place it was created
    // with.
    lamp->transform().SetLocalPosition(Vec3(0, 1, 0));
    float lastY = lamp->transform().position().y;
    bool fell = false;
    for (int i = 0; i < 40; ++i) {
        Step();
        const float y = lamp->transform().position().y;
        // The plain + 1 holds as long as the box falls upright and unscaled; the chain check after
        // it does not depend on that.
        EXPECT_NEAR(y, box->transform().position().y + 1.f, 1e-4f) << "step " << i;
        ExpectPlacedAsItsChainSays(*lamp, "step " + std::to_string(i));
        // Stays true once a single step has dropped the lamp by more than 0.001. Without it the
        // loop would also pass for a body that hung still.
        fell = fell || y < lastY - 1e-3f;
        lastY = y;
    }
    EXPECT_TRUE(fell);
}

}  // namespace
