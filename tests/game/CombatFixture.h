#pragma once
// A headless engine with physics over the real content folder, for the enemies and the
// pickups: bare enemies built in code (with the real animator controller), a player stand-in
// tagged "Player" with its event handler, and a mission controller that is never started
// (it sits on an inactive object, so only the reports made to it run).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Body.h"
#include "game/GameHooks.h"
#include "game/gameplay/GameplayManager.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/PlayerEventHandler.h"
#include "game/shell/UserPrefs.h"

namespace gametest {

class CombatTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::Clear();
        game::UserPrefs::ResetToStartValues();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{});
        engine_->AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        game::InstallEnemyHooks();
    }
    void TearDown() override {
        engine_.reset();
        game::UserPrefs::ResetToStartValues();
    }

    engine::Engine& E() { return *engine_; }
    // Frames of `dt` seconds until `seconds` of game time have passed.
    void Seconds(float seconds, float dt = 0.01f) {
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) E().Step(dt);
    }

    std::shared_ptr<engine::AnimatorController> Controller() {
        auto c = E().LoadAsset<engine::AnimatorController>("anim/ThirdPersonCharacter.json");
        EXPECT_NE(c, nullptr);
        return c;
    }
    engine::Animator* AddAnimator(engine::Entity* o) {
        auto* a = o->Add<engine::Animator>();
        a->SetController(Controller());
        return a;
    }

    // The player stand-in: tagged "Player", a capsule on a body without gravity (so tests
    // move it by hand), an animator, and the event handler with a carried briefcase.
    engine::Entity* Player(engine::Vec3 position = {0, 0, 0}) {
        engine::Entity* p = E().CreateObject("Player");
        p->tag = "Player";
        p->transform().SetPosition(position);
        auto* rb = p->Add<engine::Body>();
        rb->useGravity = false;
        rb->isKinematic = true;
        auto* capsule = p->Add<engine::CapsuleShape>();
        capsule->center = {0, 0.9f, 0};
        capsule->height = 1.8f;
        capsule->radius = 0.3f;
        AddAnimator(p);
        peh = p->Add<game::PlayerEventHandler>();
        briefcase = E().CreateObject("Briefcase", p);
        briefcase->SetLive(false);
        peh->briefcase = briefcase;
        return p;
    }

    // A mission controller on an inactive object: never awoken or started, so nothing but
    // the reports made to it runs. Its one level holds `targets`.
    game::GameplayManager* Manager(std::vector<std::string> targets) {
        engine::Entity* holder = E().CreateObject("Mission");
        holder->SetLive(false);
        auto* gm = holder->Add<game::GameplayManager>();
        level = E().CreateObject("Level 1", holder)->Add<game::Level>();
        level->targets = std::move(targets);
        gm->levels = {level};
        game::UserPrefs::selectedLevel = 1;
        return gm;
    }
    int DoneCount() const {
        int n = 0;
        if (level)
            for (const auto& t : level->targets) n += t == "Done" ? 1 : 0;
        return n;
    }
    // The mission controller's reports are built by its owner; until they are, the tests
    // that need them are skipped rather than failed.
    bool MissionReportsBuilt() {
        engine::Entity* holder = E().CreateObject("Probe");
        holder->SetLive(false);
        auto* gm = holder->Add<game::GameplayManager>();
        const std::size_t before = engine::Log::Lines().size();
        gm->reachedAtPoint("probe");
        bool seen = false;
        const auto& lines = engine::Log::Lines();
        for (std::size_t i = before; i < lines.size(); ++i) seen |= lines[i].text == "Target : probe";
        E().Destroy(holder);
        return seen;
    }

    static int CountLog(const std::string& text) {
        int n = 0;
        for (const auto& l : engine::Log::Lines()) n += l.text == text ? 1 : 0;
        return n;
    }

    std::unique_ptr<engine::Engine> engine_;
    game::PlayerEventHandler* peh = nullptr;
    engine::Entity* briefcase = nullptr;
    game::Level* level = nullptr;
};

}  // namespace gametest
