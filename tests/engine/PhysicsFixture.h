/*
 * Runs physics scenes one fixed step at a time and captures what the world reports as lines of
 * text a test can compare. Recorders placed on objects write through one static pointer into the
 * running test's event list, so lines from several objects keep the order in which they were sent.
 * A test builds objects, steps, then takes the list. Set-up must add the world and connect the
 * pointer before recorders can log.
 */
#pragma once
// A headless engine with a physics world, and helpers to build small scenes of boxes and
// balls, for the physics tests.
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace enginetest {

// Writes every physics notification it receives as "<object> <event> <other object>".
class PhysicsRecorder : public engine::Component {
public:
    static inline std::vector<std::string>* log = nullptr;
    engine::Collision last;
    int collisions = 0;

    void OnZoneEnter(engine::Collider& other) override { Write("enter", other); }
    void OnZoneStay(engine::Collider& other) override { Write("stay", other); }
    void OnZoneExit(engine::Collider& other) override { Write("exit", other); }
    void OnTouchStart(const engine::Collision& c) override {
        // Counted and stored before the log check, so both stay usable even with no log connected.
        ++collisions;
        last = c;
        if (log) log->push_back(entity().name + " touch " + c.entity->name);
    }

private:
    void Write(const char* what, engine::Collider& other) {
        if (log) log->push_back(entity().name + " " + what + " " + other.entity().name);
    }
};

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The engine takes ownership; world is only a borrowed pointer.
        world = E().AddSubsystem(std::make_unique<engine::PhysicsWorld>());
        events.clear();
        PhysicsRecorder::log = &events;
    }
    void TearDown() override {
        // The log is disconnected last, so notifications sent while the base tears down still land
        // in events, which lives as long as the fixture.
        EngineTest::TearDown();
        PhysicsRecorder::log = nullptr;
    }

    // One frame of exactly one physics step.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) E().Step(E().FixedDeltaTime());
    }

    engine::Entity* Object(const std::string& name, const engine::Vec3& position, engine::Entity* parent = nullptr) {
        engine::Entity* o = E().CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }
    engine::BoxShape* AddBox(engine::Entity* o, const engine::Vec3& size = engine::Vec3(1), bool trigger = false) {
        auto* b = o->Add<engine::BoxShape>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    engine::SphereShape* AddBall(engine::Entity* o, float radius = 0.5f, bool trigger = false) {
        auto* s = o->Add<engine::SphereShape>();
        s->radius = radius;
        s->isTrigger = trigger;
        return s;
    }
    engine::Body* AddBody(engine::Entity* o, bool gravity = true) {
        auto* rb = o->Add<engine::Body>();
        rb->useGravity = gravity;
        return rb;
    }
    // A large static floor whose top is at y = 0.
    engine::Entity* Floor(const std::string& name = "Floor") {
        engine::Entity* f = Object(name, engine::Vec3(0, -0.5f, 0));
        // One unit thick and centred at -0.5, it spans y -1 to 0. It gets no body, so it stays
        // put.
        AddBox(f, engine::Vec3(40, 1, 40));
        return f;
    }
    // Emptying the list means the next call returns only what was reported since this one.
    std::vector<std::string> Take() {
        auto out = events;
        events.clear();
        return out;
    }

    engine::PhysicsWorld* world = nullptr;
    std::vector<std::string> events;
};

}  // namespace enginetest
