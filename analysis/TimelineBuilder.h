#pragma once

// The timeline's builder, private to the timeline's own sources: the bins
// and their accessors (Timeline.cpp) and the reading of a file into them
// (TimelineRead.cpp), which inlines the builder's per-line work.

#include "analysis/Timeline.h"
#include "analysis/TimelineCells.h"

#include "analysis/ReceiverSilences.h"
#include "analysis/loader/FieldReaders.h"
#include "analysis/loader/LoadSinks.h"
#include "analysis/loader/SensorIDIndex.h"
#include "analysis/loader/SummaryRules.h"
#include "analysis/loader/SummaryTable.h"
#include "analysis/loader/TwoPartRead.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// In cache lines of its own (size and place rounded to 128 bytes): the
// later part of a file is built on another thread into a builder of its
// own, and the two threads write their builders at every line; sharing a
// cache line with the other's fields would make both wait on it.
class alignas(128) TTimeline::TBuilder {
public:
    TGapSettings Settings;
    TTimelineOptions Options;
    bool Doubling = false;
    std::int64_t Width = 1;
    bool AnyBin = false;
    std::int64_t MinBin = 0;
    std::int64_t MaxBin = 0;
    // The last bin looked up, [CachedStart, CachedStart + Width).
    std::int64_t CachedStart = 0;
    std::int64_t CachedBin = 0;
    bool CacheValid = false;

    timeline::TSensorTable Table;
    // The report's summaries of the same lines, when the options ask for
    // them (KeepSummaries): some 250 bytes a sensor.
    std::unique_ptr<timeline::TSummaryTable> Summaries;
    std::vector<timeline::TTimelineRow> Rows;
    std::unordered_map<std::int32_t, std::size_t> WantedRank;
    std::size_t WithoutRow = 0;

    struct TSpilled {
        std::uint32_t Row;
        std::int64_t Start; // record seconds of the bin it came from
        TTimelineCell Cell;
    };
    std::vector<TSpilled> Spilled;

    std::vector<TTimelineSpan> Silences;
    // Bins the file's span is guessed to need.
    std::size_t ExpectedBins = 64;
    bool Merging = false;
    bool AnyLine = false;
    // The first and the latest line in file order.
    std::int64_t FirstLineTime = 0;
    // Before the first line, so far back that the first line takes the
    // silence check's branch, which sets up the first line's times.
    std::int64_t PreviousLineTime = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t FirstTime = 0;
    std::int64_t LastTime = 0;

    void Setup(const TGapSettings& settings, const TTimelineOptions& options)
    {
        Settings = settings;
        Options = options;
        Options.MaxBins = std::max<std::size_t>(Options.MaxBins, 1);
        Options.MaxCells = std::max<std::size_t>(Options.MaxCells, 1);
        Doubling = options.BinSeconds > 0;
        Width = Doubling ? options.BinSeconds : 1;
        for (std::size_t i = 0; i < options.RowSensors.size(); ++i)
            WantedRank.emplace(options.RowSensors[i], i);
        if (options.KeepSummaries)
            Summaries = std::make_unique<timeline::TSummaryTable>();
    }

    std::size_t AllowedBins() const
    {
        const std::size_t rows = std::max<std::size_t>(Rows.size(), 1);
        return std::max<std::size_t>(1, std::min(Options.MaxBins, Options.MaxCells / rows));
    }

    std::int64_t NextWidth() const
    {
        if (!Doubling)
            for (const std::int64_t w : timeline::BinLadder)
                if (w > Width)
                    return w;
        return Width * 2;
    }

    void Spill(std::uint32_t row, std::int64_t bin, std::uint64_t cell)
    {
        if (timeline::PackedCount(cell) > 0)
            Spilled.push_back({row, bin * Width, timeline::Unpacked(cell)});
    }

    // Adds the packed cell from to the packed cell to (bin bin of row row),
    // spilling from when the sum would not fit.
    void MergePacked(std::uint32_t row, std::int64_t bin, std::uint64_t& to, std::uint64_t from)
    {
        const std::uint64_t fromCount = timeline::PackedCount(from);
        if (fromCount == 0)
            return;
        const std::uint64_t toCount = timeline::PackedCount(to);
        if (toCount == 0) {
            to = from;
            return;
        }
        if (toCount + fromCount > timeline::MaxPackedCount
            || (to & timeline::MaxPackedTotal) + (from & timeline::MaxPackedTotal) > timeline::MaxPackedTotal) {
            Spill(row, bin, from);
            return;
        }
        const std::uint64_t min = std::min(to >> 56, from >> 56);
        to = min << 56 | (toCount + fromCount) << 32 | ((to & timeline::MaxPackedTotal) + (from & timeline::MaxPackedTotal));
    }

