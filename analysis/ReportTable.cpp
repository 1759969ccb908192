#include "analysis/ReportTable.h"

#include "records/Coverage.h"

#include <algorithm>

namespace {

// The key a row is sorted by. HasValue false ranks below every value: only
// the average interval of a sensor without intervals has none.
struct TSortKey {
    bool HasValue = true;
    std::int64_t Value = 0;

    friend bool operator<(const TSortKey& a, const TSortKey& b)
    {
        if (a.HasValue != b.HasValue)
            return !a.HasValue;
        return a.HasValue && a.Value < b.Value;
    }
};

TSortKey SortKey(const TSensorSummaryRecord& s, int column)
{
    switch (column) {
    case 0:
        return {true, s.SensorID};
    case 1:
        return s.Transmissions > 0 ? TSortKey{true, s.RSSITotal / s.Transmissions}
                                   : TSortKey{false, 0};
    case 2:
        return {true, s.MinRSSI};
    case 3:
        return {true, s.MaxRSSI};
    case 4:
        return {true, s.Transmissions};
    case 5:
        return {true, s.GapCount};
    case 6:
        return s.IntervalCount > 0 ? TSortKey{true, s.IntervalTotal / s.IntervalCount}
                                   : TSortKey{false, 0};
    default:
        return {true, s.MaxInterval};
    }
}

} // namespace

void AddColumnDefinition(TGridColumnDefinitions& list, int width, const std::string& title)
{
    list.push_back(TGridColumnDefinition{width, title});
}

TGridColumnDefinitions BuildColumnDefinitions(std::int32_t gapSeconds)
{
    TGridColumnDefinitions list;
    AddColumnDefinition(list, 40, "Id");
    AddColumnDefinition(list, 60, "RSSI Av");
    AddColumnDefinition(list, 60, "RSSI Min");
    AddColumnDefinition(list, 60, "RSSI Max");
    AddColumnDefinition(list, 100, "Transmissions");
    AddColumnDefinition(list, 100, "Gaps > " + std::to_string(gapSeconds) + "Secs");
    AddColumnDefinition(list, 100, "TXint Av. (Secs)");
    AddColumnDefinition(list, 100, "TXint Max (Secs)");
    AddColumnDefinition(list, 100, "Serial Number");
    return list;
}

TGridColumnDefinitions BuildColumnDefinitions()
{
    return BuildColumnDefinitions(GapSeconds);
}

namespace {

// Summaries held in a vector or read in place in the loader.
template <class TSummaries>
std::vector<const TSensorSummaryRecord*> SortRows(const TSummaries& summaries, int column,
                                                  bool ascending)
{
    const bool sorted = column >= 0 && column < SortableReportColumns;
    std::vector<std::pair<TSortKey, const TSensorSummaryRecord*>> keyed;
    keyed.reserve(summaries.size());
    for (const TSensorSummaryRecord& s : summaries) {
        if (s.Transmissions > 0)
            keyed.emplace_back(sorted ? SortKey(s, column) : TSortKey{}, &s);
    }
    if (sorted) {
        // Stable, so that equal keys keep the order in which the sensors
        // first appeared in the file.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
    }
    std::vector<const TSensorSummaryRecord*> rows;
    rows.reserve(keyed.size());
    for (const auto& entry : keyed)
        rows.push_back(entry.second);
    return rows;
}

} // namespace

std::vector<const TSensorSummaryRecord*>
SortedReportRows(const std::vector<TSensorSummaryRecord>& summaries, int column, bool ascending)
{
    return SortRows(summaries, column, ascending);
}

std::vector<const TSensorSummaryRecord*> SortedReportRows(int column, bool ascending)
{
    return SortRows(SensorSummaries(), column, ascending);
}

std::array<std::string, ReportColumnCount> ReportRowCells(const TSensorSummaryRecord& s)
{
    // A sensor without a counted transmission gets no row; should one be
    // asked for anyway, it has no average rather than a division by zero.
    return {
        std::to_string(s.SensorID),
        s.Transmissions > 0 ? std::to_string(s.RSSITotal / s.Transmissions) : "N/A",
        std::to_string(s.MinRSSI),
        std::to_string(s.MaxRSSI),
        std::to_string(s.Transmissions),
        std::to_string(s.GapCount),
        s.IntervalCount > 0 ? std::to_string(s.IntervalTotal / s.IntervalCount) : "N/A",
        std::to_string(s.MaxInterval),
        s.SerialNumber,
    };
}

std::string BuildReportTimeFormat(const TFormatSettings& settings)
{
    std::string format = "hh";
    format += settings.TimeSeparator;
    format += "mm";
    format += settings.TimeSeparator;
    format += "ss dd";
    format += settings.DateSeparator;
    format += "mmm";
    format += settings.DateSeparator;
    format += "yy";
    return format;
}

std::string ReportSpanText(std::string_view timeFormat, const TFormatSettings& settings)
{
    // Without a line both ends are -1, which would read as the second
    // before the record epoch: a date that is in no file.
    if (RecordLinesRead() == 0)
        return "No records in this file";
    return "Data spans  " + RecordTimeToText(timeFormat, FirstRecordTime(), settings) + " to "
           + RecordTimeToText(timeFormat, LastRecordTime(), settings);
}

std::string ReportSpanText(std::string_view timeFormat)
{
    return ReportSpanText(timeFormat, LocaleFormatSettings());
}

TStringList ReportTableLines(const TGridColumnDefinitions& columns,
                             const std::vector<const TSensorSummaryRecord*>& rows)
{
    TStringList titles;
    for (const TGridColumnDefinition& column : columns)
        titles.push_back(column.Title);
    TStringList lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(JoinStrings(titles, ","));
    for (const TSensorSummaryRecord* row : rows) {
        const auto cells = ReportRowCells(*row);
        lines.push_back(JoinStrings(TStringList(cells.begin(), cells.end()), ","));
    }
    return lines;
}
