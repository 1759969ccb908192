/*
 * Builds the report's column table and turns a row into cell text and sort keys. Each column holds
 * plain function pointers: a title function, a cell function and a key function. Templates over
 * small accessor functions stamp out the figure and average columns. OrderReportRows computes one
 * key per row and stable-sorts row indexes with KeyBefore, which keeps absent keys last in both
 * directions. ReportRowOrder applies this to a snapshot, optionally only to its heard prefix.
 */
#include "analysis/ReportColumns.h"

#include <cstdio>

#include "records/Coverage.h"

#include <algorithm>
#include <utility>

namespace {

std::string Number(std::int64_t value)
{
    return std::to_string(value);
}

// A figure of the sensor's summary: its text, and its key.
template <std::int64_t (*Figure)(const TSensorSummaryRecord&)>
std::string FigureCell(const TRowView& row, const TCellFormat&)
{
    // With no summary (a sensor never heard) the cell is empty rather than zero.
    return row.Summary != nullptr ? Number(Figure(*row.Summary)) : std::string();
}

template <std::int64_t (*Figure)(const TSensorSummaryRecord&)>
TRowKey FigureKey(const TRowView& row)
{
    // No summary makes the key Absent, so that row sorts after every other row in either
    // direction.
    if (row.Summary == nullptr)
        return {true, false, 0};
    return {false, true, Figure(*row.Summary)};
}

// An average: "N/A" and no value when there is nothing to average.
template <std::int64_t (*Total)(const TSensorSummaryRecord&), std::int64_t (*Count)(const TSensorSummaryRecord&)>
std::string AverageCell(const TRowView& row, const TCellFormat&)
{
    if (row.Summary == nullptr)
        return {};
    const std::int64_t count = Count(*row.Summary);
    // Integer division truncates toward zero: a total of 250 over 3 gives "83", and -250 over 3
    // gives "-83".
    return count > 0 ? Number(Total(*row.Summary) / count) : std::string("N/A");
}

template <std::int64_t (*Total)(const TSensorSummaryRecord&), std::int64_t (*Count)(const TSensorSummaryRecord&)>
TRowKey AverageKey(const TRowView& row)
{
    if (row.Summary == nullptr)
        return {true, false, 0};
    const std::int64_t count = Count(*row.Summary);
    // With no transmissions or intervals the key is present but has no value, so it ranks below
    // every real average without counting as absent.
    return count > 0 ? TRowKey{false, true, Total(*row.Summary) / count} : TRowKey{false, false, 0};
}

// These accessors exist as named functions so they can be passed as template arguments to
// FigureCell, AverageCell and their keys.
std::int64_t RSSITotal(const TSensorSummaryRecord& s) { return s.RSSITotal; }
std::int64_t Transmissions(const TSensorSummaryRecord& s) { return s.Transmissions; }
std::int64_t MinRSSI(const TSensorSummaryRecord& s) { return s.MinRSSI; }
std::int64_t MaxRSSI(const TSensorSummaryRecord& s) { return s.MaxRSSI; }
std::int64_t GapCount(const TSensorSummaryRecord& s) { return s.GapCount; }
std::int64_t IntervalTotal(const TSensorSummaryRecord& s) { return s.IntervalTotal; }
std::int64_t IntervalCount(const TSensorSummaryRecord& s) { return s.IntervalCount; }
std::int64_t MaxInterval(const TSensorSummaryRecord& s) { return s.MaxInterval; }

// Ignores the gap threshold, which gives fixed titles the same signature as GapsTitle so that
// every column's Title can be one function-pointer type.
template <const char* Text>
std::string Fixed(std::int32_t)
{
    return Text;
}

// Titles are namespace-scope arrays so they can be template arguments to Fixed.
constexpr char IdTitle[] = "Id";
constexpr char RSSIAvTitle[] = "RSSI Av";
constexpr char RSSIMinTitle[] = "RSSI Min";
constexpr char RSSIMaxTitle[] = "RSSI Max";
constexpr char TransmissionsTitle[] = "Transmissions";
constexpr char IntervalAvTitle[] = "TXint Av. (Secs)";
constexpr char IntervalMaxTitle[] = "TXint Max (Secs)";
constexpr char SerialTitle[] = "Serial Number";
constexpr char LastHeardColumnTitle[] = "Last heard";
constexpr char VerdictColumnTitle[] = "Verdict";
constexpr char FirstHeardColumnTitle[] = "First heard";
constexpr char DeliveryColumnTitle[] = "Delivery %";
constexpr char FindingsColumnTitle[] = "Findings";

// No blank between the threshold and "Secs".
std::string GapsTitle(std::int32_t gapSeconds)
{
    // A threshold of 600 gives "Gaps > 600Secs".
    return "Gaps > " + std::to_string(gapSeconds) + "Secs";
}

std::string IdCell(const TRowView& row, const TCellFormat&)
{
    return Number(row.SensorID);
}

TRowKey IdKey(const TRowView& row)
{
    // Every row has an ID, so this key is never absent and never lacks a value.
    return {false, true, row.SensorID};
}

std::string SerialCell(const TRowView& row, const TCellFormat&)
{
    return row.Summary != nullptr ? row.Summary->SerialNumber : std::string();
}

std::string LastHeardCell(const TRowView& row, const TCellFormat& format)
{
    // A sensor without figures shows NeverHeardText instead of a time.
    if (row.Summary == nullptr)
        return NeverHeardText;
    return RecordTimeToText(format.TimeFormat, row.Summary->LastTime, format.Format);
}

// A sensor never heard before every other.
TRowKey LastHeardKey(const TRowView& row)
{
    // No summary gives a key without a value rather than an absent one: ascending puts it first,
    // and descending puts it last.
    return row.Summary != nullptr ? TRowKey{false, true, row.Summary->LastTime} : TRowKey{false, false, 0};
}

std::string VerdictCell(const TRowView& row, const TCellFormat&)
{
    return VerdictText(row.Verdict);
}

// By severity, so that descending puts the worst first.
TRowKey VerdictKey(const TRowView& row)
{
    return {false, true, VerdictSeverity(row.Verdict)};
}

std::string FirstHeardCell(const TRowView& row, const TCellFormat& format)
{
    if (row.Judged == nullptr || !row.Judged->Heard)
        return row.Summary == nullptr ? NeverHeardText : std::string();
    return RecordTimeToText(format.TimeFormat, row.Judged->FirstHeard, format.Format);
}

TRowKey FirstHeardKey(const TRowView& row)
{
    // Both cases give a key without a value, so they come first ascending and last descending.
    if (row.Judged == nullptr || !row.Judged->Heard)
        return {false, false, 0};
    return {false, true, row.Judged->FirstHeard};
}

std::string DeliveryCell(const TRowView& row, const TCellFormat&)
{
    // A negative percentage means there is no figure, so the cell stays empty.
    if (row.Judged == nullptr || row.Judged->DeliveryPercent < 0)
        return {};
    char text[16];
    // One decimal: 97.46 shows as "97.5".
    std::snprintf(text, sizeof text, "%.1f", row.Judged->DeliveryPercent);
    return text;
}

// Tenths of a per cent; no figure (period unknown, never heard) below all.
TRowKey DeliveryKey(const TRowView& row)
{
    if (row.Judged == nullptr || row.Judged->DeliveryPercent < 0)
        return {false, false, 0};
    // Tenths rounded half up, to match the text: 97.46 gives 974.6 + 0.5, truncated to 975.
    return {false, true, static_cast<std::int64_t>(row.Judged->DeliveryPercent * 10 + 0.5)};
}

std::string FindingsCell(const TRowView& row, const TCellFormat&)
{
    return row.Judged != nullptr ? row.Judged->Findings.Text() : std::string();
}

// How many findings.
TRowKey FindingsKey(const TRowView& row)
{
    // Without a judgement the count is 0, the same as a judged sensor with no findings.
    return {false, true, row.Judged != nullptr ? static_cast<std::int64_t>(row.Judged->Findings.List().size()) : 0};
}

bool KeyBefore(const TRowKey& a, const TRowKey& b, bool ascending)
{
    // An absent key goes after a present one whatever the direction: when only b is absent, a
    // comes first.
    if (a.Absent != b.Absent)
        return b.Absent;
    if (a.HasValue != b.HasValue)
        return ascending ? !a.HasValue : a.HasValue;
    // Two keys that are both absent, or both without a value, compare equal (false both ways),
    // which keeps the ordering strict for stable_sort.
    return a.HasValue && (ascending ? a.Value < b.Value : b.Value < a.Value);
}

} // namespace