    // The next width of the ladder: each new bin takes the old ones within it.
    void Widen()
    {
        const std::int64_t next = NextWidth();
        const std::int64_t factor = next / Width;
        for (std::uint32_t r = 0; r < Rows.size(); ++r) {
            timeline::TTimelineRow& row = Rows[r];
            if (row.Cells.empty())
                continue;
            const std::int64_t first = timeline::FloorDiv(row.FirstBin, factor);
            const std::int64_t last =
                timeline::FloorDiv(row.FirstBin + static_cast<std::int64_t>(row.Cells.size()) - 1, factor);
            std::vector<std::uint64_t> cells(static_cast<std::size_t>(last - first + 1), 0);
            for (std::size_t i = 0; i < row.Cells.size(); ++i) {
                const std::int64_t bin = timeline::FloorDiv(row.FirstBin + static_cast<std::int64_t>(i), factor);
                MergePacked(r, bin, cells[static_cast<std::size_t>(bin - first)], row.Cells[i]);
            }
            row.FirstBin = first;
            row.Cells = std::move(cells);
        }
        Width = next;
        MinBin = timeline::FloorDiv(MinBin, factor);
        MaxBin = timeline::FloorDiv(MaxBin, factor);
        CacheValid = false;
    }

    void WidenToFit()
    {
        while (static_cast<std::uint64_t>(MaxBin - MinBin + 1) > AllowedBins())
            Widen();
    }

    std::int64_t BinOf(std::int64_t time)
    {
        if (CacheValid && static_cast<std::uint64_t>(time - CachedStart) < static_cast<std::uint64_t>(Width))
            return CachedBin;
        std::int64_t bin = timeline::FloorDiv(time, Width);
        if (!AnyBin) {
            AnyBin = true;
            MinBin = MaxBin = bin;
        } else if (bin < MinBin || bin > MaxBin) {
            MinBin = std::min(MinBin, bin);
            MaxBin = std::max(MaxBin, bin);
            WidenToFit();
            bin = timeline::FloorDiv(time, Width);
        }
        CachedStart = bin * Width;
        CachedBin = bin;
        CacheValid = true;
        return bin;
    }

    std::uint32_t NewRowFor(std::int32_t sensorID)
    {
        if (!WantedRank.empty()) {
            const auto wanted = WantedRank.find(sensorID);
            if (wanted == WantedRank.end() || wanted->second >= Options.MaxRows) {
                ++WithoutRow;
                return timeline::NoRow;
            }
        } else if (Rows.size() >= Options.MaxRows) {
            ++WithoutRow;
            return timeline::NoRow;
        }
        timeline::TTimelineRow& row = Rows.emplace_back();
        row.SensorID = sensorID;
        // While merging, the widths of both parts must stay as they are.
        if (AnyBin && !Merging)
            WidenToFit();
        // Growing a bin at a time costs a call per bin: the rows of a
        // usual survey take their room at once. Not those of a file of
        // thousands of sensors, where most are seldom heard: room kept for
        // them would be memory the bins never fill.
        if (Rows.size() <= timeline::ReservedRows)
            row.Cells.reserve(std::min(AllowedBins(), ExpectedBins));
        return static_cast<std::uint32_t>(Rows.size() - 1);
    }

    // The cell of row r for absolute bin bin, the row grown to hold it.
    // Forced inline, as it is taken at every line: a line mostly falls in a
    // bin its row holds already, or in the one after its last (room for
    // which is mostly reserved); growing the row further is left to
    // GrownCellFor.
    [[gnu::always_inline]] std::uint64_t& CellFor(std::uint32_t r, std::int64_t bin)
    {
        timeline::TTimelineRow& row = Rows[r];
        const auto i = static_cast<std::uint64_t>(bin - row.FirstBin);
        if (i < row.Cells.size()) [[likely]]
            return row.Cells[i];
        if (i == row.Cells.size() && !row.Cells.empty())
            return row.Cells.emplace_back(0);
        return GrownCellFor(row, bin);
    }

    [[gnu::noinline]] std::uint64_t& GrownCellFor(timeline::TTimelineRow& row, std::int64_t bin)
    {
        if (row.Cells.empty()) {
            row.FirstBin = bin;
            row.Cells.assign(1, 0);
        } else if (bin < row.FirstBin) {
            row.Cells.insert(row.Cells.begin(), static_cast<std::size_t>(row.FirstBin - bin), 0);
            row.FirstBin = bin;
        } else if (static_cast<std::uint64_t>(bin - row.FirstBin) >= row.Cells.size()) {
            row.Cells.resize(static_cast<std::size_t>(bin - row.FirstBin + 1), 0);
        }
        return row.Cells[static_cast<std::size_t>(bin - row.FirstBin)];
    }

