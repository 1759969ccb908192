/*
 * Builds a report snapshot from a summary list: first the rows of sensors heard, then, with a
 * survey, verdicts from JudgeSurvey and rows for expected sensors never heard. Rows hold summary
 * indexes, not pointers. Summary() and Judged() resolve those indexes with bounds checks, and
 * Summary() also checks the ID.
 */
#include "analysis/ReportSnapshot.h"

#include <limits>
#include <unordered_map>
#include <utility>

namespace {

// The verdicts of the rows heard, and the rows of the expected sensors
// never heard. The one place the report asks the verdict rules.
void JudgeRows(std::vector<TReportRow>& rows, std::vector<std::uint32_t>& judged,
               const TSurveyReception& reception, const TReportSettings& settings, TSurveyVerdicts& verdicts)
{
    TSurveyDetails details;
    details.ExpectedIDs = settings.ExpectedIDs;
    details.Start = settings.SurveyStart;
    details.Periods = settings.Periods;
    // The verdicts come from JudgeSurvey, and rows are matched to them by sensor ID through byID.
    verdicts = JudgeSurvey(reception, details, settings.Thresholds);
    std::unordered_map<std::int32_t, std::uint32_t> byID;
    for (std::uint32_t i = 0; i < verdicts.Sensors.size(); ++i)
        byID.emplace(verdicts.Sensors[i].SensorID, i);
    constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
    // Rows whose sensor has no verdict keep None, which Judged() rejects by its bounds check.
    judged.assign(rows.size(), None);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto found = byID.find(rows[row].SensorID);
        if (found == byID.end())
            continue;
        judged[row] = found->second;
        rows[row].Verdict = verdicts.Sensors[found->second].Verdict;
    }
    for (std::uint32_t i = 0; i < verdicts.Sensors.size(); ++i) {
        const TSurveySensor& sensor = verdicts.Sensors[i];
        if (sensor.Heard)
            continue;
        // Only sensors judged as not heard get a new row, appended after every heard row, in the
        // order JudgeSurvey lists them.
        rows.push_back({sensor.SensorID, TReportRow::NoSummary, sensor.Verdict});
        judged.push_back(i);
    }
}

} // namespace

TReportSnapshot TReportSnapshot::Build(const TSensorSummaryList& summaries, const TReportSpan& span,
                                       TReportSettings settings, const TSurveyReception* reception)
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
    // index counts every summary, including those with no transmissions, so SummaryIndex always
    // equals the summary's position in the list.
    for (const TSensorSummaryRecord& summary : summaries) {
        if (summary.Transmissions > 0)
            rows.push_back({summary.SensorID, index, TVerdict::Good});
        ++index;
    }
    snapshot.FHeardRows = rows.size();
    if (settings.Survey) {
        // With no reception passed or in the settings, judging runs on an empty reception.
        static const TSurveyReception nothing;
        if (reception == nullptr)
            reception = settings.Reception.get();
        JudgeRows(rows, snapshot.FJudged, reception != nullptr ? *reception : nothing, settings,
                  snapshot.FVerdicts);
    }
    // Reception is dropped before the settings are stored, so the snapshot does not keep it alive.
    settings.Reception.reset();
    snapshot.FSettings = std::move(settings);
    return snapshot;
}

TReportSnapshot TReportSnapshot::OfLoadedReport(TReportSettings settings, const TSurveyReception* reception)
{
    const TReportSpan span{FirstRecordTime(), LastRecordTime(), RecordLinesRead()};
    return Build(SensorSummaries(), span, std::move(settings), reception);
}

const TSurveySensor* TReportSnapshot::Judged(std::size_t row) const
{
    if (row >= FJudged.size() || FJudged[row] >= FVerdicts.Sensors.size())
        return nullptr;
    return &FVerdicts.Sensors[FJudged[row]];
}

std::size_t TReportSnapshot::RowOf(std::int32_t sensorID) const
{
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        if (FRows[row].SensorID == sensorID)
            return row;
    }
    // A linear search; a miss returns RowCount().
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
    // The ID check guards against a list reloaded since Build, where the same index now holds
    // another sensor.
    return summary.SensorID == entry.SensorID ? &summary : nullptr;
}