const std::vector<TReportColumn>& ReportColumns()
{
    // Built once, on the first call. The first nine entries are the report table's and have
    // TiesByID false. The survey entries after them break ties by ID. Serial has no key, so it
    // cannot be sorted by.
    static const std::vector<TReportColumn> columns = {
        {40, Fixed<IdTitle>, IdCell, IdKey, false},
        {60, Fixed<RSSIAvTitle>, AverageCell<RSSITotal, Transmissions>, AverageKey<RSSITotal, Transmissions>, false},
        {60, Fixed<RSSIMinTitle>, FigureCell<MinRSSI>, FigureKey<MinRSSI>, false},
        {60, Fixed<RSSIMaxTitle>, FigureCell<MaxRSSI>, FigureKey<MaxRSSI>, false},
        {100, Fixed<TransmissionsTitle>, FigureCell<Transmissions>, FigureKey<Transmissions>, false},
        {100, GapsTitle, FigureCell<GapCount>, FigureKey<GapCount>, false},
        {100, Fixed<IntervalAvTitle>, AverageCell<IntervalTotal, IntervalCount>,
         AverageKey<IntervalTotal, IntervalCount>, false},
        {100, Fixed<IntervalMaxTitle>, FigureCell<MaxInterval>, FigureKey<MaxInterval>, false},
        {100, Fixed<SerialTitle>, SerialCell, nullptr, false},
        // The survey's.
        {110, Fixed<LastHeardColumnTitle>, LastHeardCell, LastHeardKey, true},
        {80, Fixed<VerdictColumnTitle>, VerdictCell, VerdictKey, true},
        {110, Fixed<FirstHeardColumnTitle>, FirstHeardCell, FirstHeardKey, true},
        {70, Fixed<DeliveryColumnTitle>, DeliveryCell, DeliveryKey, true},
        {160, Fixed<FindingsColumnTitle>, FindingsCell, FindingsKey, true},
    };
    return columns;
}

