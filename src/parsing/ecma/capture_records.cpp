/*
 * Keeps a set of variable-length keys in an open-addressing hash table with linear probing: slots
 * hold a hash, and the keys lie end to end in one shared vector. A slot counts as taken only while
 * its stamp equals the current generation, so emptying the set costs little more than an
 * increment. insert() grows the table before it probes, and contains() walks the same chain until
 * a free slot.
 */
#include "parsing/ecma/capture_records.h"

#include <algorithm>

namespace korvis::ecma {

void CaptureRecords::clear()
{
    m_keys.clear();
    m_count = 0;
    // After a wrap to 0, old stamps could equal a later generation and bring dead slots back, so
    // they are all reset; 0 stays the mark of a free slot.
    if (++m_generation == 0) {
        for (Slot &slot : m_slots)
            slot.generation = 0;
        m_generation = 1;
    }
}

std::uint64_t CaptureRecords::hashOf(std::span<const std::size_t> key)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t value : key) {
        hash ^= std::uint64_t(value);
        hash *= 0x100000001b3ULL;
        hash ^= hash >> 29;
    }
    return hash;
}

bool CaptureRecords::sameKey(const Slot &slot, std::span<const std::size_t> key) const
{
    return slot.keyLength == key.size()
           && std::equal(key.begin(), key.end(), m_keys.begin() + slot.keyOffset);
}

void CaptureRecords::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.generation != m_generation)
            continue;
        std::size_t index = slot.hash & mask;
        while (m_slots[index].generation == m_generation)
            index = (index + 1) & mask;
        m_slots[index] = slot;
    }
}

void CaptureRecords::insert(std::span<const std::size_t> key)
{
    // At most half the slots are taken, so a probe always meets a free one and ends: 64 slots hold
    // 32 keys, and the 33rd doubles the table.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::uint64_t hash = hashOf(key);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t index = hash & mask;
    while (m_slots[index].generation == m_generation) {
        Slot &slot = m_slots[index];
        if (slot.hash == hash && sameKey(slot, key))
            return;
        index = (index + 1) & mask;
    }
    Slot &slot = m_slots[index];
    slot.hash = hash;
    slot.generation = m_generation;
    slot.keyOffset = std::uint32_t(m_keys.size());
    slot.keyLength = std::uint32_t(key.size());
    m_keys.insert(m_keys.end(), key.begin(), key.end());
    ++m_count;
}

bool CaptureRecords::contains(std::span<const std::size_t> key) const
{
    // With no slots the mask would wrap to all ones and the probe would read outside the table.
    if (m_slots.empty())
        return false;
    const std::uint64_t hash = hashOf(key);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t index = hash & mask;
    while (m_slots[index].generation == m_generation) {
        const Slot &slot = m_slots[index];
        if (slot.hash == hash && sameKey(slot, key))
            return true;
        index = (index + 1) & mask;
    }
    return false;
}

} // namespace korvis::ecma
