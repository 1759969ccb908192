#pragma once

// The summary table of a load: one summary per sensor in order of first
// appearance, found by ID, and the data span of the lines summarised.

#include "analysis/SensorSummaries.h"
#include "analysis/loader/SensorIDIndex.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace loader {

// The first and the last line in file order, whatever their times, and how
// many lines entered it.
struct TDataSpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::int64_t Lines = 0;
};

inline void EnterDataSpan(TDataSpan& span, std::int32_t time)
{
    if (span.Lines == 0)
        span.First = time;
    span.Last = time;
    ++span.Lines;
}

// A sensor's first line in a later part of a file, held back until the part
// before is known (see AddLine).
struct TKeptFirstLine {
    std::int32_t Time;
    std::int32_t RSSI;
    // Some line of the part set the serial number.
    bool SetsSerial;
    // The sensor has more lines in the part.
    bool MoreLines;
};

// The summaries, in blocks of memory that never move: a file of millions
// of sensors must not hold them twice, neither while the list grows nor
// when it is handed over (the list is read in place). The blocks are mapped
// directly so that each goes back to the system as soon as it is emptied.
class TRecordBlocks {
public:
    TRecordBlocks() = default;
    TRecordBlocks(const TRecordBlocks&) = delete;
    TRecordBlocks& operator=(const TRecordBlocks&) = delete;
    ~TRecordBlocks() { Clear(); }

    std::size_t Size() const { return FData.Size; }
    TSensorSummaryRecord& operator[](std::size_t i)
    {
        return FData.Blocks[i / PerBlock][i % PerBlock];
    }
    const TSensorSummaryRecord& operator[](std::size_t i) const { return FData.At(i); }
    const TSummaryBlocks& Data() const { return FData; }

    TSensorSummaryRecord& EmplaceBack()
    {
        const std::size_t inBlock = FData.Size % PerBlock;
        if (inBlock == 0) {
            FData.Blocks.reserve(FData.Blocks.size() + 1);
            FData.Blocks.push_back(NewBlock());
        }
        if (inBlock % PerPopulate == 0)
            Populate(FData.Blocks.back() + inBlock);
        TSensorSummaryRecord* const record =
            new (&FData.Blocks.back()[inBlock]) TSensorSummaryRecord();
        ++FData.Size;
        return *record;
    }

    void PopBack()
    {
        --FData.Size;
        (*this)[FData.Size].~TSensorSummaryRecord();
        if (FData.Size % PerBlock == 0) {
            FreeBlock(FData.Blocks.back());
            FData.Blocks.pop_back();
        }
    }

    void Clear();

private:
    static constexpr std::size_t PerBlock = SummaryBlockRecords;
    static constexpr std::size_t BlockBytes = PerBlock * sizeof(TSensorSummaryRecord);

    static TSensorSummaryRecord* NewBlock()
    {
        return static_cast<TSensorSummaryRecord*>(MapZeroedMemory(BlockBytes));
    }
    static void FreeBlock(TSensorSummaryRecord* block) { UnmapMemory(block, BlockBytes); }
    // Fresh pages are asked for PerPopulate records at a time, in one call:
    // one fault per page costs far more, and the last block holds only few
    // pages more than it uses.
    static constexpr std::size_t PerPopulate = 1024;
    static void Populate(TSensorSummaryRecord* from)
    {
        PopulateForWriting(from, PerPopulate * sizeof(TSensorSummaryRecord));
    }

    TSummaryBlocks FData;
};

// Summaries in order of first appearance, with their index by ID, and the
// data span of the lines summarised.
class TSummaryTable {
public:
    TSummaryTable() = default;
    TSummaryTable(const TSummaryTable&) = delete;
    TSummaryTable& operator=(const TSummaryTable&) = delete;

private:
    // The ID of entry i, for the index.
    auto IDOf() const
    {
        return [this](std::size_t i) { return At(i).SensorID; };
    }

public:
    TDataSpan Span;
    // Only in a table of a later part of a file: for each entry, its first
    // line there, held back (see AddLine).
    std::vector<TKeptFirstLine> Kept;

    std::size_t Count() const { return FRecords.Size(); }
    TSensorSummaryRecord& At(std::size_t i) { return FRecords[i]; }
    const TSensorSummaryRecord& At(std::size_t i) const { return FRecords[i]; }
    TSensorSummaryList List() const { return TSensorSummaryList(FRecords.Data()); }

    std::size_t IndexOf(std::int32_t sensorID) const
    {
        if (static_cast<std::uint32_t>(sensorID) < DirectlyIndexedIDs)
            return FDirect[static_cast<std::uint32_t>(sensorID)].Index;
        return FOther.Find(sensorID, IDOf());
    }

    // The entry of sensorID and its index, appended fresh when the ID is new.
    [[gnu::always_inline]] TSensorSummaryRecord& EntryFor(std::int32_t sensorID, bool& isNew,
                                                          std::size_t& index)
    {
        if (static_cast<std::uint32_t>(sensorID) < DirectlyIndexedIDs) {
            TDirectEntry& direct = FDirect[static_cast<std::uint32_t>(sensorID)];
            if (direct.Record != nullptr) [[likely]] {
                isNew = false;
                index = direct.Index;
                return *direct.Record;
            }
            isNew = direct.Index == NoEntry;
            if (isNew) {
                direct.Index = Count();
                FRecords.EmplaceBack().SensorID = sensorID;
            }
            index = direct.Index;
            direct.Record = &At(index);
            return *direct.Record;
        }
        const std::size_t count = Count();
        index = FOther.FindOrAdd(sensorID, count, IDOf());
        isNew = index == count;
        if (!isNew)
            return At(index);
        TSensorSummaryRecord& added = FRecords.EmplaceBack();
        added.SensorID = sensorID;
        return added;
    }
    std::size_t EntryFor(std::int32_t sensorID, bool& isNew)
    {
        std::size_t index = NoEntry;
        EntryFor(sensorID, isNew, index);
        return index;
    }

    // Takes back the entry appended last.
    void RemoveLast()
    {
        const std::int32_t sensorID = At(Count() - 1).SensorID;
        if (static_cast<std::uint32_t>(sensorID) < DirectlyIndexedIDs)
            FDirect[static_cast<std::uint32_t>(sensorID)] = TDirectEntry{};
        else
            FOther.RemoveLast(sensorID, IDOf());
        FRecords.PopBack();
    }

    // Empties the table, giving a large file's memory back.
    void Clear()
    {
        FRecords.Clear();
        std::vector<TKeptFirstLine>().swap(Kept);
        FOther.Clear();
        FDirect.fill(TDirectEntry{});
    }

private:
    TRecordBlocks FRecords;
    // The entry of each small ID, with its address (entries never move).
    struct TDirectEntry {
        std::size_t Index = NoEntry;
        TSensorSummaryRecord* Record = nullptr;
    };
    std::array<TDirectEntry, DirectlyIndexedIDs> FDirect{};
    TIDIndex FOther;
};

} // namespace loader
