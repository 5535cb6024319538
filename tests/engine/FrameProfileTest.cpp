// The frame profiler: phases and modules are stopwatched only while it is on, component
// calls are told apart by type, and a component that destroys its own object mid-call is
// still counted under its type.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Subsystem.h"

namespace {

using engine::FramePhase;
using engine::FrameProfile;

void Spin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

class SlowFixed : public engine::Component {
public:
    void OnPhysicsStep() override { Spin(0.002); }
};
class SlowUpdate : public engine::Component {
public:
    void OnFrame() override { Spin(0.001); }
};
class SelfDestroying : public engine::Component {
public:
    void OnFrame() override { engine::Destroy(&entity()); }
};
class SlowModule : public engine::Subsystem {
public:
    void OnFixedStep(engine::Engine&, float) override { Spin(0.003); }
};

struct FrameProfileTest : ::testing::Test {
    void SetUp() override { FrameProfile::Reset(); }
    void TearDown() override {
        FrameProfile::Enable(false);
        FrameProfile::Reset();
    }
};

TEST_F(FrameProfileTest, OffRecordsNothing) {
    engine::Engine e;
    e.CreateObject("a")->Add<SlowUpdate>();
    e.RunFrames(3, 0.02);
    EXPECT_EQ(FrameProfile::Frames(), 0u);
    EXPECT_EQ(FrameProfile::TotalSeconds(), 0.0);
    EXPECT_TRUE(FrameProfile::Components().empty());
}

TEST_F(FrameProfileTest, PhasesModulesAndTypes) {
    engine::Engine e;
    e.AddSubsystem(std::make_unique<SlowModule>());
    e.CreateObject("a")->Add<SlowFixed>();
    e.CreateObject("b")->Add<SlowUpdate>();
    e.CreateObject("c")->Add<SlowUpdate>();
    e.CreateObject("d")->Add<SelfDestroying>();
    FrameProfile::Enable(true, true);
    e.RunFrames(4, 0.02);  // one fixed step a frame
    FrameProfile::Enable(false);

    EXPECT_EQ(FrameProfile::Frames(), 4u);
    EXPECT_EQ(FrameProfile::FixedSteps(), 4u);
    EXPECT_GE(FrameProfile::Seconds(FramePhase::PhysicsSteps), 4 * 0.002);
    EXPECT_GE(FrameProfile::Seconds(FramePhase::FixedModules), 4 * 0.003);
    EXPECT_GE(FrameProfile::Seconds(FramePhase::Frames), 4 * 2 * 0.001);
    // The update phase holds the update calls and little else.
    EXPECT_LT(FrameProfile::Seconds(FramePhase::Frames), FrameProfile::Seconds(FramePhase::FixedModules) * 2);

    double module = 0;
    for (const auto& m : FrameProfile::Modules())
        if (m.call == engine::ModuleCall::FixedStep && m.type.find("SlowModule") != std::string::npos) module += m.seconds;
    EXPECT_GE(module, 4 * 0.003);

    int seen = 0;
    for (const auto& c : FrameProfile::Components()) {
        if (c.type.find("SlowUpdate") != std::string::npos) {
            EXPECT_EQ(c.list, 1);
            EXPECT_EQ(c.calls, 8u);  // two components, four frames
            EXPECT_GE(c.seconds, 8 * 0.001);
            ++seen;
        } else if (c.type.find("SlowFixed") != std::string::npos) {
            EXPECT_EQ(c.list, 0);
            EXPECT_EQ(c.calls, 4u);
            ++seen;
        } else if (c.type.find("SelfDestroying") != std::string::npos) {
            EXPECT_EQ(c.calls, 1u);  // gone after its first frame
            ++seen;
        }
    }
    EXPECT_EQ(seen, 3);
    // The phases cover the frame: their sum is at least the work done in it.
    EXPECT_GE(FrameProfile::TotalSeconds(), 4 * (0.002 + 0.003 + 0.002));
}

}  // namespace
