#include "analysis/SurveyReading.h"

#include "analysis/SurveyReception.h"
#include "analysis/Verdicts.h"

#include <utility>

TSurveyReading ReadSurvey(const std::string& recordPath, const TSurveyDetails& details,
                          const TGapSettings& gapSettings, const TVerdictSettings& defaults,
                          std::size_t timelineRows)
{
    TSurveyReading reading;
    const TVerdictSettings criteria = SurveyCriteria(details, defaults);
    // The verdicts read the lines with the criteria's gap, the table and
    // the timeline with the gap setting: both fed by the one pass.
    auto reception = std::make_shared<TSurveyReception>();
    reception->Start(criteria.GapSeconds);
    TSurveyReceptionFeed feed(*reception);
    TTimelineOptions options;
    options.KeepSummaries = true;
    options.MaxRows = timelineRows;
    auto timeline = std::make_shared<TTimeline>();
    try {
        reading.FileRead = BuildTimeline(recordPath, gapSettings, options, *timeline, {}, &feed);
    } catch (const ERecordLineError& error) {
        // The lines before the bad one, as the table holds them.
        reading.FileRead = true;
        reading.BadLine = error.LineNumber();
        reading.BadLineMessage = error.what();
    }
    TReportSettings settings;
    settings.Gap = gapSettings;
    settings.Survey = true;
    settings.Thresholds = criteria;
    settings.ExpectedIDs = details.ExpectedIDs;
    settings.SurveyStart = details.Start;
    settings.Periods = details.Periods;
    reading.Snapshot = TReportSnapshot::Build(
        timeline->Summaries(), {timeline->FirstLineTime(), timeline->LastLineTime(), timeline->Lines()},
        std::move(settings), reception.get());
    reading.Timeline = std::move(timeline);
    reading.Reception = std::move(reception);
    return reading;
}
