#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvis::ecma {

// Every value a tracked group took, each with the iteration markers around it at that moment.
// A set of keys; reused from match to match on one thread, clearing keeps the memory.
class CaptureRecords
{
public:
    void clear();
    void insert(std::span<const std::size_t> key);
    bool contains(std::span<const std::size_t> key) const;

private:
    struct Slot
    {
        std::uint64_t hash = 0;
        std::uint32_t generation = 0;
        std::uint32_t keyOffset = 0;
        std::uint32_t keyLength = 0;
    };

    static std::uint64_t hashOf(std::span<const std::size_t> key);
    bool sameKey(const Slot &slot, std::span<const std::size_t> key) const;
    void grow();

    std::vector<Slot> m_slots;
    std::vector<std::size_t> m_keys;
    std::uint32_t m_generation = 1;
    std::size_t m_count = 0;
};

} // namespace korvis::ecma
