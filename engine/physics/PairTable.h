#pragma once
// The current pairs of colliders, by pair key: an open-addressing hash index over a dense
// array, so that the per-step lookups stay cheap and a sweep over all pairs walks
// contiguous memory. Pointers into it last until the next insertion or removal.
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

template <class V>
class PairTable {
public:
    struct Entry {
        std::uint64_t key;
        V value;
    };

    std::size_t size() const { return dense_.size(); }
    bool empty() const { return dense_.empty(); }
    const std::vector<Entry>& Entries() const { return dense_; }
    void clear() {
        dense_.clear();
        slots_.assign(slots_.size(), 0);
    }

    V* Find(std::uint64_t key) {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            const std::uint32_t s = slots_[i];
            if (s == 0) return nullptr;
            if (dense_[s - 1].key == key) return &dense_[s - 1].value;
        }
    }
    bool Contains(std::uint64_t key) { return Find(key) != nullptr; }

    // The value for the key, and whether it was just made (value-initialised).
    std::pair<V*, bool> Insert(std::uint64_t key) {
        if ((dense_.size() + 1) * 2 > slots_.size()) Grow();
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            const std::uint32_t s = slots_[i];
            if (s == 0) break;
            if (dense_[s - 1].key == key) return {&dense_[s - 1].value, false};
        }
        dense_.push_back(Entry{key, V{}});
        slots_[i] = static_cast<std::uint32_t>(dense_.size());
        return {&dense_.back().value, true};
    }

    bool Erase(std::uint64_t key) {
        if (slots_.empty()) return false;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            const std::uint32_t s = slots_[i];
            if (s == 0) return false;
            if (dense_[s - 1].key == key) break;
        }
        const std::uint32_t removed = slots_[i];
        // Close the gap in the probe sequence (backward shift), so no tombstones pile up.
        for (std::size_t hole = i, j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            const std::uint32_t s = slots_[j];
            if (s == 0) {
                slots_[hole] = 0;
                break;
            }
            const std::size_t home = Home(dense_[s - 1].key);
            // Move the entry at j into the hole unless its home lies cyclically in (hole, j].
            const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!stays) {
                slots_[hole] = s;
                hole = j;
            }
        }
        // Keep the dense array dense: the last entry takes the freed place.
        const std::uint32_t last = static_cast<std::uint32_t>(dense_.size());
        if (removed != last) {
            dense_[removed - 1] = std::move(dense_[last - 1]);
            for (std::size_t k = Home(dense_[removed - 1].key);; k = (k + 1) & mask_)
                if (slots_[k] == last) {
                    slots_[k] = removed;
                    break;
                }
        }
        dense_.pop_back();
        return true;
    }

private:
    std::size_t Home(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key) & mask_;
    }
    void Grow() {
        const std::size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        for (std::size_t d = 0; d < dense_.size(); ++d) {
            std::size_t i = Home(dense_[d].key);
            while (slots_[i] != 0) i = (i + 1) & mask_;
            slots_[i] = static_cast<std::uint32_t>(d + 1);
        }
    }

    std::vector<Entry> dense_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
};

}  // namespace engine::physics_detail
