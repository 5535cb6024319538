#pragma once
// The one seedable random source. Its own generator and mapping, so a seed gives the same
// draws on every platform and standard library.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint64_t NextU64();
    float Value();                        // [0, 1)
    float Range(float min, float max);    // [min, max]
    int Range(int min, int maxExclusive); // [min, maxExclusive), min when the range is empty

    // The running engine's source.
    static Random& Global();

private:
    std::uint64_t s_[4];
};

}  // namespace engine
