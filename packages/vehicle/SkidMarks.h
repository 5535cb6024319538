#pragma once
// The skid marks of every car in a scene: one object of the scene (made when first needed)
// keeps a ring of flat dark mark pieces on the ground, the oldest reused first.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class Engine;
class Entity;
}  // namespace engine

namespace vehicle {

class SkidMarks : public engine::Component {
public:
    int maxMarks = 400;  // mark pieces kept; the oldest goes first
    float width = 0.24f;
    engine::Color color{0.06f, 0.06f, 0.06f, 0.8f};

    // Lays one piece from `from` to `to` (on the ground); returns its object.
    engine::Entity* Add(const engine::Vec3& from, const engine::Vec3& to, const engine::Vec3& normal);
    int MarkCount() const { return static_cast<int>(marks_.size()); }
    std::uint64_t TotalLaid() const { return laid_; }

    // The scene's marks, made when missing.
    static SkidMarks* For(engine::Engine& engine);

private:
    std::vector<engine::Ref<engine::Entity>> marks_;
    std::size_t next_ = 0;
    std::uint64_t laid_ = 0;
};

}  // namespace vehicle
