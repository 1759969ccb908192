#pragma once

// The sensor-ID index of the summary table: where the summary of an ID
// lies. The small IDs the receiver reports have a direct index in the table
// itself; this index holds all others.

#include "support/MappedMemory.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace loader {

// No entry (yet) for an ID.
constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();
// The receiver reports one-byte IDs, so these get a direct index; any other
// ID a file may hold goes through TIDIndex.
constexpr std::size_t DirectlyIndexedIDs = 256;

using TSlots = TMappedArray<std::uint32_t>;

// Entry numbers by sensor ID for the IDs beyond the direct index: open
// addressing with linear probing, four bytes a slot, at most 80 % full, the
// table growing by a quarter at a time so that millions of sensors cost
// about five bytes each. A slot holds the entry number plus one (0 is free)
// in its low bits and, in the bits the table's size leaves over, more bits
// of the ID's hash, so that a probe seldom reads an entry that is not the
// one looked for. The ID itself is read from the entry.
class TIDIndex {
public:
    // The IDs this index holds; the smaller ones have a direct index.
    static bool Holds(std::int32_t sensorID)
    {
        return static_cast<std::uint32_t>(sensorID) >= DirectlyIndexedIDs;
    }

    template <class TIDOf>
    std::size_t Find(std::int32_t sensorID, const TIDOf& idOf) const
    {
        if (FSlots.empty())
            return NoEntry;
        const std::uint64_t hash = Hash(sensorID);
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const std::uint32_t slot = FSlots[i];
            if (slot == 0)
                return NoEntry;
            if ((slot & ~FEntryMask) == tag && idOf((slot & FEntryMask) - 1) == sensorID)
                return (slot & FEntryMask) - 1;
        }
    }

    // The entry of sensorID, or newEntry, then taken for it, when it has
    // none. newEntry is the number of entries there are, held here or not.
    template <class TIDOf>
    std::size_t FindOrAdd(std::int32_t sensorID, std::size_t newEntry, const TIDOf& idOf)
    {
        if ((FCount + 1) * 5 > FSlots.size() * 4)
            Grow(newEntry, idOf);
        const std::uint64_t hash = Hash(sensorID);
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const std::uint32_t slot = FSlots[i];
            if (slot == 0) {
                FSlots[i] = tag | static_cast<std::uint32_t>(newEntry + 1);
                ++FCount;
                return newEntry;
            }
            if ((slot & ~FEntryMask) == tag && idOf((slot & FEntryMask) - 1) == sensorID)
                return (slot & FEntryMask) - 1;
        }
    }

    // Forgets the entry with the highest number (sensorID's). It was put in
    // last (a growth puts the entries in again in their order), into the
    // first free slot of its probe run: no other ID's run passes that slot,
    // so it is simply freed.
    template <class TIDOf>
    void RemoveLast(std::int32_t sensorID, const TIDOf& idOf)
    {
        std::size_t i = Home(Hash(sensorID));
        while (FSlots[i] == 0 || idOf((FSlots[i] & FEntryMask) - 1) != sensorID)
            i = Next(i);
        FSlots[i] = 0;
        --FCount;
    }

    std::size_t MemoryBytes() const { return FSlots.size() * sizeof(std::uint32_t); }

    void Clear()
    {
        FSlots = TSlots();
        FCount = 0;
        FEntryMask = 0;
    }

private:
    static std::uint64_t Hash(std::int32_t sensorID)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(sensorID))
               * 0x9E3779B97F4A7C15u;
    }
    // The high half of the hash picks the home slot, scaled to the size.
    std::size_t Home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(((hash >> 32) * FSlots.size()) >> 32);
    }
    // Bits of the low half, where the slot has room beside the entry number.
    std::uint32_t Tag(std::uint64_t hash) const
    {
        return static_cast<std::uint32_t>(hash) & ~FEntryMask;
    }
    std::size_t Next(std::size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }
    // A quarter larger (a size of 4, 5, 6 or 7 times a power of two), the
    // entries put in again in their order, which reads them front to back.
    template <class TIDOf>
    void Grow(std::size_t entries, const TIDOf& idOf)
    {
        std::size_t size = 1024;
        if (!FSlots.empty())
            size = FSlots.size() + std::bit_floor(FSlots.size()) / 4;
        FSlots = TSlots(size);
        AskForLargePages(FSlots.data(), size * sizeof(std::uint32_t));
        PopulateForWriting(FSlots.data(), size * sizeof(std::uint32_t));
        // Entry numbers plus one stay below the size: they take the low bits
        // that the size needs, the tag the bits above.
        const unsigned entryBits = static_cast<unsigned>(std::bit_width(size));
        FEntryMask = entryBits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << entryBits) - 1;
        for (std::size_t entry = 0; entry < entries; ++entry) {
            const std::int32_t sensorID = idOf(entry);
            if (!Holds(sensorID))
                continue;
            const std::uint64_t hash = Hash(sensorID);
            std::size_t i = Home(hash);
            while (FSlots[i] != 0)
                i = Next(i);
            FSlots[i] = Tag(hash) | static_cast<std::uint32_t>(entry + 1);
        }
    }

    TSlots FSlots;
    std::size_t FCount = 0;
    std::uint32_t FEntryMask = 0;
};

} // namespace loader
