/*
 * Plain data holders for a scene and for a scene load: callers get read-only accessors, while the
 * befriended engine classes write the private fields directly.
 */
#pragma once
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
    const std::string& Name() const { return name_; }
    bool IsPersistent() const { return persistent_; }
    const std::vector<GameObject*>& Roots() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    bool persistent_;
    std::vector<GameObject*> roots_;
};

// The handle of a background scene load.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    // The one public, writable member of the handle, so whoever holds the handle can change it
    // while the load runs.
    bool allowSceneActivation = true;
    const std::string& SceneName() const { return scene_; }

private:
    friend class Engine;
    std::string scene_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace engine
