/*
 * TTimeline's accessors read the builder F that BuildTimeline fills: bins numbered absolutely and
 * shown counted from MinBin, rows of packed cells, a side list of cells spilled when a packed sum
 * would not fit, and each row's gaps and the receiver's silences. Cell and Cells unpack a row's
 * cells and add the spilled cells of the same bins, so totals include what overflowed. The free
 * functions judge a row's delivery over a stretch and choose bin widths from the ladder or from
 * clock-readable steps.
 */
#include "analysis/Timeline.h"

#include "analysis/TimelineBuilder.h"
#include "analysis/Verdicts.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace timeline;

// A timeline owns its builder from construction, so the accessors read F unchecked; after a move,
// the moved-from timeline has none.
TTimeline::TTimeline() : F(std::make_unique<TBuilder>()) {}
TTimeline::~TTimeline() = default;
TTimeline::TTimeline(TTimeline&&) noexcept = default;
TTimeline& TTimeline::operator=(TTimeline&&) noexcept = default;

const TGapSettings& TTimeline::Settings() const
{
    return F->Settings;
}

std::int64_t TTimeline::BinSeconds() const
{
    return F->Width;
}

std::size_t TTimeline::BinCount() const
{
    // Bins run from MinBin to MaxBin inclusive: MinBin 5 and MaxBin 8 give 4 bins; 0 before any
    // bin is made.
    return F->AnyBin ? static_cast<std::size_t>(F->MaxBin - F->MinBin + 1) : 0;
}

std::int64_t TTimeline::BinStart(std::size_t bin) const
{
    // The shown bin is relative to MinBin: with MinBin 5 and width 60, bin 2 starts at (5+2)*60 =
    // 420.
    return (F->MinBin + static_cast<std::int64_t>(bin)) * F->Width;
}

std::int64_t TTimeline::FirstTime() const
{
    return F->FirstTime;
}

std::int64_t TTimeline::LastTime() const
{
    return F->LastTime;
}

std::int64_t TTimeline::Lines() const
{
    return F->Table.Span.Lines;
}

std::int32_t TTimeline::FirstLineTime() const
{
    return F->Table.Span.First;
}

std::int32_t TTimeline::LastLineTime() const
{
    return F->Table.Span.Last;
}

std::size_t TTimeline::RowCount() const
{
    return F->Rows.size();
}

std::int32_t TTimeline::RowSensor(std::size_t row) const
{
    return F->Rows[row].SensorID;
}

std::size_t TTimeline::RowOf(std::int32_t sensorID) const
{
    const std::size_t index = F->Table.IndexOf(sensorID);
    // NoEntry marks a sensor never heard, NoRow one left without a row; both give RowCount().
    if (index == NoEntry || F->Table.At(index).Row == NoRow)
        return RowCount();
    return F->Table.At(index).Row;
}

std::size_t TTimeline::SensorCount() const
{
    return F->Table.Count();
}

std::int32_t TTimeline::Sensor(std::size_t index) const
{
    return F->Table.At(index).SensorID;
}

double TTimeline::RowPeriod(std::size_t row) const
{
    return InferPeriod(F->Rows[row].Intervals).Seconds;
}

std::int64_t TTimeline::FirstHeard(std::size_t row) const
{
    return F->Rows[row].FirstHeard;
}

std::int64_t TTimeline::LastHeard(std::size_t row) const
{
    return F->Rows[row].LastHeard;
}

std::size_t TTimeline::SensorsWithoutRow() const
{
    return F->WithoutRow;
}

TTimelineCell TTimeline::Cell(std::size_t row, std::size_t bin) const
{
    return F->CellAt(row, F->MinBin + static_cast<std::int64_t>(bin));
}

TTimelineCell TTimeline::Cells(std::size_t row, std::int64_t from, std::int64_t to) const
{
    TTimelineCell total;
    const TTimelineRow& r = F->Rows[row];
    if (r.Cells.empty() || to <= from)
        return total;
    const std::int64_t width = F->Width;
    // Bins whose start lies in [from, to) run from ceil(from/width) to before ceil(to/width):
    // width 60, from 30, to 150 gives bins 1 and 2 (starts 60 and 120), clamped to the row's held
    // cells.
    const std::int64_t first = std::max(CeilDiv(from, width), r.FirstBin);
    const std::int64_t end =
        std::min(CeilDiv(to, width), r.FirstBin + static_cast<std::int64_t>(r.Cells.size()));
    for (std::int64_t b = first; b < end; ++b)
        AddCell(total, Unpacked(r.Cells[static_cast<std::size_t>(b - r.FirstBin)]));
    // Spilled cells are scanned in full and added when their bin's start falls in the stretch.
    for (const TBuilder::TSpilled& spilled : F->Spilled) {
        const std::int64_t bin = FloorDiv(spilled.Start, width);
        if (spilled.Row == row && bin * width >= from && bin * width < to)
            AddCell(total, spilled.Cell);
    }
    return total;
}

TTimelineCell TTimeline::RowTotal(std::size_t row) const
{
    // Half the int64 range on each side takes in every held bin and spilled cell while keeping the
    // bin arithmetic in range.
    return Cells(row, std::numeric_limits<std::int64_t>::min() / 2,
                 std::numeric_limits<std::int64_t>::max() / 2);
}

// A row's cells reach from its first held bin to its last: a cell is made
// only for a transmission, and widening merges the ends into ends.
std::size_t TTimeline::FirstHeldBin(std::size_t row) const
{
    const TTimelineRow& r = F->Rows[row];
    return r.Cells.empty() ? BinCount() : static_cast<std::size_t>(r.FirstBin - F->MinBin);
}