    void AddToRow(std::uint32_t r, std::int64_t bin, std::int32_t rssi)
    {
        std::uint64_t& c = CellFor(r, bin);
        std::uint64_t count = timeline::PackedCount(c);
        if (count == timeline::MaxPackedCount || (c & timeline::MaxPackedTotal) > timeline::MaxPackedTotal - MaxRecordRSSI) {
            Spill(r, bin, c);
            c = 0;
            count = 0;
        }
        const std::uint64_t held = static_cast<std::uint64_t>(rssi);
        const std::uint64_t min = count == 0 ? held : std::min(c >> 56, held);
        c = min << 56 | (count + 1) << 32 | ((c & timeline::MaxPackedTotal) + held);
    }

    // A line more than the gap setting after the line before it, or the
    // first line.
    [[gnu::noinline]] void SilenceOrFirstLine(std::int64_t time)
    {
        if (AnyLine) {
            timeline::AddSpan(Silences, PreviousLineTime, time, Width);
        } else {
            AnyLine = true;
            FirstTime = LastTime = FirstLineTime = time;
        }
    }

    // One line, through the summary rules as the report's loader takes it
    // (the same rules, on the sensor's last time alone): counted or not,
    // ending a gap or not. Every line passes here.
    // In a later part of the file (LaterPart), a sensor's first line there
    // is kept back (as the loader's AddLine keeps it) and binned by
    // MergeLater, which knows the line before it.
    template <bool LaterPart>
    [[gnu::always_inline]] void AddLine(const timeline::TLineValues& values)
    {
        if (Summaries)
            loader::AddLine<LaterPart>(*Summaries, values, Settings);
        const std::int64_t time = values.Time;
        if (IsReceiverSilence(PreviousLineTime, time, Settings.GapSeconds)) [[unlikely]]
            SilenceOrFirstLine(time);
        FirstTime = std::min(FirstTime, time);
        LastTime = std::max(LastTime, time);
        PreviousLineTime = time;

        const std::int32_t rssi = HeldRSSI(values.RSSI);
        bool isNew = false;
        const std::size_t index = Table.EntryFor(values.ID, isNew);
        timeline::TSensorEntry& entry = Table.At(index);
        const std::int32_t previous = entry.LastTime;
        entry.LastTime = values.Time;
        if (isNew)
            entry.Row = NewRowFor(values.ID);
        if constexpr (LaterPart) {
            if (isNew) {
                Table.Kept.push_back({values.Time, rssi, false, false});
                return;
            }
            Table.Kept[index].MoreLines = true;
        }
        const std::uint32_t r = entry.Row;
        if (r == timeline::NoRow)
            return;
        if (!isNew) {
            const std::int64_t interval = time - previous;
            const TFollowingLine line = ClassifyFollowingLine(interval, Settings);
            if (!line.Counted)
                return;
            timeline::TTimelineRow& row = Rows[r];
            row.SampleInterval(interval);
            if (line.Gap) {
                timeline::AddSpan(row.Gaps, previous, time, Width);
                ++row.GapCount;
            }
        }
        Rows[r].Heard(time);
        AddToRow(r, BinOf(time), rssi);
    }

    TTimelineCell CellAt(std::size_t r, std::int64_t absoluteBin) const
    {
        const timeline::TTimelineRow& row = Rows[r];
        TTimelineCell cell;
        const std::int64_t i = absoluteBin - row.FirstBin;
        if (i >= 0 && static_cast<std::uint64_t>(i) < row.Cells.size())
            cell = timeline::Unpacked(row.Cells[static_cast<std::size_t>(i)]);
        if (cell.Transmissions == 0)
            cell = TTimelineCell{};
        for (const TSpilled& spilled : Spilled)
            if (spilled.Row == r && timeline::FloorDiv(spilled.Start, Width) == absoluteBin)
                timeline::AddCell(cell, spilled.Cell);
        return cell;
    }

