// The motorbike: riding input, the switches the game uses, leaning, the bike camera.
#include <gtest/gtest.h>

#include "VehicleFixture.h"
#include "engine/input/Input.h"
#include "engine/physics/Body.h"
#include "packages/bike/BikeCamera.h"
#include "packages/bike/BikeController.h"
#include "packages/bike/BikeInput.h"

namespace vehicletest {
namespace {

using engine::Vec3;

class bikeRiding : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        input = E().AddSubsystem(std::make_unique<engine::Input>());
        Ground();
    }
    bike::BikeController* Bike(Vec3 at = {0, 0.6f, 0}) {
        engine::Entity* t = E().LoadTemplate("Vehicles/Motorbike");
        EXPECT_NE(t, nullptr) << E().LastLoadError();
        engine::Entity* b = E().Copy(t, at, engine::Quat(1, 0, 0, 0));
        return b->Get<bike::BikeController>();
    }
    // What the game does to mount and dismount.
    static void Mount(bike::BikeController* c, bool on) {
        c->SetEnabled(on);
        c->SetRidden(on);
        c->activeControl = on;
    }
    float Speed(bike::BikeController* c) const {
        return glm::dot(c->Get<engine::Body>()->velocity(), c->transform().forward());
    }
    void Key(SDL_Keycode k, bool down) { input->QueueKey(k, down); }

    engine::Input* input = nullptr;
};

TEST_F(bikeRiding, TemplateHasItsSwitchesAndStandsStillUnridden) {
    bike::BikeController* c = Bike();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->riddenModel);
    ASSERT_TRUE(c->playerTrigger);
    EXPECT_FALSE(c->riddenModel->liveSelf());
    EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(c->activeControl);
    // The player trigger is a child trigger volume of the bike.
    EXPECT_EQ(c->playerTrigger->transform().Parent(), &c->entity());
    auto* zone = c->playerTrigger->Get<engine::BoxShape>();
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isTrigger);
    Key(SDLK_w, true);
    Run(3);
    EXPECT_LT(glm::length(c->transform().position() - Vec3(0, c->transform().position().y, 0)), 0.1f);
    EXPECT_GT(c->transform().up().y, 0.999f);
}

TEST_F(bikeRiding, RidesOnTheKeysLeansIntoTurnsAndStops) {
    bike::BikeController* c = Bike();
    Run(1);
    Mount(c, true);
    EXPECT_TRUE(c->riddenModel->liveSelf());
    Key(SDLK_w, true);
    Run(4);
    EXPECT_GT(Speed(c), 8);
    EXPECT_GT(c->transform().position().z, 10);
    EXPECT_GT(c->transform().up().y, 0.999f);  // the body stays upright; only the model leans
    // Turning right leans right.
    Key(SDLK_d, true);
    Run(1.5f);
    EXPECT_GT(c->lean(), 10);
    const Vec3 modelUp = c->bodyModel->transform().up();
    EXPECT_GT(glm::dot(modelUp, c->transform().right()), 0.15f);
    EXPECT_GT(c->transform().forward().x, 0.2f);
    Key(SDLK_d, false);
    Key(SDLK_w, false);
    Key(SDLK_s, true);
    Run(3);
    Key(SDLK_s, false);
    Run(0.2f);
    EXPECT_LT(std::abs(Speed(c)), 0.5f);
    Run(1);
    EXPECT_LT(std::abs(c->lean()), 3);
    // Held, the brake keeps it standing; pressed again at a standstill it backs up slowly.
    Key(SDLK_s, true);
    Run(1.5f);
    EXPECT_LT(Speed(c), -0.5f);
    EXPECT_GT(Speed(c), -c->reverseSpeed - 0.3f);
}

TEST_F(bikeRiding, OnScreenButtonsRideToo) {
    bike::BikeController* c = Bike();
    auto* buttons = E().CreateObject("BikeControls")->Add<bike::BikeInput>();
    Run(1);
    Mount(c, true);
    ASSERT_TRUE(engine::Engine::CallOperation(*buttons, "PressAccelerate"));
    Run(3);
    EXPECT_GT(Speed(c), 6);
    engine::Engine::CallOperation(*buttons, "ReleaseAccelerate");
    engine::Engine::CallOperation(*buttons, "PressBrake");
    Run(3);
    EXPECT_LT(std::abs(Speed(c)), 0.5f);
    // Buttons going away let go of whatever they held.
    engine::Engine::CallOperation(*buttons, "PressAccelerate");
    buttons->entity().SetLive(false);
    Run(1);
    EXPECT_EQ(c->throttle(), 0);
}

TEST_F(bikeRiding, WithoutActiveControlOrDisabledItIgnoresTheRider) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        bike::BikeController* c = Bike(Vec3(variant * 10.f, 0.6f, 0));
        Run(1);
        Mount(c, true);
        if (variant == 0) c->activeControl = false;
        else c->SetEnabled(false);
        Key(SDLK_w, true);
        Run(3);
        EXPECT_LT(std::abs(Speed(c)), 0.2f);
        Key(SDLK_w, false);
        Run(0.1f);
    }
}

TEST_F(bikeRiding, CreatedHookAndMissingTriggerLine) {
    int created = 0;
    const auto token = bike::BikeController::Created().Add([&](bike::BikeController&) { ++created; });
    bike::BikeController* c = Bike();
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(engine::Log::Contains("Assign player trigger to "));
    // A bike built without a trigger says so, naming itself.
    engine::Entity* bare = E().CreateObject("BareBike");
    bare->Add<engine::Body>();
    bare->Add<bike::BikeController>();
    EXPECT_TRUE(engine::Log::Contains("Assign player trigger to BareBike"));
    EXPECT_EQ(created, 2);
    bike::BikeController::Created().Remove(token);
    (void)c;
}

TEST_F(bikeRiding, BikeCameraFollowsItsTargetAtTheFollowDistance) {
    bike::BikeController* c = Bike();
    engine::Entity* cam = E().CreateObject("MainCamera");
    auto* follow = cam->Add<bike::BikeCamera>();
    follow->SetEnabled(false);
    Run(1);
    // Mounting: the game enables the camera, sets the distance and the target.
    follow->SetEnabled(true);
    follow->followDistance = 4.1f;
    follow->target = &c->entity();
    Mount(c, true);
    Key(SDLK_w, true);
    Run(3);
    const Vec3 bikePos = c->transform().position();
    const Vec3 camPos = cam->transform().position();
    const Vec3 flat(camPos.x - bikePos.x, 0, camPos.z - bikePos.z);
    EXPECT_NEAR(glm::length(flat), 4.1f, 1.2f);  // trails a little at speed
    EXPECT_LT(glm::dot(flat, c->transform().forward()), 0);  // behind
    const Vec3 lookAt = bikePos + Vec3(0, follow->lookHeight, 0);
    EXPECT_GT(glm::dot(cam->transform().forward(), glm::normalize(lookAt - camPos)), 0.99f);  // looking at it
    // Dismounting: disabled, back to its long distance, no target: it stays put.
    follow->SetEnabled(false);
    follow->followDistance = 6.8f;
    follow->target = nullptr;
    const Vec3 left = cam->transform().position();
    Run(1);
    EXPECT_EQ(cam->transform().position(), left);
}

}  // namespace
}  // namespace vehicletest
