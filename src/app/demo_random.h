#pragma once

#include <array>
#include <cstdint>

namespace korvis {

// xoshiro256** seeded through splitmix64: the same seed gives the same sequence with every
// compiler and standard library, which the standard distributions do not promise.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed)
    {
        for (std::uint64_t &word : m_state) {
            seed += 0x9E3779B97F4A7C15ULL;
            std::uint64_t mixed = seed;
            mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
            mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
            word = mixed ^ (mixed >> 31);
        }
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotateLeft(m_state[1] * 5, 7) * 9;
        const std::uint64_t shifted = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= shifted;
        m_state[3] = rotateLeft(m_state[3], 45);
        return result;
    }

    // A number from 0 to bound - 1; bound must be positive. The slight modulo bias does not
    // matter for sample data.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

    // True `numerator` times in `denominator`.
    bool chance(std::uint64_t numerator, std::uint64_t denominator)
    {
        return below(denominator) < numerator;
    }

private:
    static std::uint64_t rotateLeft(std::uint64_t value, int bits)
    {
        return (value << bits) | (value >> (64 - bits));
    }

    std::array<std::uint64_t, 4> m_state{};
};

} // namespace korvis