    // Adds later, the timeline of the part of the file that follows the
    // lines read here, as if its lines had been added one by one: its
    // sensors' first lines there, kept back, are counted (or not) and end
    // a gap (or not) by the last line read here; then the summaries.
    void MergeLater(TBuilder& later)
    {
        while (Width < later.Width)
            Widen();
        while (later.Width < Width)
            later.Widen();
        if (later.AnyBin) {
            MinBin = AnyBin ? std::min(MinBin, later.MinBin) : later.MinBin;
            MaxBin = AnyBin ? std::max(MaxBin, later.MaxBin) : later.MaxBin;
            AnyBin = true;
        }
        if (later.AnyLine) {
            if (AnyLine) {
                if (IsReceiverSilence(PreviousLineTime, later.FirstLineTime, Settings.GapSeconds))
                    timeline::AddSpan(Silences, PreviousLineTime, later.FirstLineTime, Width);
                FirstTime = std::min(FirstTime, later.FirstTime);
                LastTime = std::max(LastTime, later.LastTime);
            } else {
                AnyLine = true;
                FirstTime = later.FirstTime;
                LastTime = later.LastTime;
                FirstLineTime = later.FirstLineTime;
            }
            PreviousLineTime = later.PreviousLineTime;
            for (const TTimelineSpan& silence : later.Silences)
                Silences.push_back(silence);
        }

        Merging = true;
        std::vector<std::uint32_t> rowOfLater(later.Table.Count(), timeline::NoRow);
        for (std::size_t j = 0; j < later.Table.Count(); ++j) {
            const timeline::TSensorEntry& b = later.Table.At(j);
            const timeline::TKeptFirstLine& kept = later.Table.Kept[j];
            bool isNew = false;
            const std::size_t index = Table.EntryFor(b.SensorID, isNew);
            std::uint32_t r = timeline::NoRow;
            bool counted = true;
            bool gap = false;
            std::int64_t lastBefore = 0;
            if (isNew) {
                r = NewRowFor(b.SensorID);
                Table.At(index).Row = r;
            } else {
                r = Table.At(index).Row;
                lastBefore = Table.At(index).LastTime;
                const TFollowingLine line = ClassifyFollowingLine(kept.Time - lastBefore, Settings);
                counted = line.Counted;
                gap = line.Gap;
            }
            Table.At(index).LastTime = b.LastTime;
            rowOfLater[j] = r;
            if (r == timeline::NoRow)
                continue;
            if (counted) {
                const std::int64_t bin = timeline::FloorDiv(kept.Time, Width);
                MinBin = std::min(MinBin, bin);
                MaxBin = std::max(MaxBin, bin);
                AnyBin = true;
                const std::uint64_t rssi = static_cast<std::uint64_t>(kept.RSSI);
                const std::uint64_t one = rssi << 56 | std::uint64_t{1} << 32 | rssi;
                MergePacked(r, bin, CellFor(r, bin), one);
                if (!isNew)
                    Rows[r].SampleInterval(kept.Time - lastBefore);
                Rows[r].Heard(kept.Time);
            }
            timeline::TTimelineRow& row = Rows[r];
            if (gap) {
                timeline::AddSpan(row.Gaps, lastBefore, kept.Time, Width);
                ++row.GapCount;
            }
            const std::uint32_t l = b.Row;
            if (l == timeline::NoRow)
                continue;
            timeline::TTimelineRow& from = later.Rows[l];
            if (!from.Cells.empty()) {
                // The row grown at once to reach from's first and last
                // bins (both held), not a bin at a time in the loop.
                CellFor(r, from.FirstBin);
                CellFor(r, from.FirstBin + static_cast<std::int64_t>(from.Cells.size()) - 1);
            }
            for (std::size_t i = 0; i < from.Cells.size(); ++i) {
                if (timeline::PackedCount(from.Cells[i]) == 0)
                    continue;
                const std::int64_t bin = from.FirstBin + static_cast<std::int64_t>(i);
                MergePacked(r, bin, CellFor(r, bin), from.Cells[i]);
            }
            for (const TTimelineSpan& span : from.Gaps)
                Rows[r].Gaps.push_back(span);
            Rows[r].GapCount += from.GapCount;
            for (const std::uint16_t interval : from.Intervals)
                Rows[r].SampleInterval(interval);
            if (from.FirstHeard <= from.LastHeard) {
                Rows[r].Heard(from.FirstHeard);
                Rows[r].Heard(from.LastHeard);
            }
        }
        // later's rows are those of its entries, one each.
        for (const TSpilled& spilled : later.Spilled)
            for (std::size_t j = 0; j < later.Table.Count(); ++j)
                if (later.Table.At(j).Row == spilled.Row && rowOfLater[j] != timeline::NoRow)
                    Spilled.push_back({rowOfLater[j], spilled.Start, spilled.Cell});
        if (later.Table.Span.Lines > 0) {
            if (Table.Span.Lines == 0)
                Table.Span.First = later.Table.Span.First;
            Table.Span.Last = later.Table.Span.Last;
            Table.Span.Lines += later.Table.Span.Lines;
        }
        if (Summaries && later.Summaries)
            timeline::MergeLaterPart(*Summaries, *later.Summaries, Settings);
        Merging = false;
        CacheValid = false;
        WidenToFit();
    }
};
