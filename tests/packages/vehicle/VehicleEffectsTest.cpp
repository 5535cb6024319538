// The car's engine sound and tyre effects.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Body.h"
#include "engine/render/ParticleEffect.h"
#include "packages/vehicle/SkidMarks.h"
#include "packages/vehicle/TyreEffects.h"
#include "packages/vehicle/VehicleAudio.h"

namespace vehicletest {
namespace {

using engine::Vec3;

class vehicleEffects : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        audio = E().AddSubsystem(std::make_unique<engine::AudioSystem>(true));
        Ground();
    }
    engine::AudioSystem* audio = nullptr;
};

TEST_F(vehicleEffects, EngineSoundPitchFollowsTheEngineSpeed) {
    TestCar car = Car();
    auto* sound = car.root->Add<vehicle::VehicleAudio>();
    Run(1);
    ASSERT_TRUE(sound->isPlaying());
    const float idle = sound->pitch();
    EXPECT_NEAR(idle, sound->minPitch, 0.05f);
    car.controller->throttle = 1;
    float highest = idle;
    int rises = 0, falls = 0;
    float last = idle, smoothed = idle;
    for (int f = 0; f < 60 * 6; ++f) {
        E().Step(1.0 / 60.0);
        // The pitch follows the engine speed, eased (the gearbox drops the engine speed at
        // each shift, and the pitch comes down with it).
        const float share = (car.controller->engineRpm() - car.controller->idleRpm) /
                            (car.controller->maxRpm - car.controller->idleRpm);
        const float expected = sound->minPitch + (sound->maxPitch - sound->minPitch) * share;
        smoothed += (expected - smoothed) * std::min(sound->response / 60.f, 1.f);
        EXPECT_NEAR(sound->pitch(), smoothed, 0.01f) << "frame " << f;
        EXPECT_FLOAT_EQ(audio->Device().Rate(sound->voice()), sound->pitch());
        rises += sound->pitch() > last + 1e-4f;
        falls += sound->pitch() < last - 0.01f;
        last = sound->pitch();
        highest = std::max(highest, sound->pitch());
    }
    EXPECT_GT(falls, 0);  // gear changes
    EXPECT_GT(highest, idle + 0.6f);
    EXPECT_GT(rises, 100);
    EXPECT_GT(sound->currentVolume(), sound->idleVolume + 0.2f);  // louder on the throttle
    // Disabled: silent.
    sound->SetEnabled(false);
    EXPECT_FALSE(sound->isPlaying());
    sound->SetEnabled(true);
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(vehicleEffects, EngineLoopIsASeamlessLoopInTheMixerFormat) {
    auto clip = vehicle::VehicleAudio::SynthEngineLoop();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->SampleRate(), engine::AudioClip::kMixRate);
    const auto& s = clip->Samples();
    ASSERT_GT(s.size(), 1000u);
    // The last sample runs on into the first without a jump.
    float step = 0;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), step * 1.01f);
    for (float v : s) ASSERT_LE(std::abs(v), 1.f);
}

TEST_F(vehicleEffects, SlidingTyresLayMarksAndSmokeWhileGrippingOnesDoNot) {
    TestCar car = Car();
    auto* fx = car.root->Add<vehicle::TyreEffects>();
    Run(1);
    car.controller->throttle = 0.6f;
    Run(3);
    // Straight, steady driving: nothing.
    EXPECT_EQ(fx->SlippingCount(), 0);
    auto* marks = E().FindFirst<vehicle::SkidMarks>();
    EXPECT_TRUE(marks == nullptr || marks->TotalLaid() == 0);
    for (std::size_t i = 0; i < fx->WheelCount(); ++i) EXPECT_FALSE(fx->Smoke(i)->IsPlaying());
    // Handbrake turn at speed: the tyres slide.
    car.controller->throttle = 0;
    car.controller->handbrake = 1;
    car.controller->steering = 1;
    int mostSliding = 0;
    bool smoked = false;
    for (int f = 0; f < 60; ++f) {
        E().Step(1.0 / 60.0);
        mostSliding = std::max(mostSliding, fx->SlippingCount());
        for (std::size_t i = 0; i < fx->WheelCount(); ++i) smoked = smoked || !fx->Smoke(i)->Particles().empty();
    }
    EXPECT_GE(mostSliding, 2);
    EXPECT_TRUE(smoked);
    marks = E().FindFirst<vehicle::SkidMarks>();
    ASSERT_NE(marks, nullptr);
    EXPECT_GT(marks->TotalLaid(), 6u);
    // The marks lie flat on the ground where the car slid.
    for (engine::Entity* m : marks->entity().transform().Children()) {
        EXPECT_NEAR(m->transform().position().y, 0.012f, 0.03f);
        EXPECT_GT(m->transform().up().y, 0.99f);
    }
    // Stopped: no more marks, the smoke dies away.
    Run(4);
    const auto laid = marks->TotalLaid();
    Run(2);
    EXPECT_EQ(marks->TotalLaid(), laid);
    EXPECT_EQ(fx->SlippingCount(), 0);
}

TEST_F(vehicleEffects, SkidMarksReuseTheOldestPiecesPastTheirLimit) {
    engine::Entity* o = E().CreateObject("Marks");
    auto* marks = o->Add<vehicle::SkidMarks>();
    marks->maxMarks = 5;
    for (int i = 0; i < 12; ++i) marks->Add(Vec3(i, 0, 0), Vec3(i + 0.5f, 0, 0), Vec3(0, 1, 0));
    EXPECT_EQ(marks->MarkCount(), 5);
    EXPECT_EQ(marks->TotalLaid(), 12u);
    EXPECT_EQ(o->transform().ChildCount(), 5u);
    // The newest piece is where the last one was laid.
    bool found = false;
    for (engine::Entity* m : o->transform().Children()) found = found || std::abs(m->transform().position().x - 11.25f) < 1e-3f;
    EXPECT_TRUE(found);
    // Degenerate pieces are refused.
    EXPECT_EQ(marks->Add(Vec3(1), Vec3(1), Vec3(0, 1, 0)), nullptr);
}

}  // namespace
}  // namespace vehicletest
