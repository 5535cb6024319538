#pragma once
// A headless engine with input and physics over the real content folder (the package's
// templates and animator controller), a floor, and helpers to put characters, walls and
// targets into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "packages/character/CameraController.h"
#include "packages/character/CharacterController.h"
#include "packages/character/CharacterHealth.h"
#include "packages/character/ScriptHooks.h"

namespace chartest {

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        character::ResetScriptInput();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        input_ = engine_->AddSubsystem(std::make_unique<engine::Input>());
        ui_ = engine_->AddSubsystem(std::make_unique<engine::UiSystem>());
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
    }
    void TearDown() override {
        engine_.reset();
        character::ResetScriptInput();
    }

    engine::Engine& E() { return *engine_; }
    engine::Input& In() { return *input_; }
    void Frames(int n) { engine_->RunFrames(n); }
    void Seconds(float s) { engine_->RunFrames(static_cast<int>(s * 60.f + 0.5f)); }

    // A static box (the floor, walls, targets).
    engine::Entity* Box(const std::string& name, engine::Vec3 position, engine::Vec3 size, int layer = 0) {
        engine::Entity* o = E().CreateObject(name);
        o->layer = layer;
        o->transform().SetPosition(position);
        o->Add<engine::BoxShape>()->size = size;
        return o;
    }
    engine::Entity* Floor() { return Box("Floor", {0, -0.5f, 0}, {400, 1, 400}); }

    // A copy of a character template standing at `position`, facing `yaw` degrees.
    engine::Entity* Spawn(const std::string& tmpl, engine::Vec3 position, float yaw = 0) {
        engine::Entity* t = E().LoadTemplate(tmpl);
        EXPECT_NE(t, nullptr) << tmpl << ": " << E().LastLoadError();
        if (!t) return nullptr;
        return E().Copy(t, position, glm::angleAxis(glm::radians(yaw), engine::kUp));
    }
    engine::Entity* Hero(engine::Vec3 position = {0, 0, 0}, float yaw = 0) {
        return Spawn("Characters/Hero", position, yaw);
    }
    // The rig template with this character set up the way the game does it.
    character::CameraController* Rig(engine::Entity* character) {
        engine::Entity* rig = Spawn("Characters/CameraRig", {0, 2, -4});
        auto* cam = rig->Get<character::CameraController>();
        cam->SetCharacter(character);
        cam->SetImmediatePosition();
        return cam;
    }

    static character::CharacterController* Controller(engine::Entity* o) {
        return o->Get<character::CharacterController>();
    }
    static character::CharacterHealth* Health(engine::Entity* o) { return o->Get<character::CharacterHealth>(); }
    static engine::Vec3 Planar(engine::Vec3 v) { return {v.x, 0, v.z}; }

    std::unique_ptr<engine::Engine> engine_;
    engine::Input* input_ = nullptr;
    engine::UiSystem* ui_ = nullptr;
};

}  // namespace chartest
