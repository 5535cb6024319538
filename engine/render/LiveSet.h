#pragma once
// Live render components of each kind, registered in OnLive and dropped in OnDormant, so
// the renderer and Camera::main() never walk the scene tree. Internal to engine/render.
#include <vector>

namespace engine::render_detail {

// T has an `int liveIndex_` the set maintains. Removal keeps the order (cameras and lights
// are few; "the first camera" must mean the one enabled first).
template <class T>
class LiveSet {
public:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
    static void Add(T* t) {
        if (t->liveIndex_ >= 0) return;
        t->liveIndex_ = static_cast<int>(Items().size());
        Items().push_back(t);
    }
    static void Remove(T* t) {
        auto& items = Items();
        const int i = t->liveIndex_;
        if (i < 0 || i >= static_cast<int>(items.size()) || items[i] != t) return;
        items.erase(items.begin() + i);
        for (int k = i; k < static_cast<int>(items.size()); ++k) items[k]->liveIndex_ = k;
        t->liveIndex_ = -1;
    }
    // Constant time, order not kept (mesh renderers: thousands, order irrelevant).
    static void RemoveUnordered(T* t) {
        auto& items = Items();
        const int i = t->liveIndex_;
        if (i < 0 || i >= static_cast<int>(items.size()) || items[i] != t) return;
        items[i] = items.back();
        items[i]->liveIndex_ = i;
        items.pop_back();
        t->liveIndex_ = -1;
    }
};

}  // namespace engine::render_detail
