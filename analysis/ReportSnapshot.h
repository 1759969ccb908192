#pragma once

// One loaded report as a whole: the settings it was made with, the data
// span, and one row per sensor heard or expected with its verdict. Built
// once after every load; the report window, its exports, its print, its
// timeline, telmora-cli and the survey report all read the same rows.
//
// A row names its sensor by ID and by its index in the summary list it was
// built from; it holds no pointer. Summary() looks the figures up through
// that index and checks the ID, so a snapshot read after the loader has
// loaded another file gives no figures rather than freed memory.

#include "analysis/GapSettings.h"
#include "analysis/SensorSummaries.h"
#include "analysis/SurveyReception.h"
#include "analysis/VerdictSettings.h"
#include "analysis/Verdicts.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a report is made with, handed from the window or telmora-cli to the
// load and kept with its rows.
struct TReportSettings {
    TGapSettings Gap;
    // Judge every sensor, and give the expected sensors never heard rows
    // of their own. Without it the rows are the report table's (the
    // sensors heard) and no sensor is judged.
    bool Survey = false;
    // The survey's criteria (its details' own, or the defaults).
    TVerdictSettings Thresholds;
    // Ascending, each once; empty when there is no list.
    std::vector<std::int32_t> ExpectedIDs;
    // The survey's start (-1: the first line) and the periods set for
    // sensors, from its details.
    std::int64_t SurveyStart = -1;
    std::vector<TSensorPeriodSetting> Periods;
    // What the verdicts judge when Build is given none: the same record
    // file gathered with Thresholds' gap. Used while the snapshot is
    // built, not kept with it.
    std::shared_ptr<const TSurveyReception> Reception;
};

// The first and the last line's record times, in file order; -1 both and
// no lines when nothing was read.
struct TReportSpan {
    std::int32_t First = -1;
    std::int32_t Last = -1;
    std::int64_t Lines = 0;
    bool HaveData() const { return Lines > 0; }
};

struct TReportRow {
    static constexpr std::uint32_t NoSummary = std::numeric_limits<std::uint32_t>::max();
    std::int32_t SensorID = 0;
    // Index of the sensor's summary in the list the snapshot was built
    // from; NoSummary for an expected sensor never heard.
    std::uint32_t SummaryIndex = NoSummary;
    TVerdict Verdict = TVerdict::Good;
    bool Heard() const { return SummaryIndex != NoSummary; }
};

class TReportSnapshot {
public:
    // No rows, no data; made with settings (a table before its load).
    TReportSnapshot() = default;
    explicit TReportSnapshot(TReportSettings settings) : FSettings(std::move(settings)) {}

    // The rows of summaries: each sensor with transmissions, in the order
    // of the list (first appearance in the file), then, with
    // settings.Survey, the expected sensors never heard by ascending ID.
    // summaries must stay alive (a loader or a timeline) for as long as
    // Summary() is asked.
    // With settings.Survey the verdicts are judged on reception, gathered
    // from the same file with settings.Thresholds' gap (JudgeSurvey).
    static TReportSnapshot Build(const TSensorSummaryList& summaries, const TReportSpan& span,
                                 TReportSettings settings, const TSurveyReception* reception = nullptr);
    // The same for the program's loader (SensorSummaries() and its span).
    static TReportSnapshot OfLoadedReport(TReportSettings settings, const TSurveyReception* reception = nullptr);

    const TReportSettings& Settings() const { return FSettings; }
    const TReportSpan& Span() const { return FSpan; }

    std::size_t RowCount() const { return FRows.size(); }
    const TReportRow& Row(std::size_t row) const { return FRows[row]; }
    // The rows of sensors heard come first: rows 0 .. HeardRows() - 1.
    std::size_t HeardRows() const { return FHeardRows; }
    // The row of sensorID, or RowCount() when it has none.
    std::size_t RowOf(std::int32_t sensorID) const;

    // The figures of the row's sensor as its summary list holds them now;
    // nullptr for a sensor never heard, and when the list no longer holds
    // that sensor at that index (it has been loaded again meanwhile). Not
    // to be kept: look it up again after a load.
    const TSensorSummaryRecord* Summary(std::size_t row) const;

    // With settings.Survey: the counts of the verdicts, and whether a list
    // of expected sensors was given.
    const TVerdictCounts& Counts() const { return FVerdicts.Counts; }
    bool HaveExpectedList() const { return !FSettings.ExpectedIDs.empty(); }
    // With settings.Survey: every verdict, finding and figure judged, by
    // value; and the row's sensor among them (nullptr without the survey).
    const TSurveyVerdicts& Verdicts() const { return FVerdicts; }
    const TSurveySensor* Judged(std::size_t row) const;

private:
    TReportSettings FSettings;
    TReportSpan FSpan;
    std::vector<TReportRow> FRows;
    std::size_t FHeardRows = 0;
    TSurveyVerdicts FVerdicts;
    // For each row, its sensor's index in FVerdicts.Sensors.
    std::vector<std::uint32_t> FJudged;
    std::optional<TSensorSummaryList> FSummaries;
};
