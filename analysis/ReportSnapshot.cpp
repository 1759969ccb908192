#include "analysis/ReportSnapshot.h"

#include <utility>

namespace {

// The verdicts of the rows heard, and the rows of the expected sensors
// never heard. The one place the report asks the verdict rules.
void JudgeRows(std::vector<TReportRow>& rows, const TSensorSummaryList& summaries,
               const TReportSpan& span, const TReportSettings& settings, TVerdictCounts& counts)
{
    std::vector<const TSensorSummaryRecord*> heard;
    heard.reserve(rows.size());
    for (const TReportRow& row : rows)
        heard.push_back(&summaries[row.SummaryIndex]);
    TVerdictRules rules;
    rules.GapSeconds = settings.Gap.GapSeconds;
    rules.Thresholds = settings.Thresholds;
    const TSurveyVerdicts verdicts = JudgeSurvey(heard, settings.ExpectedIDs, span.Last, rules);
    heard = {};
    // The verdicts come in the order of heard, then the sensors never heard.
    std::size_t next = 0;
    for (const TSurveySensor& sensor : verdicts.Sensors) {
        if (sensor.Summary != nullptr) {
            while (next < rows.size() && rows[next].SensorID != sensor.SensorID)
                ++next;
            if (next < rows.size())
                rows[next++].Verdict = sensor.Verdict;
        } else {
            rows.push_back({sensor.SensorID, TReportRow::NoSummary, sensor.Verdict});
        }
    }
    counts = verdicts.Counts;
}

} // namespace

TReportSnapshot TReportSnapshot::Build(const TSensorSummaryList& summaries, const TReportSpan& span,
                                       TReportSettings settings)
{
    TReportSnapshot snapshot;
    snapshot.FSpan = span;
    snapshot.FSummaries.emplace(summaries);
    std::size_t heard = 0;
    for (const TSensorSummaryRecord& summary : summaries)
        heard += summary.Transmissions > 0 ? 1 : 0;
    std::vector<TReportRow>& rows = snapshot.FRows;
    rows.reserve(heard + (settings.Survey ? settings.ExpectedIDs.size() : 0));
    std::uint32_t index = 0;
    for (const TSensorSummaryRecord& summary : summaries) {
        if (summary.Transmissions > 0)
            rows.push_back({summary.SensorID, index, TVerdict::Good});
        ++index;
    }
    snapshot.FHeardRows = rows.size();
    if (settings.Survey)
        JudgeRows(rows, summaries, span, settings, snapshot.FCounts);
    snapshot.FSettings = std::move(settings);
    return snapshot;
}

TReportSnapshot TReportSnapshot::OfLoadedReport(TReportSettings settings)
{
    const TReportSpan span{FirstRecordTime(), LastRecordTime(), RecordLinesRead()};
    return Build(SensorSummaries(), span, std::move(settings));
}

std::size_t TReportSnapshot::RowOf(std::int32_t sensorID) const
{
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        if (FRows[row].SensorID == sensorID)
            return row;
    }
    return FRows.size();
}

const TSensorSummaryRecord* TReportSnapshot::Summary(std::size_t row) const
{
    if (row >= FRows.size() || !FSummaries)
        return nullptr;
    const TReportRow& entry = FRows[row];
    if (!entry.Heard() || entry.SummaryIndex >= FSummaries->size())
        return nullptr;
    const TSensorSummaryRecord& summary = (*FSummaries)[entry.SummaryIndex];
    return summary.SensorID == entry.SensorID ? &summary : nullptr;
}
