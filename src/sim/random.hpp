#pragma once
// Deterministic pseudo-random numbers for the simulator (process noise, fault rates): the same seed
// always gives the same sequence, so a test or a demo session can be replayed exactly.
#include <cstdint>

namespace korvan::sim {

// SplitMix64: tiny, fast and well mixed; also usable as a hash of a single 64-bit value.
inline std::uint64_t Mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Random {
public:
    explicit Random(std::uint64_t seed = 0) : state_(seed) {}
    void reseed(std::uint64_t seed) { state_ = seed; }
    std::uint64_t next() {
        const std::uint64_t out = Mix64(state_);
        state_ += 0x9E3779B97F4A7C15ull;
        return out;
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t state_;
};

// Uniform in [-1, 1), a pure function of its inputs.
inline double HashNoise(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t h = Mix64(Mix64(seed ^ Mix64(a)) ^ b);
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

}  // namespace korvan::sim
