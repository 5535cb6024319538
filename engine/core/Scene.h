#pragma once
#include <string>
#include <vector>

namespace engine {

class Entity;

class Scene {
public:
    explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
    const std::string& Name() const { return name_; }
    bool IsPersistent() const { return persistent_; }
    const std::vector<Entity*>& Roots() const { return roots_; }

private:
    friend class Engine;
    friend class Entity;
    friend class Transform;
    std::string name_;
    bool persistent_;
    std::vector<Entity*> roots_;
};

// The handle of a background scene load.
class SceneLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // Done without a scene: the file could not be built (the engine's content failure says why).
    bool failed() const { return failed_; }
    // A held load builds the scene but waits to switch to it until Release.
    void Hold() { held_ = true; }
    void Release() { held_ = false; }
    bool IsHeld() const { return held_; }
    const std::string& SceneName() const { return scene_; }

private:
    friend class Engine;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool held_ = false;
};

}  // namespace engine
