#pragma once

// A survey read in one pass over its record file: the report's summaries,
// the reception timeline and what the verdicts judge (each sensor's times,
// signal strengths and battery flag), judged into one report snapshot. The
// survey report and telmora-cli survey-report read a survey so.

#include "analysis/GapSettings.h"
#include "analysis/ReportSnapshot.h"
#include "analysis/SurveyDetails.h"
#include "analysis/Timeline.h"
#include "analysis/VerdictSettings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct TSurveyReception;

struct TSurveyReading {
    // The reception timeline; it holds the summaries Snapshot reads.
    std::shared_ptr<const TTimeline> Timeline;
    // One row per sensor heard or expected, with its verdict; the
    // settings (gap, repeats, criteria) and the data span.
    TReportSnapshot Snapshot;
    // Each sensor's times, signal strengths and battery flag, as the
    // verdicts judged them (the evidence of a sensor's findings).
    std::shared_ptr<const TSurveyReception> Reception;
    // The file could be read (its lines before a bad one, too).
    bool FileRead = false;
    // A line that stopped the reading (0 when none) and what was wrong
    // with it; the reading then holds the lines before it.
    std::int64_t BadLine = 0;
    std::string BadLineMessage;
};

// Reads the record file at recordPath once, with gapSettings for the table
// and the timeline (timelineRows rows at most: 0 when its bins are not
// wanted), and judges it with details (their criteria, else defaults).
TSurveyReading ReadSurvey(const std::string& recordPath, const TSurveyDetails& details,
                          const TGapSettings& gapSettings, const TVerdictSettings& defaults,
                          std::size_t timelineRows = TimelineMaxRows);
