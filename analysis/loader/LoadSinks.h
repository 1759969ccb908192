#pragma once

// The sink of a load on the caller's thread: each line the line scan finds
// is read and added to the loader's table by the summary rules. Line() is
// forced inline, so that the line scan's wide build takes it in.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/loader/FieldReaders.h"
#include "analysis/loader/SummaryRules.h"
#include "analysis/loader/SummaryTable.h"
#include "support/FileLines.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace loader {

// The caller's progress is told every this many bytes, as the file
// helpers tell theirs.
constexpr std::uint64_t ProgressStep = FileProgressStep;

// Adds one line to the table. A sensor's first line is its first
// transmission, whatever its time: it is counted and forms no interval.
// In a later part of a file (laterPart) a sensor's first line there may
// follow a line of the part before, not known yet: it is kept back, with
// the sensor's LastTime set and nothing counted, for MergeLaterPart.
// What AddLine did with a line, for a caller that marks it too.
struct TAddedLine {
    // The sensor's entry.
    std::size_t Index = NoEntry;
    // The line's RSSI as the summary counts it (HeldRSSI).
    std::int32_t RSSI = 0;
    // The time of the sensor's line before, and what the rules made of
    // the line after it; only when the line was not the sensor's first.
    std::int32_t PreviousTime = 0;
    TFollowingLine Following{true, false};
};

// Returns whether the line was the sensor's first in the table; added is
// set as it says.
template <bool LaterPart>
[[gnu::always_inline]] inline bool AddLine(TSummaryTable& table, const TLineValues& values,
                                           const TGapSettings& settings, TAddedLine& added)
{
    const std::int32_t time = values.Time;
    const std::int32_t rssi = HeldRSSI(values.RSSI);
    added.RSSI = rssi;
    bool isNew = false;
    std::size_t& index = added.Index;
    TSensorSummaryRecord& s = table.EntryFor(values.ID, isNew, index);
    const std::int32_t previousTime = s.LastTime;
    added.PreviousTime = previousTime;
    s.PreviousTime = previousTime;
    s.LastTime = time;
    const bool setsSerial = values.SetsSerial;
    if (setsSerial)
        s.SerialNumber.assign(values.Serial);
    if constexpr (LaterPart) {
        if (isNew) {
            table.Kept.push_back({time, rssi, setsSerial, false});
            return true;
        }
        TKeptFirstLine& kept = table.Kept[index];
        kept.MoreLines = true;
        kept.SetsSerial = kept.SetsSerial || setsSerial;
    }
    if (isNew)
        CountTransmission(s, rssi);
    else
        added.Following = AddFollowingLine(s, time, rssi, previousTime, settings);
    return isNew;
}

template <bool LaterPart>
[[gnu::always_inline]] inline bool AddLine(TSummaryTable& table, const TLineValues& values,
                                           const TGapSettings& settings)
{
    TAddedLine added;
    return AddLine<LaterPart>(table, values, settings, added);
}

// Hands the caller's progress every ProgressStep bytes; the end is told
// by Finish, once everything has been summarised.
class TProgressPacer {
public:
    TProgressPacer(std::uint64_t total, const TLoadProgress& progress)
        : FTotal(total), FProgress(progress)
    {
    }
    bool Report(std::uint64_t done)
    {
        if (!FProgress || done < FNext || done >= FTotal)
            return true;
        FNext = done + ProgressStep;
        return FProgress(done, FTotal);
    }
    bool Finish() const { return !FProgress || FTotal == 0 || FProgress(FTotal, FTotal); }

private:
    const std::uint64_t FTotal;
    std::uint64_t FNext = ProgressStep;
    const TLoadProgress& FProgress;
};

// What the last line of the file, summarised without a line break, changed:
// the next load takes it back and reads it again.
struct TLastLineUndo {
    bool Active = false;
    TDataSpan Span;
    std::size_t Index = NoEntry;
    bool WasNew = false;
    TSensorSummaryRecord Before;
};

// Summarises lines into the loader's table, on the caller's thread, and
// follows the position.
class TLoadSink {
public:
    TLoadSink(TSummaryTable& table, TLastLineUndo& lastLineUndo, const TGapSettings& settings,
              std::int64_t linesBefore, TProgressPacer& pacer)
        : Lines(linesBefore), FTable(table), FLastLineUndo(lastLineUndo), FSettings(settings),
          FPacer(pacer)
    {
    }

    [[gnu::always_inline]] void Line(std::string_view text, const TLineMasks& masks)
    {
        TLineValues values;
        ReadLine(text, masks, FTimeDigits, ++Lines, values, FTable.Span);
        AddLine<false>(FTable, values, FSettings);
    }
    void Reached(std::uint64_t offset, bool endsInCR)
    {
        Offset = offset;
        EndsInCR = endsInCR;
    }
    // Summarises the file's last line, which has no line break, so that
    // the next load can take it back.
    void LastLine(std::string_view text);
    // done: bytes of this sink's present read; the progress takes the bytes
    // read before it and by the other thread too.
    bool Progress(std::uint64_t done)
    {
        std::uint64_t all = DoneBefore + done;
        if (OtherDone != nullptr)
            all += OtherDone->load(std::memory_order_relaxed);
        return FPacer.Report(all);
    }

    // Complete lines so far, counted from the file's start.
    std::int64_t Lines;
    std::uint64_t Offset = 0;
    bool EndsInCR = false;
    std::uint64_t DoneBefore = 0;
    const std::atomic<std::uint64_t>* OtherDone = nullptr;

private:
    TSummaryTable& FTable;
    TLastLineUndo& FLastLineUndo;
    const TGapSettings FSettings;
    TTimeDigits FTimeDigits;
    TProgressPacer& FPacer;
};

} // namespace loader