TRowView ReportRowView(const TReportSnapshot& snapshot, std::size_t row)
{
    const TReportRow& entry = snapshot.Row(row);
    return {entry.SensorID, snapshot.Summary(row), entry.Verdict, snapshot.Judged(row)};
}

std::string ReportCellText(const TReportSnapshot& snapshot, std::size_t row, std::size_t column,
                           const TCellFormat& format)
{
    const std::vector<TReportColumn>& columns = ReportColumns();
    // An out-of-range row or column gives an empty cell rather than an error.
    if (row >= snapshot.RowCount() || column >= columns.size())
        return {};
    return columns[column].Cell(ReportRowView(snapshot, row), format);
}

std::vector<std::uint32_t> OrderReportRows(std::size_t count,
                                           const std::function<TRowView(std::size_t)>& rowView,
                                           int column, bool ascending)
{
    const std::vector<TReportColumn>& columns = ReportColumns();
    // A negative or too-large column selects no column, so the identity order comes back.
    const TReportColumn* by = column >= 0 && static_cast<std::size_t>(column) < columns.size()
                                  ? &columns[static_cast<std::size_t>(column)]
                                  : nullptr;
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    // Without a sortable column the rows keep their own order, 0 .. count - 1.
    if (by == nullptr || by->Key == nullptr)
        return order;

    struct TKeyed {
        TRowKey Key;
        std::int32_t SensorID;
        std::uint32_t Row;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // rowView is called once per row, so each key is computed once and not on every
        // comparison.
        const TRowView view = rowView(i);
        keyed.push_back({by->Key(view), view.SensorID, static_cast<std::uint32_t>(i)});
    }
    const bool tiesByID = by->TiesByID;
    // Stable: equal keys keep the rows' order unless the column breaks
    // ties by ID.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending, tiesByID](const TKeyed& a, const TKeyed& b) {
        if (KeyBefore(a.Key, b.Key, ascending))
            return true;
        if (KeyBefore(b.Key, a.Key, ascending))
            return false;
        return tiesByID && a.SensorID < b.SensorID;
    });
    for (std::size_t i = 0; i < count; ++i)
        order[i] = keyed[i].Row;
    return order;
}

std::vector<std::uint32_t> ReportRowOrder(const TReportSnapshot& snapshot, int column,
                                          bool ascending, bool heardOnly)
{
    // heardOnly works because the heard rows form the prefix 0 .. HeardRows() - 1 of the
    // snapshot's rows.
    const std::size_t count = heardOnly ? snapshot.HeardRows() : snapshot.RowCount();
    return OrderReportRows(
        count, [&snapshot](std::size_t row) { return ReportRowView(snapshot, row); }, column, ascending);
}
