// Characters moved by hand (enemies closing in, attackers, passers-by running away) never
// pass through what is solid in their way, other characters included: they stop at it, or
// slide along it and go round.
#include <gtest/gtest.h>

#include <algorithm>

#include "CharacterFixture.h"
#include "packages/character/Queries.h"

namespace chartest {
namespace {

using engine::Vec3;

constexpr float kBody = 0.3f;  // the hero template's capsule radius
// The rays across the body leave a few centimetres between them at a slant: a touch, not
// a walk through.
constexpr float kTouch = 0.05f;

class character_Walk : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Floor();
        walker = Hero({0, 0, 0});
        Frames(5);
    }
    // The walker's places walking from the origin towards (0, 0, 10), 0.1 m a step, 30 m in
    // all (enough to go round what stands in the way).
    std::vector<Vec3> WalkNorth() {
        std::vector<Vec3> path;
        Vec3 at = walker->transform().position();
        int side = 0;
        for (int i = 0; i < 300; ++i) {
            at = character::WalkTowards(*walker, at, Vec3(0, at.y, 10), 0.1f, &side);
            path.push_back(at);
        }
        return path;
    }
    // Distance on the ground from a point to a box's footprint (0 inside).
    static float FromBox(const Vec3& p, const Vec3& centre, const Vec3& size) {
        const float dx = std::max(std::abs(p.x - centre.x) - size.x * 0.5f, 0.f);
        const float dz = std::max(std::abs(p.z - centre.z) - size.z * 0.5f, 0.f);
        return std::sqrt(dx * dx + dz * dz);
    }
    engine::Entity* walker = nullptr;
};

TEST_F(character_Walk, NeverWalksIntoWhatIsSolid) {
    const struct {
        const char* thing;
        Vec3 position, size;
        bool getsPast;  // narrow enough to go round within the walk
    } cases[] = {
        {"a wall across the way", {0, 1.5f, 4}, {40, 3, 0.3f}, false},
        {"a short wall", {0, 1.5f, 4}, {3, 3, 0.3f}, true},
        {"a lamp post", {0, 3, 3}, {0.18f, 6, 0.18f}, true},
        {"a thin pole off the middle", {0.15f, 3, 3}, {0.1f, 6, 0.1f}, true},
        {"a bench (seat and legs)", {0, 0.255f, 2}, {1.8f, 0.51f, 0.55f}, true},
        {"a bin", {0, 0.45f, 5}, {0.5f, 0.9f, 0.5f}, true},
    };
    for (const auto& c : cases) {
        engine::Entity* thing = Box(c.thing, c.position, c.size);
        Frames(1);
        const std::vector<Vec3> path = WalkNorth();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (FromBox(path[i], c.position, c.size) < kBody - kTouch) {
                ADD_FAILURE() << c.thing << ": walked into it at step " << i << " (" << path[i].x << ", " << path[i].z << ")";
                break;
            }
        if (c.getsPast) EXPECT_NEAR(path.back().z, 10.f, 0.05f) << c.thing << ": did not go round, at " << path.back().x << " " << path.back().z;
        else EXPECT_NEAR(path.back().z, c.position.z - c.size.z * 0.5f - kBody, 0.15f) << c.thing << ": did not stop at it";
        E().Destroy(thing);
        Frames(1);
    }
}

TEST_F(character_Walk, KeepsOutOfAnotherCharacterAndStepsOverAKerb) {
    engine::Entity* other = Hero({0, 0, 3});
    Frames(2);
    for (const Vec3& p : WalkNorth()) {
        const Vec3 d = p - other->transform().position();
        ASSERT_GT(std::sqrt(d.x * d.x + d.z * d.z), 2 * kBody - kTouch) << "walked into the other character";
    }
    E().Destroy(other);
    Frames(1);
    // A kerb is no wall; nor is the walker's own body.
    Box("Kerb", {0, 0.08f, 4}, {6, 0.16f, 0.3f});
    Frames(1);
    EXPECT_NEAR(WalkNorth().back().z, 10.f, 1e-3f);
}

}  // namespace
}  // namespace chartest