std::size_t TTimeline::LastHeldBin(std::size_t row) const
{
    const TTimelineRow& r = F->Rows[row];
    // The last held cell is FirstBin + size - 1, made relative to MinBin: FirstBin 7, 3 cells,
    // MinBin 5 gives 4.
    return r.Cells.empty()
               ? BinCount()
               : static_cast<std::size_t>(r.FirstBin + static_cast<std::int64_t>(r.Cells.size()) - 1 - F->MinBin);
}

const std::vector<TTimelineSpan>& TTimeline::Gaps(std::size_t row) const
{
    // Unlike the other row accessors, an out-of-range row gets the shared empty NoSpans.
    return row < F->Rows.size() ? F->Rows[row].Gaps : NoSpans;
}

std::int64_t TTimeline::GapCount(std::size_t row) const
{
    return F->Rows[row].GapCount;
}

const std::vector<TTimelineSpan>& TTimeline::Silences() const
{
    return F->Silences;
}

TSensorSummaryList TTimeline::Summaries() const
{
    static const TSummaryBlocks None;
    // Without summaries the list is over a static empty set of blocks, so it stays valid after
    // return.
    return F->Summaries ? F->Summaries->List() : TSensorSummaryList(None);
}

std::size_t TTimeline::MemoryBytes() const
{
    // Capacities, not sizes, are counted, so reserved but unfilled room is included.
    std::size_t bytes = F->Rows.capacity() * sizeof(TTimelineRow)
                        + F->Table.MemoryBytes()
                        + F->Silences.capacity() * sizeof(TTimelineSpan)
                        + F->Spilled.capacity() * sizeof(TBuilder::TSpilled);
    if (F->Summaries)
        bytes += F->Summaries->Count() * sizeof(TSensorSummaryRecord);
    for (const TTimelineRow& row : F->Rows)
        bytes += row.Cells.capacity() * sizeof(std::uint64_t)
                 + row.Gaps.capacity() * sizeof(TTimelineSpan)
                 + row.Intervals.capacity() * sizeof(std::uint16_t);
    return bytes;
}

double TimelineDelivery(const TTimeline& timeline, std::size_t row, std::int64_t from, std::int64_t to,
                        double period)
{
    // -1 for an unknown period, an empty stretch or a row never heard (FirstHeard > LastHeard).
    if (period <= 0 || to <= from || timeline.FirstHeard(row) > timeline.LastHeard(row))
        return -1;
    // Widened by whole stretches of to - from, so that the bins added up
    // are those of whole cells.
    const std::int64_t width = to - from;
    const double wanted = DeliveryPeriods * period;
    if (static_cast<double>(width) < wanted) {
        // Period 30 and a stretch of 60 want 120: more = ceil(60 / 120) = 1, so the stretch
        // becomes 180.
        const auto more = static_cast<std::int64_t>(std::ceil((wanted - static_cast<double>(width)) / (2.0 * width)));
        from -= more * width;
        to += more * width;
    }
    // Transmissions are expected from half a period before the first heard to half after the last;
    // the +1 keeps the last second in.
    const auto half = static_cast<std::int64_t>(period / 2);
    const std::int64_t heardFrom = std::max(from, timeline.FirstHeard(row) - half);
    const std::int64_t heardTo = std::min(to, timeline.LastHeard(row) + half + 1);
    std::int64_t seconds = heardTo - heardFrom;
    if (seconds <= 0)
        return -1;
    // Each silence's overlap with the hearing window is taken off the seconds expected.
    for (const TTimelineSpan& silence : timeline.Silences()) {
        const std::int64_t overlap = std::min(heardTo, silence.To) - std::max(heardFrom, silence.From);
        if (overlap > 0)
            seconds -= overlap;
    }
    const double expected = static_cast<double>(seconds) / period;
    // Under half a transmission expected is too little to judge, so -1.
    if (expected < 0.5)
        return -1;
    const double heard = static_cast<double>(timeline.Cells(row, from, to).Transmissions);
    return std::clamp(heard / expected, 0.0, 1.0);
}

std::int64_t TimelineBinWidthAtLeast(std::int64_t seconds)
{
    // The first ladder width at or above seconds; past the ladder's end, its last width is doubled
    // until it reaches seconds.
    for (const std::int64_t w : BinLadder)
        if (w >= seconds)
            return w;
    std::int64_t w = BinLadder.back();
    while (w < seconds)
        w *= 2;
    return w;
}

std::int64_t TimelineShownBinSeconds(std::int64_t span, std::size_t bins, std::int64_t atLeast)
{
    // Any readable width is taken when it is a multiple of the bins held.
    const auto& Readable = ReadableTimeSteps;
    // Zero or negative atLeast counts as 1, zero bins as one and the span as at least 1.
    atLeast = std::max<std::int64_t>(atLeast, 1);
    const std::int64_t count = static_cast<std::int64_t>(std::max<std::size_t>(bins, 1));
    // Span 3600 over 100 bins wants 36-second bins.
    const std::int64_t wanted = CeilDiv(std::max<std::int64_t>(span, 1), count);
    const bool readable = std::find(Readable.begin(), Readable.end(), atLeast) != Readable.end();
    std::int64_t w = atLeast;
    if (readable) {
        for (const std::int64_t r : Readable)
            if (r >= std::max(wanted, atLeast) && r % atLeast == 0)
                return r;
        // No readable step is large enough, so doubling starts from a week; an unreadable atLeast
        // doubles itself instead: 7 with wanted 36 gives 56.
        w = Readable.back();
    }
    while (w < wanted)
        w *= 2;
    return w;
}
